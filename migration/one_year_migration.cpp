/*
 * Computes the chance of being away after several years when people may return, and works
 * backwards from such multi-year observations to a one-year curve. Both directions share one
 * recursion: the forward query feeds it stored one-year probabilities, the derivation feeds it the
 * curve being corrected. Derive must succeed before OneYearProb is asked. It builds a first curve
 * from the observations, then alternates between measuring the misfit, correcting the row
 * probabilities and rebuilding, so each sweep judges the curve left by the previous one.
 */
#include "migration/one_year_migration.h"

#include <algorithm>
#include <cmath>

#include "migration/migration_queries.h"
#include "store/build_method.h"
#include "store/extra_info.h"
#include "store/numbers.h"

namespace {

YearlyProb ProbOf(const std::string& handle) {
    // The handle is captured by value, so the function does not depend on the caller's string
    // staying alive.
    return [handle](double age, double& prob, std::string& err) { return MigrationProb(handle, age, 1.0, prob, err); };
}

}  // namespace

bool AwayRecursion(double x, double n, const YearlyProb& leave, const YearlyProb& back, double& s, double& o,
                   std::string& err) {
    s = 1.0;
    o = 0.0;
    // Written as a negated comparison so that NaN also runs no years.
    if (!(n > 0.0)) return true;
    int k = 0;
    do {
        double q = 0.0, r = 0.0;
        if (!leave(x + k, q, err) || !back(x + k, r, err)) return false;
        // o must be updated before s, because it needs the share away at the start of the year.
        // With q = 0.1 and r = 0.5, year one gives o = 0 and s = 0.9; year two gives o = 0.05 and
        // s = 0.86. Then 0.14 are away and 0.14 + 0.05 = 0.19 have left at least once, which
        // equals 1 - 0.9 * 0.9.
        o = (1.0 - s) * r + (1.0 - q) * o;
        s = (1.0 - s) * r + s * (1.0 - q);
        // A fractional interval runs its last year in full: n = 2.5 runs k = 0, 1 and 2.
        ++k;
    } while (k < n);
    return true;
}

bool MultiYearMigrationProb(const std::string& oneYearHandle, const std::string& returnHandle, double x, double n,
                            double& result, std::string& err) {
    // The recursion runs ceil(n) years: an endless or huge interval would not end.
    if (!std::isfinite(x)) {
        err = "Err: Age " + FormatNumber(x) + " is not a finite number in MultiYearMigrationProb";
        return false;
    }
    if (!std::isfinite(n) || n > kMaxMigrationInterval) {
        err = "Err: AgeInterval " + FormatNumber(n) + " in MultiYearMigrationProb must be a finite number of at most 1000";
        return false;
    }
    if (!(n > 0.0)) {
        result = 0.0;
        return true;
    }
    double s = 1.0, o = 0.0;
    if (!AwayRecursion(x, n, ProbOf(oneYearHandle), ProbOf(returnHandle), s, o, err)) return false;
    result = 1.0 - s;
    return true;
}

bool OneYearMigration::SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& /*err*/) {
    // The elements are only stored; Derive parses them, so a bad value is reported there.
    m_ExtraInfo = elements;
    return true;
}

bool OneYearMigration::ParseExtraInfo(std::string& err) {
    return ExtraInfoReader()
        .Key("MAXITS", WholeNumber(m_MaxIts,
                                   {AtLeast(0.0, ThenValue("Negative MaxIts: ")),
                                    AtMost(1e6, ThenValue("MaxIts above 1000000: "))},
                                   ValueNotANumber("MaxIts")))
        .Key("RELAXFAC", Number(m_RelaxFac, {AtLeast(0.0, ThenValue("Negative RelaxFac: "))},
                                ValueNotANumber("RelaxFac")))
        .Read(m_ExtraInfo, err);
}

bool OneYearMigration::CreateCurve(const std::string& multiYearHandle, std::string& err) {
    const Object* obj = ObjectPool::Instance().Find(multiYearHandle, "MIGRATION");
    if (obj == nullptr) {
        err = "Migration object " + multiYearHandle + " does not exist in the pool";
        return false;
    }
    const PropertyVector* property = obj->m_Body.Find("BuildMethod");
    if (property == nullptr || property->empty()) {
        err = "Err: No BuildMethod property in migration object " + obj->m_Name;
        return false;
    }
    std::string name;
    std::vector<PropertyValue> extraInfo;
    if (!ParseBuildMethod(property->front().ToString(), name, extraInfo, err)) return false;
    std::unique_ptr<MigrationBuildMethod> curve = CreateMigrationBuildMethod(name, extraInfo);
    if (!curve) {
        err = "Unknown BuildMethod " + name;
        return false;
    }
    // The current curve is replaced only once the new method has been created.
    m_Curve = std::move(curve);
    return true;
}

namespace {
constexpr double kGapNoise = 1e-9;
}  // namespace

bool OneYearMigration::Gap(const MigrationProbData& data, const std::vector<double>& observed,
                           const std::string& returnHandle, double& gap, std::vector<double>* corrected,
                           std::string& err) const {
    // Reads m_Curve at each call, so the gap is that of the most recent build.
    const YearlyProb leave = [this](double age, double& prob, std::string& e) { return OneYearProb(age, 1.0, prob, e); };
    const YearlyProb back = ProbOf(returnHandle);
    gap = 0.0;
    for (std::size_t i = 0; i < data.n; ++i) {
        // An open row has no end for the recursion; it keeps its probability.
        if (std::isinf(data.xend[i])) continue;
        const double n = data.xend[i] - data.x[i];
        double s = 1.0, o = 0.0;
        if (!AwayRecursion(data.x[i], n, leave, back, s, o, err)) return false;
        const double miss = observed[i] - (1.0 - s);
        gap = std::max(gap, std::abs(miss));
        // 1 - s + o is the probability of having left at least once, which is what a curve without
        // returns needs. When the prediction matches, miss is 0 and the row gets o plus the
        // observation: 0.05 + 0.14 = 0.19 in the two-year example. Otherwise the miss, scaled by
        // RELAXFAC, is added.
        if (corrected) (*corrected)[i] = o + observed[i] + m_RelaxFac * miss;
    }
    return true;
}

bool OneYearMigration::Sweep(MigrationProbData& data, const std::vector<double>& observed,
                             const std::string& returnHandle, double& gap, std::string& err) const {
    // Starts as a copy because Gap skips open rows, which must keep their values.
    std::vector<double> corrected = data.value;
    if (!Gap(data, observed, returnHandle, gap, &corrected, err)) return false;
    for (std::size_t i = 0; i < data.n; ++i) {
        if (std::isinf(data.xend[i])) continue;  // the open row keeps its value
        // The negated test also refuses NaN. data is replaced only after every closed row passes.
        if (!(corrected[i] >= 0.0 && corrected[i] < 1.0)) {
            err = "Err: One-year migration: RELAXFAC=" + FormatNumber(m_RelaxFac) + " moves the probability from age " +
                  FormatNumber(data.x[i]) + " to " + FormatNumber(corrected[i]) +
                  ", outside [0, 1): the correction does not converge; use a smaller RELAXFAC.";
            return false;
        }
    }
    data.value = std::move(corrected);
    return true;
}

bool OneYearMigration::Derive(const std::string& multiYearHandle, const std::string& returnHandle,
                              std::string& err) {
    if (!ParseExtraInfo(err)) return false;
    MigrationProbData data;
    double openLifeExp = 0.0;
    if (!ReadMigrationProbabilities(multiYearHandle, data, openLifeExp, err)) return false;
    if (!CreateCurve(multiYearHandle, err)) return false;
    if (!m_Curve->BuildFromMP(data, openLifeExp, err)) return false;
    if (m_MaxIts == 0) return true;
    // The observations are copied because each sweep overwrites data.value, while the misfit must
    // be measured against the original figures.
    const std::vector<double> observed = data.value;
    // Infinity lets the first gap pass the widening test, as there is no earlier one to compare
    // with.
    double previous = INFINITY;
    // With MAXITS = 5 this makes six passes: five correct and rebuild, and the sixth only checks
    // the gap of the last curve.
    for (int sweep = 0; sweep <= m_MaxIts; ++sweep) {
        double gap = 0.0;
        // After the last sweep only the gap of the final curve is wanted.
        const bool last = sweep == m_MaxIts;
        if (last ? !Gap(data, observed, returnHandle, gap, nullptr, err)
                 : !Sweep(data, observed, returnHandle, gap, err)) {
            return false;
        }
        // Below kGapNoise a wider gap is the curve builds' round-off, not a
        // correction running away.
        if (gap > previous && gap > kGapNoise) {
            err = "Err: One-year migration: the correction with RELAXFAC=" + FormatNumber(m_RelaxFac) +
                  " diverges: sweep " + std::to_string(sweep) + " widened the largest gap between observed and " +
                  "predicted probabilities from " + FormatNumber(previous) + " to " + FormatNumber(gap) +
                  "; use a smaller RELAXFAC.";
            return false;
        }
        previous = gap;
        if (!last && !m_Curve->BuildFromMP(data, openLifeExp, err)) return false;
    }
    return true;
}

bool OneYearMigration::OneYearProb(double x, double n, double& result, std::string& err) const {
    if (!m_Curve) {
        err = "One year migration curve not yet built";
        return false;
    }
    double s0 = 0.0, s1 = 0.0, years = 0.0;
    if (!m_Curve->SF(x, s0, years, err) || !m_Curve->SF(x + n, s1, years, err)) return false;
    // Nobody is left at x, so the quotient below would have no meaning; the negated test catches
    // NaN too.
    if (!(s0 > 0.0)) {
        err = "Zero survival fraction in OneYearProb at age " + FormatNumber(x);
        return false;
    }
    // Survival fractions of 0.8 at x and 0.72 at x + n give 1 - 0.9 = 0.1.
    result = 1.0 - s1 / s0;
    return true;
}
