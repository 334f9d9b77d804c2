// The frame the parametric mortality laws share ("HELIGMAN_POLLARD",
// "HELIGMAN_POLLARD8", "NIDI"). A law names its parameters once (name,
// default start, transform of the fit's coordinate); from that list come its
// staged fit's parameters, its start-value keys of the extra info and the
// rows of its parameter table. A law evaluated year by year gives interval
// probabilities, central rates and the years lived beyond the data from its
// one-year probabilities, and its final curve is a hybrid-force curve
// through the survival of those probabilities at whole ages.
#pragma once

#include <cmath>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "mortality/fit_once.h"
#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"
#include "numeric/staged_fit.h"
#include "store/extra_info.h"
#include "store/object.h"

namespace parametric_law {

// One parameter of a law: its extra-info key and parameter-table row, its
// start when none is given, and how the fit carries it.
struct LawParameter {
    const char* name;
    double defaultStart;
    FitTransform transform;
};

// The staged fit's parameters, in the law's order (place = index).
std::vector<FitParameter> FitParameters(std::span<const LawParameter> law);

// A key per parameter, its value a number (read before the key is looked
// up when the reader says so) handed to setStart(k, value, err), which may
// refuse it with its own message.
void AddStartKeys(ExtraInfoReader& reader, std::span<const LawParameter> law,
                  const std::function<bool(int k, double value, std::string& err)>& setStart);

// Clears the table and adds one row per parameter, in the law's order, each
// holding its value.
void WriteParameters(std::span<const LawParameter> law, std::span<const double> values, PropertyTable& table);

// What a law is fitted to: interval death probabilities, or central death
// rates (where the last interval may be open).
enum class Observed { kProbabilities, kRates };

// Data intervals [x_i, x_i + n_i) with observed values v_i: finite start
// ages, positive widths (finite for probabilities), probabilities in [0, 1]
// and rates finite and not negative; else law + ": " + a message naming
// the value ("Err: " first).
bool CheckIntervals(const std::string& law, Observed observed, const std::vector<double>& x,
                    const std::vector<double>& n, const std::vector<double>& v, std::string& err);
// The years lived beyond the data must be a finite number.
bool CheckOpenYears(const std::string& law, double openYears, std::string& err);

// The age intervals of survival-fraction nodes: [x_i, x_i + n_i) from birth
// to each of the leading nodes before the first open or zero one, with the
// probability of dying q_i = 1 - sf_i / sf_(i-1) (sf before the first is 1).
struct NodeIntervals {
    std::vector<double> x, n, q;
};
NodeIntervals LeadingIntervals(const std::vector<double>& xend, const std::vector<double>& sf);

// A residual where the law or its loss is not defined at a trial point
// stands as 1e15, whose square is the staged fit's penalty: the solver
// rejects the step and goes on from where it was, rather than ending.
inline double DefinedResidual(double r) { return std::isfinite(r) ? r : 1e15; }

// Ages from..to, both included; a stage fits the data points whose interval
// starts in one of its windows.
struct AgeWindow {
    double from;
    double to;
};
// The indices of the start ages x that lie in a window.
std::vector<int> PointsIn(const std::vector<double>& x, std::initializer_list<AgeWindow> windows);

// The survival over [x, x + n) of one-year probabilities q(y) at y = x,
// x + 1, ..: the smallest whole number of years not below n (three for
// n = 2.5), none for n <= 0; and the probability of dying, 1 - survival.
template <class OneYearQ>
double IntervalSurvival(const OneYearQ& q, double x, double n) {
    double survival = 1.0;
    double y = x;
    for (int steps = 0; steps < n; ++steps, y += 1.0) survival *= 1.0 - q(y);
    return survival;
}
template <class OneYearQ>
double IntervalProbability(const OneYearQ& q, double x, double n) {
    return 1.0 - IntervalSurvival(q, x, n);
}

// Widths above this count as this many years in a central rate: an open
// interval is lived out well within it.
inline constexpr double kRateYears = 100.0;

// The central death rate over [x, x + n), n above kRateYears cut to it:
// deaths over person-years of the one-year steps from x, the first year of
// life (y = 0) lived at a constant force, -q / ln(1 - q) years, the others
// (l + l') / 2. The steps stop early once a year adds at most 1e-6 of the
// years so far. A width that is not positive gives 0/0 (not a number).
template <class OneYearQ>
double IntervalRate(const OneYearQ& q, double x, double n) {
    const double end = x + (n > kRateYears ? kRateYears : n);
    if (!(end > x)) return std::nan("");
    double l = 1.0, years = 0.0;
    for (double y = x; y < end; y += 1.0) {
        const double p = 1.0 - q(y);
        const double next = l * p;
        double lived = 0.5 * (l + next);
        if (y == 0.0) {
            // dq = 1 - l'/l; its limit of 1 year at no deaths.
            const double dq = 1.0 - p;
            lived = dq == 0.0 ? 1.0 : -dq / std::log1p(-dq);
        }
        years += lived;
        l = next;
        if (std::abs(lived) <= 1e-6 * std::abs(years)) break;
    }
    return (1.0 - l) / years;
}

// The ages above which the years lived beyond the data are not counted.
inline constexpr double kLastLivedAge = 150.0;

// The years T lived beyond age x0 by a cohort of 1 at birth, and their scale
// U, the sum of (y - x0) l(y + 1) over the years y = x0, x0 + 1, ..: one-year
// steps from l(x0) (itself the survival of one-year steps from birth), T
// summing (l + l') / 2, until l is at most 1e-12 of l(x0), and not beyond
// kLastLivedAge.
struct YearsBeyond {
    double years = 0.0;
    double scale = 0.0;
};
template <class OneYearQ>
YearsBeyond LivedBeyond(const OneYearQ& q, double x0) {
    const double start = IntervalSurvival(q, 0.0, x0);
    YearsBeyond lived;
    double l = start;
    for (double y = x0; y < kLastLivedAge && l > 1e-12 * start; y += 1.0) {
        const double next = l * (1.0 - q(y));
        lived.years += 0.5 * (l + next);
        lived.scale += (y - x0) * next;
        l = next;
    }
    return lived;
}

// The law's distance from the data's years beyond the last finite node,
// (T - openYears) / U from age x0 on, whose square the fits add to their
// objectives; 0 where U is 0 (nobody left at x0, or a single year).
template <class OneYearQ>
double OpenYearsResidual(const OneYearQ& q, double x0, double openYears) {
    const YearsBeyond lived = LivedBeyond(q, x0);
    return lived.scale == 0.0 ? 0.0 : (lived.years - openYears) / lived.scale;
}

// The largest one-year probability a curve node takes: a law that reaches
// certain death leaves a tiny survival, not a negative one.
inline constexpr double kMaxNodeQ = 1.0 - 1e-12;
// The oldest node of a law's curve.
inline constexpr int kMaxCurveAge = 200;

// What the final curve does with a one-year probability outside [0, 1).
enum class OutOfRange {
    kRefuse,  // the build fails
    kClamp,   // clamped to [0, kMaxNodeQ]; only a value that is not a number fails
};

// The nodes of a curve whose data end at age top: the whole ages to top or
// to least, whichever is later (top cut to a whole number); above
// kMaxCurveAge, failure + a message.
bool CurveYears(double top, int least, const std::string& failure, int& years, std::string& err);

struct CurveNodes {
    int years = 0;                // nodes at the ages 1 .. years
    double openYears = 0.0;       // handed to the curve with them
    OutOfRange rule = OutOfRange::kClamp;
    std::string failure;          // heads the messages of the law's probabilities
    std::string curveFailure;     // heads the hybrid-force build's message (empty: unchanged)
};

}  // namespace parametric_law

// The build methods of the laws: the final curve (a hybrid-force curve that
// answers every query), the parameters it was built from and their table,
// and one fit per build from death probabilities.
class ParametricLawMortBuildMethod : public MortBuildMethod {
public:
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Curve.NotBuiltMessage(); }
    // One row per parameter in the law's order, each the value of the curve
    // built; before a build the curve's not-built message.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // The curves built from the law since construction: one per fit, and
    // one per curve defined by parameters.
    int LawCurvesBuilt() const { return m_LawCurvesBuilt; }

protected:
    // law outlives the method (a table of the law's own).
    explicit ParametricLawMortBuildMethod(std::span<const parametric_law::LawParameter> law);

    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;
    // The bootstrap, of which only the first BuildFromSF fits: the later
    // rebuilds of the same build keep the curve of that fit (KeepsFit).
    bool DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) override;
    // Within a build from death probabilities, after its fit.
    bool KeepsFit() const { return m_FitOnce.Fitted(); }

    // The final curve of the parameter values: the survival of q(0) ..
    // q(years - 1) at the ages 1 .. years, q(age) being the law's one-year
    // probability. A survival that underflows to 0 fails. On success the
    // values are those of the curve (and the fit, within a build from
    // probabilities, is made); on failure curve and values stay.
    bool BuildLawCurve(std::vector<double> values, const std::function<double(int age)>& q,
                       const parametric_law::CurveNodes& nodes, std::string& err);

    // The hybrid-force curve, for a law that builds a provisional curve in it.
    HybridForceMortBuildMethod& Curve() { return m_Curve; }

private:
    std::span<const parametric_law::LawParameter> m_Law;
    std::vector<double> m_Values;
    bool m_HasValues = false;
    int m_LawCurvesBuilt = 0;
    HybridForceMortBuildMethod m_Curve;
    FitOnce m_FitOnce;
};
