/*
 * Turns extra-info options and grouped counts into a CompositeLinkModel on a B-spline basis and
 * hands it to FitAndFinish. ReadOptions fills one SplineOptions, in which later entries can
 * override earlier ones; Breakpoints then settles the knots, EvaluateBasis gives one row per whole
 * age, and StartValues needs those rows for its least-squares start. A step that fails leaves a
 * message in err and ends the build. The options live only for the build, while the degree and
 * breakpoints are stored after the fit has succeeded, so the parameter table goes on describing
 * the last curve built.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/bspline.h"
#include "numeric/difference_penalty.h"
#include "numeric/linear_algebra.h"
#include "population/composite_link.h"
#include "population/pclm.h"
#include "population/pcurve_pool.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

const std::string kMethod = "PCLM";

struct SplineOptions : CompositeLinkOptions {
    int minAge = 0;
    double knotSpacing = 2.5;
    int degree = 3;
    std::vector<double> knots;
    // Picks between knots and evenly spaced breakpoints; knots keeps its old contents when this
    // goes back to false.
    bool knotsGiven = false;
    bool normal = false;
    HandleOrNumberValue var{true, 1000.0, ""};
};

bool ReadOptions(const std::vector<PropertyValue>& extraInfo, SplineOptions& o, std::string& err) {
    // Runs after MAXAGE, MINAGE and KNOTSPACING, so the later entry wins: KNOTS=0|50|99.5 followed
    // by MAXAGE=90 gives even breakpoints to 90, while the reverse order gives the three knots and
    // MaxAge 99.
    const auto automatic = [&o] { o.knotsGiven = false; };
    const auto knots = [&o](const std::string& value, std::string& e) {
        if (!ParseKnotList(value, o.knots, e)) return false;
        o.knotsGiven = true;
        // Converting a double outside the range of int is undefined, so the age is clamped first;
        // Breakpoints then refuses what is still too high.
        o.maxAge = static_cast<int>(std::clamp(std::trunc(o.knots.back()), -1.0e9, 1.0e9));
        return true;
    };
    const auto errType = [&o](const std::string& value, std::string& e) {
        const std::string upper = ToUpper(value);
        if (upper != "POISSON" && upper != "NORMAL") {
            e = "Unknown ErrType: " + value;
            return false;
        }
        o.normal = upper == "NORMAL";
        return true;
    };
    return ExtraInfoReader()
        .Key("MAXAGE", AndThen(MaxAgeSetter(o.maxAge, Pclm2PCurveBuildMethod::kMaxAge), automatic))
        .Key("MINAGE", AndThen(WholeNumber(o.minAge, {}, Unparsed("MinAge")), automatic))
        .Key("DEGREE", WholeNumber(o.degree,
                                   {AtLeast(0.0, ThenValue("BSpline degree less than zero: ")),
                                    AtMost(20.0, ThenValue("Err: BSpline degree above 20: "))},
                                   Unparsed("Degree")))
        .Key("ORDER", OrderSetter(o.order))
        .Key("PENALTY", PenaltySetter(o))
        .Key("KNOTSPACING", AndThen(Number(o.knotSpacing, {Above(0.0, ThenValue("Non-positive knot spacing: "))},
                                           Unparsed("KnotSpacing")),
                                    automatic))
        .Key("KNOTS", Text(knots))
        .Key("INFOTYPE", InfoTypeSetter(o.infoType))
        .Key("MAXITS", MaxItsSetter(o.maxIts))
        .Key("ERRTYPE", Text(errType))
        .Key("VAR", HandleOrNumber(o.var, {Above(0.0, "Flat variance must be positive")}))
        .Read(extraInfo, err);
}

// The given knots, or MinAge, MinAge + h, ..., MinAge + (m - 1) h and MaxAge
// with m = ceil((MaxAge - MinAge)/h), so that the last interval ends at
// MaxAge; no more than kMaxBasis functions of the degree.
bool Breakpoints(const SplineOptions& o, std::vector<double>& breakpoints, std::string& err) {
    const int most = Pclm2PCurveBuildMethod::kMaxBasis;
    if (o.maxAge < 0) {
        err = "MaxAge < 0";
        return false;
    }
    // MAXAGE is limited while it is read, so this catches an age taken from KNOTS, and o.knots is
    // not empty here.
    if (o.maxAge > Pclm2PCurveBuildMethod::kMaxAge) {
        err = "Err: PCLM: the knots end at age " + FormatNumber(o.knots.back()) + ", above " +
              std::to_string(Pclm2PCurveBuildMethod::kMaxAge) + ", the highest age it fits.";
        return false;
    }
    double count = static_cast<double>(o.knots.size());
    if (!o.knotsGiven) {
        if (o.minAge >= o.maxAge) {
            err = "Err: PCLM: MinAge " + std::to_string(o.minAge) + " is not below MaxAge " +
                  std::to_string(o.maxAge) + ", so there is no range for the knots.";
            return false;
        }
        // Ages 0 to 101 at spacing 2.5 give ceil(40.4) + 1 = 42 breakpoints: 0, 2.5, ..., 100 and
        // a short last interval to 101.
        count = std::ceil((o.maxAge - static_cast<double>(o.minAge)) / o.knotSpacing) + 1.0;
    }
    // b breakpoints of degree d carry b + d - 1 functions, 45 + 3 - 1 = 47 at the defaults. The
    // count stays a double until it passes this test, since a tiny spacing could take it beyond
    // what the cast to int below can hold.
    if (count + o.degree - 1.0 > most) {
        err = "Err: PCLM: " + FormatNumber(count) + " breakpoints of degree " + std::to_string(o.degree) +
              " give more than " + std::to_string(most) + " basis functions.";
        return false;
    }
    if (o.knotsGiven) {
        breakpoints = o.knots;
        return true;
    }
    breakpoints.clear();
    for (int i = 0; i + 1 < static_cast<int>(count); ++i) breakpoints.push_back(o.minAge + i * o.knotSpacing);
    breakpoints.push_back(o.maxAge);
    return true;
}

// The persons the curve of handle holds in each group's ages; the message of
// the first that fails.
bool Variances(const SplineOptions& o, const PCurveData& data, std::vector<double>& v, std::string& err) {
    // The flat value goes to every group, and a handle's figures overwrite it one by one. This
    // runs for Poisson errors too, so a handle that cannot be read fails the build there as well.
    v.assign(data.m_N, o.var.number);
    if (o.var.isNumber) return true;
    for (int j = 0; j < data.m_N; ++j) {
        if (!Number(o.var.handle, data.m_X[j], data.m_Xend[j] - data.m_X[j], v[j], err)) return false;
    }
    return true;
}

bool CheckNormalVariances(const PCurveData& data, const std::vector<double>& v, std::string& err) {
    for (int j = 0; j < data.m_N; ++j) {
        // NaN fails the first comparison and infinity the second test.
        if (v[j] > 0.0 && std::isfinite(v[j])) continue;
        err = "Err: PCLM: the variance of the group from age " + FormatNumber(data.m_X[j]) + " is " +
              FormatNumber(v[j]) + "; normal errors need a positive variance in every group.";
        return false;
    }
    return true;
}

// Row i of the basis at age i = 0 .. MaxAge; true in modelled where the
// basis reaches the age.
bool EvaluateBasis(const BSplines& splines, int maxAge, std::vector<std::vector<double>>& basis,
                   std::vector<bool>& modelled, std::string& err) {
    const int k = splines.GetCount();
    basis.assign(maxAge + 1, std::vector<double>(k, 0.0));
    modelled.assign(maxAge + 1, false);
    for (int i = 0; i <= maxAge; ++i) {
        std::vector<double> values(k, 0.0);
        if (!splines.Evaluate(i, values, err)) return false;
        std::copy(values.begin(), values.begin() + k, basis[i].begin());
        // With an all-zero row eta is 0 and the count exp(0) = 1 whatever the coefficients are, so
        // such an age must be marked as not modelled; with MINAGE=20 that holds for ages 0 to 19.
        modelled[i] = std::any_of(basis[i].begin(), basis[i].end(), [](double b) { return b != 0.0; });
    }
    return true;
}

// The least-squares fit of the log single-year counts of the groups' hybrid
// exponential curve (ln c, or 0 where c <= 1) on the basis.
bool StartValues(const PCurveData& data, const std::vector<std::vector<double>>& basis, std::vector<double>& start,
                 std::string& err) {
    PCurveData groups = data;
    // Works on a copy, since m_Use is set to 1 in every group for the start curve, whatever the
    // caller's data hold.
    groups.m_Use.assign(data.m_N, 1.0);
    HybridExponentialPCurveBuildMethod curve;
    std::string message;
    if (!curve.BuildFromNumbers(groups, message)) {
        err = "Problem with estimating initial condition: " + message;
        return false;
    }
    std::vector<double> logCounts;
    double below = 0.0;
    for (std::size_t i = 0; i < basis.size(); ++i) {
        double density = 0.0, next = 0.0;
        curve.GetNumber(i + 1.0, density, next, message);
        const double c = next - below;
        // The floor keeps the logarithm finite where an age holds nobody: 0.2 persons start at 0,
        // not at -1.61.
        logCounts.push_back(c > 1.0 ? std::log(c) : 0.0);
        below = next;
    }
    start.assign(basis.empty() ? 0 : basis[0].size(), 0.0);
    if (!LSQSolve(basis, logCounts, start, message)) {
        err = "Problem estimation initial condition: " + message;
        return false;
    }
    return true;
}

}  // namespace

bool Pclm2PCurveBuildMethod::DoBuildFromNumbers(const PCurveData& data, std::string& err) {
    SplineOptions o;
    if (!ReadOptions(m_ExtraInfo, o, err) || !CheckCounts(data, kMethod, err)) return false;
    CompositeLinkModel model;
    model.maxIts = o.maxIts;
    model.normal = o.normal;
    if (!Variances(o, data, model.variances, err)) return false;
    if (o.normal && !CheckNormalVariances(data, model.variances, err)) return false;

    std::vector<double> breakpoints;
    if (!Breakpoints(o, breakpoints, err)) return false;
    BSplines splines(o.degree);
    std::vector<bool> modelled;
    if (!splines.SetKnots(breakpoints, err) || !EvaluateBasis(splines, o.maxAge, model.basis, modelled, err)) {
        return false;
    }
    const int k = splines.GetCount();
    // A difference of order d on k coefficients has k - d rows and needs at least one: DEGREE=0
    // with KNOTS=0|100 gives k = 1, too few for order 2.
    if (k - o.order <= 0) {
        err = "Difference order exceeds BSpline basis number";
        return false;
    }
    model.penalty = DifferencePenalty(k, o.order);
    model.groups = CoverGroups(data, o.maxAge);
    if (!CheckCoverage(data, model.groups, modelled, kMethod, "age with a non-zero basis row", err)) return false;
    if (!StartValues(data, model.basis, model.start, err)) return false;

    if (!FitAndFinish(model, o.penalty, o.order, o.infoType, err)) return false;
    m_Degree = o.degree;
    m_Breakpoints = breakpoints;
    return true;
}

bool Pclm2PCurveBuildMethod::GetParametersTable(PropertyTable& table, std::string&) const {
    table.Clear();
    AddLeadingFigures(table);
    table.At("Degree") = {PropertyValue(m_Degree)};
    // Before a build there are no breakpoints, so the entry is left out; Degree still shows its
    // default 3.
    if (IsBuilt()) FromDoubleVector(table.At("Knots"), m_Breakpoints);
    AddFitFigures(table);
    return true;
}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<Pclm2PCurveBuildMethod>("PCLM");
}  // namespace
