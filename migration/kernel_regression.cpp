/*
 * Turns migration probabilities, survival fractions or rates into a smoothed survival curve held
 * in m_Hybrid, which DoSF then queries. The input rows are either smoothed before the curve is
 * built, or first made into a curve whose one-year probabilities are smoothed and built again.
 * Both ways read the extra info at build time and pass values through Transform, KernelSmooth and
 * Probability. When a step fails, m_Hybrid ends up holding its earlier curve.
 */
#include "migration/kernel_regression.h"

#include <algorithm>
#include <cmath>

#include "migration/probability_clamp.h"
#include "store/extra_info.h"
#include "store/numbers.h"

namespace {

// The one-year probabilities of a built curve at the ages 0 .. maxAge.
bool OneYearProbabilities(const MigrationBuildMethod& curve, int maxAge, std::vector<double>& q, std::string& err) {
    q.assign(static_cast<std::size_t>(maxAge) + 1, 0.0);
    double s = 0.0, next = 0.0, years = 0.0;
    if (!curve.SF(0.0, s, years, err)) return false;
    for (int a = 0; a <= maxAge; ++a) {
        if (!curve.SF(a + 1.0, next, years, err)) return false;
        // S at the start of the year is the divisor, so it is tested first. S(maxAge + 1) may be
        // 0, which gives a last probability of 1.
        if (s == 0.0) {
            err = "Zero survival fraction";
            return false;
        }
        // With S = 1, 0.9, 0.81 at ages 0, 1, 2 this gives 0.1 and then (0.9 - 0.81) / 0.9 = 0.1.
        q[a] = (s - next) / s;
        s = next;
    }
    return true;
}

}  // namespace

bool KernelMigrationBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err) {
    // The defaults of both methods; a degree of 1 where the fertility method has 3.
    m_Options = KernelSmootherOptions{.degree = 1};
    // Reset together with m_Options, because every build reads the elements again and a value of
    // an earlier reading must not remain.
    m_ModelType = 0;
    ExtraInfoReader reader;
    AddKernelSmootherKeys(reader, m_Options);
    reader.Key("MODELTYPE", WholeNumber(m_ModelType,
                                        {AtLeast(0.0, ThenValue("Unknown modeltype: ")),
                                         AtMost(1.0, ThenValue("Unknown modeltype: "))},
                                        ThenValue("Problem parsing value of ModelType extra info element :")));
    return reader.Read(elements, err);
}

bool KernelMigrationBuildMethod::Transform(double p, double age, double& y, std::string& err) const {
    if (m_ModelType == 0) {
        y = p;
        return true;
    }
    // The negated test also refuses a NaN, which p <= 0.0 would let through to the logarithm.
    if (!(p > 0.0)) {
        err = "MODELTYPE=1 needs positive probabilities; age " + FormatNumber(age);
        return false;
    }
    y = std::log(p);
    return true;
}

double KernelMigrationBuildMethod::Untransform(double y) const { return m_ModelType == 0 ? y : std::exp(y); }

bool KernelMigrationBuildMethod::Probability(double v, double age, double& p, std::string& err) const {
    p = Untransform(v);
    return ClampMigrationProb(p, age, m_Name, err);
}

bool KernelMigrationBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                             double /*openPersonYears*/, std::string& err) {
    MigrationProbData data;
    // BuildFromMP is virtual, so the same rows are smoothed directly by one method and made into a
    // curve first by the other.
    return ProbabilitiesFromSF(xend, sf, m_Name, data, err) && BuildFromMP(data, 0.0, err);
}

template <class Build>
bool KernelMigrationBuildMethod::BuildThenSmooth(Build&& build, std::string& err) {
    // The build works on a local curve and its own message is dropped, so a failed build leaves
    // m_Hybrid untouched and reports the class name.
    HybridIntensityMigrationBuildMethod source;
    std::string ignored;
    if (!build(source, ignored)) {
        err = std::string(m_ClassName) + ": preprocessing failed.";
        return false;
    }
    // SmoothCurve reads m_Hybrid, so the new curve has to be in place before the call; source
    // keeps the old one for the way back.
    std::swap(source, m_Hybrid);
    if (!SmoothCurve(err)) {
        std::swap(source, m_Hybrid);  // the curve as it was
        return false;
    }
    return true;
}

// Rates take this path in both methods, even in the one whose BuildFromMP smooths rows.
bool KernelMigrationBuildMethod::BuildFromMR(const MigrationRateData& data, std::string& err) {
    return BuildThenSmooth(
        [&](HybridIntensityMigrationBuildMethod& h, std::string& e) { return h.BuildFromMR(data, e); }, err);
}

bool KernelMigrationBuildMethod::SmoothCurve(std::string& err) {
    if (!SetExtraInfo(GetExtraInfo(), err)) return false;
    const int maxAge = m_Options.maxAge;
    // Tested before the probabilities are taken, since maxAge sets the size of the vectors and the
    // number of curve queries.
    if (maxAge > kMaxSmoothedAge) {
        err = "Err: MaxAge " + FormatNumber(maxAge) + " of " + m_Name + " is above 1000, the highest age of a curve";
        return false;
    }
    std::vector<double> q;
    if (!OneYearProbabilities(m_Hybrid, maxAge, q, err)) return false;
    std::vector<double> ages(q.size()), y(q.size());
    for (std::size_t a = 0; a < q.size(); ++a) {
        ages[a] = static_cast<double>(a);
        if (!Transform(q[a], ages[a], y[a], err)) return false;
    }
    // With MINAGE=75 smoothing starts at 60. If MaxAge is below the start, as with 40, the loop
    // below does not run and q stays as taken from the curve.
    const int start = std::min(m_Options.minAge, 60);
    std::vector<double> smoothed;
    if (!KernelSmooth(m_Options, ages, y, ages, smoothed, err)) return false;
    for (std::size_t a = static_cast<std::size_t>(start); a < q.size(); ++a)
        if (!Probability(smoothed[a], ages[a], q[a], err)) return false;
    HybridIntensityMigrationBuildMethod curve;
    if (!curve.BuildFromMP(SingleYearRows(q), 0.0, err)) return false;
    m_Hybrid = std::move(curve);
    return true;
}

bool KernelMigrationBuildMethod::DoSF(double x, double& S, double& SSF, std::string& err) const {
    return m_Hybrid.SF(x, S, SSF, err);
}

LPoly2MigrationBuildMethod::LPoly2MigrationBuildMethod()
    : KernelMigrationBuildMethod("LPoly2MigrationBuildMethod", "KERNEL_REGRESSION") {}

bool LPoly2MigrationBuildMethod::BuildFromMP(const MigrationProbData& data, double /*openLifeExp*/,
                                             std::string& err) {
    // The options must be read before the rows are filtered, because the filter needs maxAge.
    if (!CheckMigrationData(data, "KERNEL_REGRESSION", err) || !SetExtraInfo(GetExtraInfo(), err)) return false;
    MigrationProbData kept;
    for (std::size_t i = 0; i < data.n; ++i) {
        // The start age alone decides: with MaxAge 90 a row [88, 95) stays whole and one from 91
        // is left out. A NaN start is left out too.
        if (!(data.x[i] <= m_Options.maxAge) || data.use[i] == 0.0) continue;
        kept.x.push_back(data.x[i]);
        kept.xend.push_back(data.xend[i]);
        kept.use.push_back(data.use[i]);
        kept.value.push_back(data.value[i]);
    }
    kept.n = static_cast<std::uint32_t>(kept.x.size());
    // An open row holds no interval probability: it reaches the curve as it
    // is, which refuses it without person-years.
    std::vector<double> x, y;
    for (std::size_t i = 0; i < kept.n; ++i) {
        if (IsPositiveInfinity(kept.xend[i])) continue;
        x.push_back(kept.x[i]);
        y.emplace_back();
        if (!Transform(kept.value[i], kept.x[i], y.back(), err)) return false;
    }
    std::vector<double> smoothed;
    if (!KernelSmooth(m_Options, x, y, x, smoothed, err)) return false;
    for (std::size_t i = 0; i < smoothed.size(); ++i) {
        // smoothed skips open rows but kept does not, so the shared index i holds as long as an
        // open row comes last.
        if (!Probability(smoothed[i], x[i], kept.value[i], err)) return false;
    }
    HybridIntensityMigrationBuildMethod curve;
    if (!curve.BuildFromMP(kept, 0.0, err)) return false;
    // Replaced last, so a refusal at any earlier step leaves the previous curve in use.
    m_Hybrid = std::move(curve);
    return true;
}

bool LPoly2MigrationBuildMethod::BuildFromGP(const GroupedProbData& /*data*/, double /*openLifeExp*/,
                                             std::string& err) {
    err = "BuildFromGP not yet implemented";
    return false;
}

LPolyMigrationBuildMethod::LPolyMigrationBuildMethod()
    : KernelMigrationBuildMethod("LPolyMigrationBuildMethod", "OLD_KERNEL_REGRESSION") {}

bool LPolyMigrationBuildMethod::BuildFromMP(const MigrationProbData& data, double /*openLifeExp*/, std::string& err) {
    return BuildThenSmooth(
        [&](HybridIntensityMigrationBuildMethod& h, std::string& e) { return h.BuildFromMP(data, 0.0, e); }, err);
}

bool LPolyMigrationBuildMethod::BuildFromGP(const GroupedProbData& data, double /*openLifeExp*/, std::string& err) {
    return BuildThenSmooth(
        [&](HybridIntensityMigrationBuildMethod& h, std::string& e) { return h.BuildFromGP(data, 0.0, e); }, err);
}

namespace {
// The constants exist for their initialisers, which register the classes under the names that
// callers pass to CreateMigrationBuildMethod.
const bool kRegisteredNew = RegisterMigrationBuildMethod<LPoly2MigrationBuildMethod>("KERNEL_REGRESSION");
const bool kRegisteredOld = RegisterMigrationBuildMethod<LPolyMigrationBuildMethod>("OLD_KERNEL_REGRESSION");
}  // namespace
