/*
 * Turns four parameters, either fitted to rates or given, into a table of births by single year
 * that answers the queries. A build from data reads the options, samples smoothed rates at the
 * schedule ages, fits the parameters and tabulates the model; a build from parameters goes from
 * the options straight to the table. Value is the model behind both steps, used point by point in
 * the fit and through Integrate in the table. The options must be read before Fit, which takes its
 * error type and tolerance from members.
 */
#include "fertility/coale_trussell_fert.h"

#include <algorithm>
#include <cmath>
#include <span>

#include <boost/math/special_functions/gamma.hpp>

#include "fertility/fert_law.h"
#include "numeric/boost_policy.h"
#include "numeric/interpolation.h"
#include "numeric/quadrature.h"
#include "numeric/staged_fit.h"
#include "store/extra_info.h"
#include "store/parameter_table.h"
#include "store/text.h"

namespace {

// Initialising this constant registers the class under its name; the value itself is not read
// here.
const bool kRegistered = RegisterFertBuildMethod<CoaleTrussellFertBuildMethod>("COALE_TRUSSELL");

// The natural-fertility and the fertility-control schedules at 12.5, 13.5, ..., 49.5.
const std::vector<double> kNatural = {0.175, 0.225, 0.275, 0.325, 0.375, 0.421, 0.46,  0.475, 0.477, 0.475,
                                      0.47,  0.465, 0.46,  0.455, 0.449, 0.442, 0.435, 0.428, 0.42,  0.41,
                                      0.4,   0.389, 0.375, 0.36,  0.343, 0.325, 0.305, 0.28,  0.247, 0.207,
                                      0.167, 0.126, 0.087, 0.055, 0.035, 0.021, 0.011, 0.003};
// Entry i of either list belongs to age 12.5 + i, so entry 18, 0.52, is the control at 30.5. Both
// lists must stay as long as SampleAges().
const std::vector<double> kControl = {0.0,  0.0,  0.0,  0.0,  0.0,  0.0,  0.0,  0.0,  0.004, 0.03,
                                      0.06, 0.1,  0.15, 0.2,  0.25, 0.31, 0.37, 0.44, 0.52,  0.6,
                                      0.68, 0.76, 0.83, 0.9,  0.97, 1.04, 1.11, 1.18, 1.25,  1.32,
                                      1.39, 1.46, 1.53, 1.59, 1.64, 1.67, 1.69, 1.7};

// Coale-McNeil's constants.
constexpr double kRise = 0.2881;
constexpr double kShift = 6.06;
// Differentiating G in x gives 0.19465 / K * u^alpha * exp(-u). Integrating that over u instead of
// x divides both constants by 0.2881, which is where alpha and the scale come from.
constexpr double kAlpha = 0.174 / kRise;
constexpr double kScale = 0.19465 / kRise;

// Used for the starting integral in Fit and for the yearly births; the TOL option sets only the
// fit's own tolerance.
constexpr double kIntegralTolerance = 1e-6;
// The start of the last tabulated year, itself included.
constexpr double kLastYear = 55.0;

// A natural cubic spline through values at the schedule ages, and its
// slopes at the two ends.
struct ScheduleSpline {
    // The single step h is taken from the first two ages and used at both ends, so the ages must
    // be evenly spaced.
    explicit ScheduleSpline(const std::vector<double>& values) : x(SampleAges()), y(values), y2(values.size()) {
        SplineDerivs(x, y, y2, true, 0.0, 0.0);
        const std::size_t n = x.size() - 1;
        const double h = x[1] - x[0];
        // Derivative of the first cubic piece at its left knot; the next line is its mirror image
        // at the last knot. NaturalFertility needs both to join its tails without a kink.
        firstSlope = (y[1] - y[0]) / h - h * y2[0] / 3.0 - h * y2[1] / 6.0;
        lastSlope = (y[n] - y[n - 1]) / h + h * y2[n - 1] / 6.0 + h * y2[n] / 3.0;
    }
    // The spline inside the ages.
    double Inside(double t) const {
        // The caller keeps t within the ages, so the message from splint is dropped.
        double value = 0.0;
        std::string ignored;
        splint(x, y, y2, t, value, ignored);
        return value;
    }

    std::vector<double> x, y, y2;
    double firstSlope = 0.0, lastSlope = 0.0;
};

// gamma(alpha, u0), the lower incomplete gamma function at u0 = exp(0.2881 * 6.06).
double MarriedLimit() {
    // The limit does not depend on x, A0 or K, so it is computed on the first call and reused by
    // every later evaluation.
    static const double limit = boost::math::tgamma_lower(kAlpha, std::exp(kRise * kShift), NoThrowMathPolicy());
    return limit;
}

}  // namespace

double NaturalFertility(double x) {
    static const ScheduleSpline spline(kNatural);
    const double first = spline.x.front(), last = spline.x.back();
    const double atFirst = spline.y.front(), atLast = spline.y.back();
    // Must come before the power below, which is not a real number for a negative base and a
    // fractional exponent.
    if (x <= 0.0) return 0.0;
    // The derivative of this power at 12.5 is value * exponent / 12.5, so the exponent slope *
    // 12.5 / value gives back the spline's slope.
    if (x < first) return atFirst * std::pow(x / first, spline.firstSlope * first / atFirst);
    if (x >= last) return atLast * std::exp(spline.lastSlope / atLast * (x - last));
    return spline.Inside(x);
}

double CoaleMcNeil(double x, double A0, double K) {
    // The negated test also returns 0 for a NaN age.
    if (!(x > A0)) return 0.0;
    // For positive K, u falls from u0 at A0 towards 0 as x grows, so G rises from 0. With A0 = 14,
    // K = 1.5 and x = 20, four years of the standard schedule have passed, u = exp(0.2881 * 2.06),
    // about 1.81, and G is about 0.074.
    const double u = std::exp(kRise * (kShift - (x - A0) / K));
    return kScale * (MarriedLimit() - boost::math::tgamma_lower(kAlpha, u, NoThrowMathPolicy()));
}

// The spline object is temporary: only its second derivatives are kept, and Control works out the
// end slopes itself.
CoaleTrussellFertBuildMethod::CoaleTrussellFertBuildMethod()
    : m_X(SampleAges()), m_V(kControl), m_V2(ScheduleSpline(kControl).y2) {}

double CoaleTrussellFertBuildMethod::Control(double x) const {
    const std::size_t n = m_X.size() - 1;
    const double h = m_X[1] - m_X[0];
    double v = 0.0;
    if (x < m_X.front()) {
        // The straight line continues the spline's end slope, as does the one above the last age.
        v = m_V.front() + ((m_V[1] - m_V[0]) / h - h * m_V2[0] / 3.0 - h * m_V2[1] / 6.0) * (x - m_X.front());
    } else if (x > m_X.back()) {
        v = m_V.back() + ((m_V[n] - m_V[n - 1]) / h + h * m_V2[n - 1] / 6.0 + h * m_V2[n] / 3.0) * (x - m_X.back());
    } else {
        std::string ignored;
        splint(m_X, m_V, m_V2, x, v, ignored);
    }
    // Besides the falling line below 12.5, this removes the slight dips of the cubic between knots
    // that are both 0. A negative v would raise fertility above the natural level for positive M.
    return std::max(v, 0.0);
}

double CoaleTrussellFertBuildMethod::Value(double x, double FL, double A0, double K, double M) const {
    if (x < A0) return 0.0;
    return FL * CoaleMcNeil(x, A0, K) * NaturalFertility(x) * std::exp(-M * Control(x));
}

double CoaleTrussellFertBuildMethod::Error(double predicted, double observed) const {
    // Ages before A0 with no births land here; without this test they would give 0 / 0 or 0 *
    // log(0), and one NaN would spoil the whole sum.
    if (predicted == 0.0 && observed == 0.0) return 0.0;
    switch (m_ErrType) {
        // The ratio is to the prediction, so errors are not symmetric: with 0.1 observed,
        // predicting 0.2 costs 0.25 but predicting 0.05 costs 1.
        case ErrType::kRel: return (1.0 - observed / predicted) * (1.0 - observed / predicted);
        // Smallest where predicted equals observed, but not 0 there: 0.1 against 0.1 gives about
        // 0.33.
        case ErrType::kPoisson: return predicted - observed * std::log(predicted);
        case ErrType::kGaussian: return (predicted - observed) * (predicted - observed) / predicted;
        default: return (predicted - observed) * (predicted - observed);
    }
}

bool CoaleTrussellFertBuildMethod::Integrate(double a, double b, double FL, double A0, double K, double M,
                                             double& result, std::string& err) const {
    // Clamping keeps the start of marriage at the edge of the range rather than inside it, where
    // the formula changes. For [14, 15] and A0 = 14.3 the integral runs over [14.3, 15].
    const double lo = std::max(a, A0), hi = std::max(b, A0);
    // Both ends at or below A0 collapse to one point, which is answered without the integrator.
    if (lo == hi) {
        result = 0.0;
        return true;
    }
    Integrator integrator;
    integrator.m_Tolerance = kIntegralTolerance;
    integrator.m_Function = [&](double x) { return Value(x, FL, A0, K, M); };
    return integrator.Integrate(lo, hi, result, err);
}

bool CoaleTrussellFertBuildMethod::SetErrType(const std::string& value, std::string& err) {
    const std::string upper = ToUpper(value);
    if (upper == "ABS") {
        m_ErrType = ErrType::kAbs;
    } else if (upper == "REL") {
        m_ErrType = ErrType::kRel;
    } else if (upper == "POISSON") {
        m_ErrType = ErrType::kPoisson;
    } else if (upper == "GAUSSIAN") {
        m_ErrType = ErrType::kGaussian;
    } else {
        err = "Unknown ErrType: " + upper;
        return false;
    }
    return true;
}

bool CoaleTrussellFertBuildMethod::SetTolerance(const std::string& value, std::string& err) {
    double tol = 0.0;
    if (!ParseDouble(value, tol)) {
        err = "Problem converting tolerance string " + value + " to a float";
        return false;
    }
    // Written as a negation so that NaN is refused too. m_Tol changes only after both checks pass.
    if (!(tol > 0.0)) {
        err = "Non-positive tolerance value: " + value;
        return false;
    }
    m_Tol = tol;
    return true;
}

bool CoaleTrussellFertBuildMethod::SetExtraInfo(std::string& err) {
    return ExtraInfoReader()
        .Key("ERRTYPE", Text([this](const std::string& v, std::string& e) { return SetErrType(v, e); }))
        .Key("TOL", Text([this](const std::string& v, std::string& e) { return SetTolerance(v, e); }))
        .Read(GetExtraInfo(), err);
}

bool CoaleTrussellFertBuildMethod::Fit(const std::vector<double>& rates, double& FL, double& A0, double& K,
                                       double& M, std::string& err) const {
    // Every error type but ABS is infinite where the model has no births
    // at an age with observed ones: A0 starts below the first such age.
    const auto positive = std::find_if(rates.begin(), rates.end(), [](double r) { return r > 0.0; });
    // With the first positive rate at 13.5 the start is 13.0; with it at 20.5 the start stays 15.
    // The index is shared, so rates must match m_X entry for entry.
    const double start = positive == rates.end() ? 15.0 : std::min(15.0, m_X[positive - rates.begin()] - 0.5);
    double I = 0.0;
    // The model is proportional to FL, so its integral at FL = 1 divides the area under the rates
    // to give the starting level.
    if (!Integrate(m_X.front(), m_X.back(), 1.0, start, 2.0, 2.0, I, err)) return false;
    // Parameters FL, A0, K, M, optimised in the order A0, M, K, FL.
    StagedFit fit({{Trapezoid(m_X, rates) / I, FitTransform::Square(0.2), 3},
                   {start, FitTransform::Square(1.5), 0},
                   {2.0, FitTransform::Square(0.1), 2},
                   {2.0, FitTransform::Square(0.1), 1}});
    fit.SetTolerance(m_Tol);
    FitStage stage;
    // The Poisson error can be negative and is not a square, so it is minimised as a plain sum;
    // the other types are passed as residuals.
    if (m_ErrType == ErrType::kPoisson) {
        stage.objective = [this, &rates](std::span<const double> p) {
            double sum = 0.0;
            for (std::size_t i = 0; i < m_X.size(); ++i) sum += Error(Value(m_X[i], p[0], p[1], p[2], p[3]), rates[i]);
            return sum;
        };
    } else {
        // Residuals whose squares are the errors.
        stage.residualCount = static_cast<int>(m_X.size());
        // These branches must stay in step with Error. For the Gaussian type, 0.16 predicted and
        // 0.20 observed give -0.04 / 0.4 = -0.1, whose square 0.01 equals 0.0016 / 0.16.
        stage.residuals = [this, &rates](std::span<const double> p, std::span<double> r) {
            for (std::size_t i = 0; i < m_X.size(); ++i) {
                const double predicted = Value(m_X[i], p[0], p[1], p[2], p[3]);
                const double observed = rates[i];
                if (predicted == 0.0 && observed == 0.0) {
                    r[i] = 0.0;
                } else if (m_ErrType == ErrType::kRel) {
                    r[i] = 1.0 - observed / predicted;
                } else if (m_ErrType == ErrType::kGaussian) {
                    r[i] = (predicted - observed) / std::sqrt(predicted);
                } else {
                    r[i] = predicted - observed;
                }
            }
        };
    }
    double objective = 0.0;
    // The output parameters are written only after a successful fit.
    if (!fit.RunStage(stage, objective, err)) return false;
    // The values keep the order FL, A0, K, M in which they were declared, whatever the order of
    // optimisation.
    const std::vector<double>& p = fit.Values();
    FL = p[0];
    A0 = p[1];
    K = p[2];
    M = p[3];
    return true;
}

bool CoaleTrussellFertBuildMethod::BuildFinal(double FL, double A0, double K, double M, std::string& err) {
    // n is 0 at ages not above 0, so no year below 0 has births.
    FertData rows;
    // A0 = 14.3 starts at 14, and A0 = 60 gives no rows, so the curve below cannot be built. The
    // floor at 0 also bounds the number of steps for a hugely negative A0.
    for (double e = std::max(std::floor(A0), 0.0); e <= kLastYear; e += 1.0) {
        double r = 0.0;
        if (!Integrate(e, e + 1.0, FL, A0, K, M, r, err)) return false;
        // Drops years without births and any NaN result, so each stored row has a positive rate.
        if (!(r > 0.0)) continue;
        rows.x.push_back(e);
        rows.xend.push_back(e + 1.0);
        rows.use.push_back(1.0);
        rows.fr.push_back(r);
        ++rows.n;
    }
    // Built in a local object, so that a failure leaves the previous curve, parameters and age
    // span in place and consistent with each other.
    HybridFertBuildMethod curve;
    std::string message;
    if (!curve.BuildFromFR(rows, message)) {
        err = "CoaleTrusselFertBuildMethod: postprocessing failed.";
        return false;
    }
    m_Final = std::move(curve);
    m_FL = FL;
    m_A0 = A0;
    m_K = K;
    m_M = M;
    m_MinAge = m_Final.GetMinAge();
    m_MaxAge = m_Final.GetMaxAge();
    return true;
}

bool CoaleTrussellFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    if (!SetExtraInfo(err)) return false;
    HybridFertBuildMethod smoothed;
    std::vector<double> rates;
    if (!SmoothedRates(data, smoothed, m_X, "CoaleTrusselFertBuildMethod: preprocessing failed.", rates, err)) {
        return false;
    }
    double FL = 0.0, A0 = 0.0, K = 0.0, M = 0.0;
    // BuildFinal runs only on parameters that Fit has delivered.
    return Fit(rates, FL, A0, K, M, err) && BuildFinal(FL, A0, K, M, err);
}

bool CoaleTrussellFertBuildMethod::BuildFromParameters(double FL, double A0, double K, double M, std::string& err) {
    // The table does not depend on the error type or fit tolerance, yet an invalid option still
    // fails the build.
    return SetExtraInfo(err) && BuildFinal(FL, A0, K, M, err);
}

bool CoaleTrussellFertBuildMethod::DoGetFR(double x, double& f, double& F, std::string& err) const {
    // Answers come from the tabulated curve, not from Value, so they can differ slightly from the
    // formula within a year.
    return m_Final.GetFR(x, f, F, err);
}

bool CoaleTrussellFertBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    // Until a build succeeds the four entries are 0.
    table.Clear();
    table.At("FL") = {PropertyValue(m_FL)};
    table.At("A0") = {PropertyValue(m_A0)};
    table.At("K") = {PropertyValue(m_K)};
    table.At("M") = {PropertyValue(m_M)};
    return true;
}

bool CoaleTrussellFertBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<double> v;
    if (!ReadParameterValues(table, {{"FL"}, {"A0"}, {"K"}, {"M"}}, {.emptyIsMissing = true}, v, err)) return false;
    // v follows the order of the names requested above, which must match this argument order.
    return BuildFromParameters(v[0], v[1], v[2], v[3], err);
}
