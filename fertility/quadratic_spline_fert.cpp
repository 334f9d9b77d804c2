/*
 * Fits a five-knot quadratic spline to fertility rates given by age interval and answers rate and
 * cumulative queries from it. Whether the four parameters come from the least-squares fit or from
 * a parameter table, they pass through SetParameters, which has Shape derive the end age, knots
 * and coefficients and stores them together. Queries then only evaluate that stored shape. The fit
 * calls the same static functions with its own trial values, so trial shapes are not stored.
 */
#include "fertility/quadratic_spline_fert.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "numeric/linear_algebra.h"
#include "numeric/staged_fit.h"
#include "store/parameter_table.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<QuadraticSplineFertBuildMethod>("QUADRATIC_SPLINE");

// Each scale is also the starting value of its parameter, so changing one moves the curve the fit
// starts from.
constexpr double kAlphaScale = 15.0;
constexpr double kPScale = 10.0;
constexpr double kHScale = 15.0;
constexpr double kTolerance = 1e-9;
// Below this P - Alpha the system is nearly singular and solved by SVD.
constexpr double kSvdBelow = 0.1;
constexpr double kSvdThreshold = 1e-12;

double Positive(double x) { return x > 0.0 ? x : 0.0; }

}  // namespace

bool QuadraticSplineFertBuildMethod::Shape(double Alpha, double P, double H, double& endAge,
                                           std::vector<double>& knots, std::vector<double>& coefs,
                                           std::string& err) {
    // The second knot moves from a quarter towards three quarters of the way to P as the gap
    // widens, and stays there from a gap of 20. Alpha 15, P 25, H 40 give w = 0.5, a tail of 45,
    // so end = min(85, 50) = 50, and knots 15, 20, 25, 32.5 and 45.
    const double w = std::min(0.25 + 0.025 * (P - Alpha), 0.75);
    const double tail = H + (H - P) / 3.0;
    // The two branches meet at 50 when H is above P, so the end age does not jump as the fit moves
    // H.
    const double end = tail > 50.0 ? tail : std::min(H + 3.0 * (H - P), 50.0);
    const std::vector<double> q = {Alpha, (1.0 - w) * Alpha + w * P, P, (P + H) / 2.0, (H + end) / 2.0};
    // s(P) = 1, s(H) = 0.5, s(End) = 0, s'(P) = 0, s'(End) = 0, each row with
    // the knots below its point.
    std::vector<std::vector<double>> a(5, std::vector<double>(5, 0.0));
    for (int k = 0; k < 2; ++k) {
        a[0][k] = (P - q[k]) * (P - q[k]);
        a[3][k] = 2.0 * (P - q[k]);
    }
    for (int k = 0; k < 4; ++k) a[1][k] = (H - q[k]) * (H - q[k]);
    for (int k = 0; k < 5; ++k) {
        a[2][k] = (end - q[k]) * (end - q[k]);
        a[4][k] = 2.0 * (end - q[k]);
    }
    std::vector<double> b = {1.0, 0.5, 0.0, 0.0, 0.0};
    // The solution replaces the right-hand side in b. The outputs are assigned only after success,
    // so a failed solve leaves the caller's values alone.
    const bool solved = P - Alpha < kSvdBelow ? SolveSvd(a, b, kSvdThreshold, err) : Solve(a, b, err, 2);
    if (!solved) return false;
    endAge = end;
    knots = q;
    coefs = std::move(b);
    return true;
}

double QuadraticSplineFertBuildMethod::Rate(double R, double Alpha, double endAge, const std::vector<double>& knots,
                                            const std::vector<double>& coefs, double x) {
    // The cut at endAge is needed: with value and slope 0 there, the sum would go on as (sum of
    // coefs) (x - endAge)^2 instead of staying 0.
    if (!(x > Alpha && x < endAge)) return 0.0;
    double s = 0.0;
    for (std::size_t k = 0; k < knots.size(); ++k) {
        const double d = Positive(x - knots[k]);
        s += coefs[k] * d * d;
    }
    return R * s;
}

double QuadraticSplineFertBuildMethod::Cumulative(double R, double Alpha, double endAge,
                                                  const std::vector<double>& knots, const std::vector<double>& coefs,
                                                  double x) {
    if (x <= Alpha) return 0.0;
    const double z = std::min(x, endAge);
    double sum = 0.0;
    for (std::size_t k = 0; k < knots.size(); ++k) {
        const double d = Positive(z - knots[k]);
        sum += coefs[k] * d * d * d / 3.0;
    }
    return R * sum;
}

bool QuadraticSplineFertBuildMethod::SetParameters(double R, double Alpha, double P, double H, std::string& err) {
    double endAge = 0.0;
    std::vector<double> knots, coefs;
    // Shape fills locals first, so a failure keeps the previous curve and its built state.
    if (!Shape(Alpha, P, H, endAge, knots, coefs, err)) return false;
    m_R = R;
    m_Alpha = Alpha;
    m_P = P;
    m_H = H;
    m_EndAge = endAge;
    m_Knots = std::move(knots);
    m_Coefs = std::move(coefs);
    m_Built = true;
    return true;
}

bool QuadraticSplineFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    FertData rows;
    if (!PrepareBuildRows(data, rows, "No positive fertility rates", err)) return false;
    double maxRate = 0.0;
    for (const double r : rows.fr) maxRate = std::max(maxRate, r);
    if (maxRate == 0.0) {
        err = "No positive fertility rates";
        return false;
    }
    // The fit moves Alpha, the gaps P - Alpha and H - P, and R.
    StagedFit fit({{kAlphaScale, FitTransform::Square(kAlphaScale), 0},
                   {kPScale, FitTransform::Square(kPScale), 1},
                   {kHScale, FitTransform::Square(kHScale), 2},
                   {maxRate, FitTransform::Square(maxRate), 3}});
    fit.SetTolerance(kTolerance);
    FitStage stage;
    stage.residualCount = rows.n;
    stage.residuals = [&rows](std::span<const double> v, std::span<double> r) {
        const double Alpha = v[0], P = Alpha + v[1], H = P + v[2];
        double endAge = 0.0;
        std::vector<double> knots, coefs;
        std::string ignored;
        // A trial without a shape is not an error of the build: its message is dropped and large
        // residuals stand in for it.
        if (!Shape(Alpha, P, H, endAge, knots, coefs, ignored)) {
            std::fill(r.begin(), r.end(), StagedFit::kPenalty);
            return;
        }
        for (int i = 0; i < rows.n; ++i) {
            // With the starting ages, the row 15 to 20 has only the first knot active, with
            // coefficient 0.02: the integral is R 0.02 125 / 3 = 0.833 R, a mean of 0.167 R.
            const double mean = (Cumulative(v[3], Alpha, endAge, knots, coefs, rows.xend[i]) -
                                 Cumulative(v[3], Alpha, endAge, knots, coefs, rows.x[i])) /
                                (rows.xend[i] - rows.x[i]);
            r[i] = rows.fr[i] - mean;
        }
    };
    double objective = 0.0;
    if (!fit.RunStage(stage, objective, err)) return false;
    const std::vector<double>& v = fit.Values();
    // The fitted values are in the order Alpha, two gaps, R, so the gaps are summed back into ages
    // here.
    if (!SetParameters(v[3], v[0], v[0] + v[1], v[0] + v[1] + v[2], err)) return false;
    m_MaxRate = maxRate;
    return true;
}

bool QuadraticSplineFertBuildMethod::DoGetFR(double x, double& f, double& F, std::string& err) const {
    const double rate = Rate(m_R, m_Alpha, m_EndAge, m_Knots, m_Coefs, x);
    const double cumulative = Cumulative(m_R, m_Alpha, m_EndAge, m_Knots, m_Coefs, x);
    // f and F are written only once both values pass the check.
    if (!CheckFiniteFertRate(rate, cumulative, err)) return false;
    f = rate;
    F = cumulative;
    return true;
}

bool QuadraticSplineFertBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    // P and H are stored as ages, not as the fit's gaps. The end age, knots and coefficients are
    // left out because Shape derives them again when a table is read.
    table.At("R") = {PropertyValue(m_R)};
    table.At("Alpha") = {PropertyValue(m_Alpha)};
    table.At("P") = {PropertyValue(m_P)};
    table.At("H") = {PropertyValue(m_H)};
    return true;
}

bool QuadraticSplineFertBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<double> v;
    // The order of these names fixes the indices of v used below.
    if (!ReadParameterValues(table, {{"R"}, {"Alpha"}, {"P"}, {"H"}},
                             {.emptyIsMissing = true, .missingStart = "Missing parameter: "}, v, err)) {
        return false;
    }
    return SetParameters(v[0], v[1], v[2], v[3], err);
}
