/*
 * Turns a law's parameter list and its one-year death probabilities into fit inputs, checked data
 * and a final survival curve. The free functions take their state as arguments and, where input
 * can be refused, return false with a message in err. BuildLawCurve is where a fit ends: it
 * multiplies the yearly probabilities into nodes, has a hybrid-force curve built through them, and
 * only then replaces the stored curve and values. Queries and the parameter table read that stored
 * state, so they answer from the last successful build.
 */
#include "mortality/parametric_law.h"

#include <algorithm>

#include "store/numbers.h"

namespace parametric_law {

std::vector<FitParameter> FitParameters(std::span<const LawParameter> law) {
    std::vector<FitParameter> parameters;
    for (std::size_t k = 0; k < law.size(); ++k)
        parameters.push_back({law[k].defaultStart, law[k].transform, static_cast<int>(k)});
    return parameters;
}

void AddStartKeys(ExtraInfoReader& reader, std::span<const LawParameter> law,
                  const std::function<bool(int k, double value, std::string& err)>& setStart) {
    for (std::size_t k = 0; k < law.size(); ++k) {
        const int index = static_cast<int>(k);
        // The callback holds its own copies of setStart and index, so it does not depend on this
        // loop's variables when the reader calls it later.
        reader.Key(law[k].name,
                   Number([setStart, index](double value, std::string& err) { return setStart(index, value, err); }));
    }
}

// values needs at least one entry per parameter, in the law's order, as only the length of law is
// looked at.
void WriteParameters(std::span<const LawParameter> law, std::span<const double> values, PropertyTable& table) {
    table.Clear();
    for (std::size_t k = 0; k < law.size(); ++k) table.At(law[k].name) = {PropertyValue(values[k])};
}

bool CheckIntervals(const std::string& law, Observed observed, const std::vector<double>& x,
                    const std::vector<double>& n, const std::vector<double>& v, std::string& err) {
    // The comparisons below are negated so that a value that is not a number fails them too. For
    // rates an infinite width passes, which is how the open last interval gets through.
    const bool rates = observed == Observed::kRates;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::string interval = " of the interval from age " + FormatNumber(x[i]);
        if (!std::isfinite(x[i])) {
            err = "Err: " + law + ": start age " + FormatNumber(x[i]) + " is not a finite number.";
        } else if (!(n[i] > 0.0) || (!rates && !std::isfinite(n[i]))) {
            err = "Err: " + law + ": width " + FormatNumber(n[i]) + interval + " is not a positive" +
                  (rates ? "" : " finite") + " number.";
        } else if (!rates && !(v[i] >= 0.0 && v[i] <= 1.0)) {
            err = "Err: " + law + ": death probability " + FormatNumber(v[i]) + interval + " is not between 0 and 1.";
        } else if (rates && !(v[i] >= 0.0 && std::isfinite(v[i]))) {
            err = "Err: " + law + ": death rate " + FormatNumber(v[i]) + interval +
                  " is not a finite number of 0 or more.";
        } else {
            continue;
        }
        return false;
    }
    return true;
}

bool CheckOpenYears(const std::string& law, double openYears, std::string& err) {
    if (std::isfinite(openYears)) return true;
    err = "Err: " + law + ": years lived beyond the data " + FormatNumber(openYears) + " is not a finite number.";
    return false;
}

NodeIntervals LeadingIntervals(const std::vector<double>& xend, const std::vector<double>& sf) {
    NodeIntervals intervals;
    // Stopping at the first zero sf also keeps the division below from ever having a zero divisor.
    for (std::size_t i = 0; i < xend.size() && i < sf.size() && std::isfinite(xend[i]) && sf[i] != 0.0; ++i) {
        const double start = i == 0 ? 0.0 : xend[i - 1];
        intervals.x.push_back(start);
        intervals.n.push_back(xend[i] - start);
        // With sf 0.9 then 0.72 the probabilities are 0.1 and 1 - 0.72 / 0.9 = 0.2.
        intervals.q.push_back(1.0 - sf[i] / (i == 0 ? 1.0 : sf[i - 1]));
    }
    return intervals;
}

std::vector<int> PointsIn(const std::vector<double>& x, std::initializer_list<AgeWindow> windows) {
    std::vector<int> points;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // An age in two overlapping windows is still listed once, and the indices come out
        // ascending.
        if (std::any_of(windows.begin(), windows.end(),
                        [&](const AgeWindow& w) { return x[i] >= w.from && x[i] <= w.to; })) {
            points.push_back(static_cast<int>(i));
        }
    }
    return points;
}

bool CurveYears(double top, int least, const std::string& failure, int& years, std::string& err) {
    // Written as a negation so that a top that is not a number is refused as well. It must come
    // before the cast below, which is undefined for a double too large for an int.
    if (!(top <= kMaxCurveAge)) {
        err = failure + "the data end at age " + FormatNumber(top) + ", beyond the oldest age of a law's curve, " +
              std::to_string(kMaxCurveAge) + ".";
        return false;
    }
    years = static_cast<int>(std::max(top, static_cast<double>(least)));
    return true;
}

namespace {

// The nodes l(1) .. l(years) of the one-year probabilities, checked by the rule.
bool SurvivalNodes(const std::function<double(int)>& q, const CurveNodes& nodes, std::vector<double>& xend,
                   std::vector<double>& sf, std::string& err) {
    double running = 1.0;
    for (int age = 0; age < nodes.years; ++age) {
        double value = q(age);
        const bool inRange = value >= 0.0 && value < 1.0;
        // Tested before the clamp, because std::clamp would let a value that is not a number
        // through into every later node.
        if (std::isnan(value) || (!inRange && nodes.rule == OutOfRange::kRefuse)) {
            err = nodes.failure + "the law gives the death probability " + FormatNumber(value) + " at age " +
                  std::to_string(age) + ", not in [0, 1).";
            return false;
        }
        value = std::clamp(value, 0.0, kMaxNodeQ);
        // The probability at age 0 gives the node at age 1: with 0.1 each year the nodes are (1,
        // 0.9), (2, 0.81).
        running *= 1.0 - value;
        if (!(running > 0.0)) {
            err = nodes.failure + "the survival of the law's death probabilities underflows to 0 at age " +
                  std::to_string(age + 1) + ".";
            return false;
        }
        xend.push_back(age + 1.0);
        sf.push_back(running);
    }
    return true;
}

}  // namespace

}  // namespace parametric_law

// The zeros only size the vector; m_HasValues keeps them out of the parameter table until a curve
// is built.
ParametricLawMortBuildMethod::ParametricLawMortBuildMethod(std::span<const parametric_law::LawParameter> law)
    : m_Law(law), m_Values(law.size(), 0.0) {}

bool ParametricLawMortBuildMethod::GetParametersTable(PropertyTable& table, std::string& err) const {
    // Tests m_HasValues rather than IsBuilt, since a provisional curve made through Curve() has no
    // parameter values to show.
    if (!m_HasValues) {
        err = NotBuiltMessage();
        return false;
    }
    parametric_law::WriteParameters(m_Law, m_Values, table);
    return true;
}

bool ParametricLawMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Curve.SF(x, sf, cumYears, err);
}

bool ParametricLawMortBuildMethod::DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    return m_FitOnce.During([&] { return BootstrapFromDP(data, openLifeExp, err); });
}

bool ParametricLawMortBuildMethod::BuildLawCurve(std::vector<double> values, const std::function<double(int)>& q,
                                                 const parametric_law::CurveNodes& nodes, std::string& err) {
    std::vector<double> xend, sf;
    if (!parametric_law::SurvivalNodes(q, nodes, xend, sf, err)) return false;
    // Built aside, so that a failure leaves the curve as it was.
    HybridForceMortBuildMethod curve;
    std::string message;
    // The message goes to a separate string so that curveFailure can be put in front of it.
    if (!curve.BuildFromSF(xend, sf, nodes.openYears, message)) {
        err = nodes.curveFailure + message;
        return false;
    }
    // Nothing below can report a failure, so curve, values, count and fit mark change together.
    m_Curve = std::move(curve);
    m_Values = std::move(values);
    m_HasValues = true;
    ++m_LawCurvesBuilt;
    m_FitOnce.MarkFitted();
    return true;
}
