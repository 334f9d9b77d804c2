/*
 * Computes the nodes of a survival curve from a frequency measure (death rates or survival
 * fractions) and a duration measure (separation factors, years lived, years lived after an age, or
 * life expectancy), and chains death probabilities into survival fractions. Each duration
 * conversion first checks sizes and ages, then calls StartNodes and adds one node per finite
 * interval with AddNode, and leaves the person-years of the open interval in openYears. The age
 * checks must run before the loops, which index both inputs with the same counter. On failure the
 * result is false with a reason in err, and out may hold a partial set of nodes.
 */
#include <cmath>
#include <limits>

#include "mortality/life_table.h"
#include "mortality/open_interval.h"
#include "store/numbers.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Puts down node 0: age 0, everyone alive, no years lived yet and no open years. It also clears
// the nodes of an earlier run.
void StartNodes(LifeTableNodes& out) {
    out = LifeTableNodes{{0.0}, {1.0}, {0.0}, 0.0};
}

// years is what was lived in the interval that ends at age; the node stores the running total from
// age 0. The total reads the previous node, so StartNodes must have been called first.
void AddNode(LifeTableNodes& out, double age, double sf, double years) {
    out.xend.push_back(age);
    out.sf.push_back(sf);
    out.cumYears.push_back(out.cumYears.back() + years);
}

// The checks the death-rate forms share: rows contiguous from age 0 (node 0
// is age 0 with l = 1, so rates that start later have no first node).
bool CheckRates(const MortData& rates, std::string& err) {
    // CheckMortData goes first, ahead of the code that reads the age columns.
    if (!CheckMortData(rates, err)) return false;
    if (!IsContiguous(rates.x, rates.xend)) {
        err = "Death rate age intervals are not contiguous";
        return false;
    }
    if (rates.n > 0 && rates.x[0] != 0.0) {
        err = "Err: Death rates of a life table must start at age 0.";
        return false;
    }
    return true;
}

// An interval measure of n or n + 1 rows over the rate rows; an extra row
// must be the open interval after a closed last rate row.
bool CheckIntervalMeasure(const MortData& rates, const MortData& measure, const char* contiguity,
                          const char* size, const char* structure, std::string& err) {
    // The value count is compared with n here because the conversion loops index value by row
    // without another test.
    if (!IsContiguous(measure.x, measure.xend) || measure.value.size() != measure.n) {
        err = contiguity;
        return false;
    }
    if (measure.n != rates.n && measure.n != rates.n + 1) {
        err = size;
        return false;
    }
    // Ages are compared exactly, without a tolerance. Two open last rows match as well, since
    // infinity equals infinity.
    for (std::uint32_t i = 0; i < rates.n; ++i) {
        if (rates.x[i] != measure.x[i] || rates.xend[i] != measure.xend[i]) {
            err = structure;
            return false;
        }
    }
    // Rates on [0, 1) and [1, 5) accept a third measure row [5, infinity) but not [5, 10). The
    // conversions depend on this: they stop at the infinite end before they would read a rate for
    // the extra row, which does not exist.
    if (measure.n == rates.n + 1 && std::isfinite(measure.xend.back())) {
        err = std::string("Err: ") + size + ": the extra last row must be the open interval.";
        return false;
    }
    return true;
}

// A point measure at the start of each rate row and, for a closed last
// row, possibly at its end.
bool CheckPointMeasure(const MortData& rates, const DurationPoints& points, const char* size,
                       const char* structure, std::string& err) {
    if (points.value.size() != points.n || points.age.size() != points.n) {
        err = size;
        return false;
    }
    // An open last rate row has no finite end at which an extra point could lie, so n + 1 points
    // are accepted only after a closed one. Rates that end at 5 may thus come with points at 0, 1
    // and 5.
    const bool closedLast = rates.n > 0 && std::isfinite(rates.xend.back());
    if (points.n != rates.n && !(points.n == rates.n + 1 && closedLast)) {
        err = size;
        return false;
    }
    for (std::uint32_t i = 0; i < rates.n; ++i) {
        // Each point must sit at the start of its row and the next point at its end. The test of i
        // + 1 keeps the last row from reading past n points.
        if (points.age[i] != rates.x[i] || (i + 1 < points.n && points.age[i + 1] != rates.xend[i])) {
            err = structure;
            return false;
        }
    }
    return true;
}

// Returns true when q is refused, the reverse of the Check functions. A q of exactly 1 passes and
// brings survival to 0. The row number in the message counts from 0.
bool ProbabilityAboveOne(double q, std::uint32_t i, const char* tail, std::string& err) {
    if (q > 1.0) {
        err = "DeathProb[" + std::to_string(i) + "] > 1" + tail;
        return true;
    }
    return false;
}

// The number of finite survival nodes; the open node, if any, is last.
std::size_t FiniteNodes(const std::vector<double>& xend) {
    return !xend.empty() && !std::isfinite(xend.back()) ? xend.size() - 1 : xend.size();
}

// Node ages of the survival forms must match the measure's ages.
bool CheckSurvivalInput(const std::vector<double>& xend, const std::vector<double>& sf, const char* empty,
                        std::string& err) {
    // A lone open interval is refused as empty, because it gives no age above 0 at which survival
    // is known.
    if (xend.empty() || FiniteNodes(xend) == 0) {
        err = empty;
        return false;
    }
    if (sf.size() != xend.size()) {
        err = "Err: The survival fractions and their ages must have the same size.";
        return false;
    }
    return true;
}

// Point 0 belongs to age 0, which has no entry in xend, so point p is matched with xend[p - 1].
// Callers must refuse an empty table first: points.n - 1 is unsigned and age[0] is read. Fewer
// points than nodes are accepted, and the curve then ends at the last point.
bool CheckPointsOnNodes(const std::vector<double>& xend, const DurationPoints& points, const char* start,
                        const char* structure, std::string& err) {
    if (points.age.size() != points.n || points.value.size() != points.n) {
        err = structure;
        return false;
    }
    if (points.age[0] != 0.0) {
        err = start;
        return false;
    }
    // Every point after the first needs its survival node.
    if (points.n - 1 > FiniteNodes(xend)) {
        err = "Err: The duration table has " + std::to_string(points.n) + " points, more than the " +
              std::to_string(FiniteNodes(xend)) + " survival nodes plus one.";
        return false;
    }
    // The count test above keeps p - 1 within the finite part of xend.
    for (std::uint32_t p = 1; p < points.n; ++p) {
        if (points.age[p] != xend[p - 1]) {
            err = structure;
            return false;
        }
    }
    return true;
}

// Comparing the ends is enough because both callers have already checked that the measure is
// contiguous, starts at age 0 and has at least as many rows as there are finite nodes.
bool CheckIntervalsOnNodes(const std::vector<double>& xend, const MortData& measure, const char* structure,
                           std::string& err) {
    const std::size_t k = FiniteNodes(xend);
    for (std::size_t j = 0; j < k; ++j) {
        if (measure.xend[j] != xend[j]) {
            err = structure;
            return false;
        }
    }
    return true;
}

}  // namespace

// Multiplies the shares that survive each row, so sf[i] is the fraction alive at xend[i].
// Probabilities 0.1, 0.5 and 1 give 0.9, 0.45 and 0. openYears is written only when the last row
// is open; otherwise the caller's value stays.
bool SFFromDeathProbs(const MortData& data, double openLifeExp, std::vector<double>& xend,
                      std::vector<double>& sf, double& openYears, std::string& err) {
    if (!CheckMortData(data, err)) return false;
    const bool open = data.n > 0 && !std::isfinite(data.xend.back());
    // k counts the rows with a finite end. It must be at least 1, since sf[k - 1] is read below.
    const std::uint32_t k = open ? data.n - 1 : data.n;
    if (k == 0) {
        err = "No finite end ages";
        return false;
    }
    // A running product over a gap would treat the gap as free of deaths.
    if (data.x[0] != 0.0 || !IsContiguous(data.x, data.xend)) {
        err = "Err: Death probabilities with a gap (a row with Use 0) cannot be chained into survival "
              "fractions.";
        return false;
    }
    xend = data.xend;
    sf.assign(data.n, 0.0);
    double l = 1.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        l *= 1.0 - data.value[i];
        sf[i] = l;
    }
    // sf[k - 1] is the fraction alive when the open row starts, and each of them lives openLifeExp
    // more years on average: 10 years at 0.45 alive give 4.5.
    if (open) openYears = openLifeExp * sf[k - 1];
    return true;
}

// Finds q for each row from its rate m, its length and a, the mean years lived in the row by those
// who die in it. The formula follows from deaths = m L together with L = len * survivors + a *
// deaths.
bool SFFromDRAndSeparationFactors(const MortData& rates, const MortData& sfacts, LifeTableNodes& out,
                                  std::string& err) {
    if (sfacts.n == 0) {
        err = "Err: Empty SeparationFactors data";
        return false;
    }
    if (rates.n == 0) {
        err = "Empty DeathRates data";
        return false;
    }
    if (!CheckRates(rates, err) ||
        !CheckIntervalMeasure(rates, sfacts, "Separation factor age intervals are not contiguous",
                              "drates and sfacts must have same size",
                              "drates and sfacts must have same age structure", err)) {
        return false;
    }
    StartNodes(out);
    // Runs over the measure's rows, which may be one more than the rate rows. The extra row is
    // open and leaves the loop below before rates is indexed.
    for (std::uint32_t i = 0; i < sfacts.n; ++i) {
        const double a = sfacts.value[i];
        const double l = out.sf.back();
        if (!std::isfinite(sfacts.xend[i])) {
            // In the open interval everyone dies, so a is the remaining life expectancy there and
            // a * l the years lived.
            out.openYears = a * l;
            break;
        }
        const double len = rates.xend[i] - rates.x[i];
        const double m = rates.value[i];
        // With len 5, m 0.25 and a 1, q = 1.25 / (0.25 * 4 + 1) = 0.625. From l = 1 this leaves
        // 0.375 alive and 1 * 0.625 + 5 * 0.375 = 2.5 years lived, and 0.25 * 2.5 gives the 0.625
        // deaths back.
        const double q = len * m / (m * (len - a) + 1.0);
        if (ProbabilityAboveOne(q, i, ": Time to change separation factors?", err)) return false;
        const double next = (1.0 - q) * l;
        AddNode(out, rates.xend[i], next, a * (l - next) + len * next);
    }
    return true;
}

// Needs no assumption about when deaths occur: the rate times the years lived is the number of
// deaths, and dividing it by l gives q. The years must therefore be on the scale l(0) = 1.
bool SFFromDRAndYearsLived(const MortData& rates, const MortData& pyears, LifeTableNodes& out, std::string& err) {
    if (pyears.n == 0) {
        err = "Empty YearsLived data";
        return false;
    }
    if (rates.n == 0) {
        err = "Empty DeathRates data";
        return false;
    }
    if (!CheckRates(rates, err) ||
        !CheckIntervalMeasure(rates, pyears, "Person-years-lived age intervals are not contiguous",
                              "drates and pyears must have same size",
                              "drates and pyears must have same age structure", err)) {
        return false;
    }
    StartNodes(out);
    for (std::uint32_t i = 0; i < pyears.n; ++i) {
        const double L = pyears.value[i];
        const double l = out.sf.back();
        if (!std::isfinite(pyears.xend[i])) {
            // The open row's years are taken over unchanged. No node is added, as the row has no
            // finite end.
            out.openYears = L;
            break;
        }
        // With m 0.04, L 5 and l 0.8, q is 0.2 / 0.8 = 0.25 and l falls to 0.6. Once l is 0 the
        // division is avoided: no deaths give q = 0, while deaths among nobody give infinity,
        // which the next line refuses.
        const double q = l > 0.0 ? rates.value[i] * L / l : (rates.value[i] * L > 0.0 ? kInf : 0.0);
        if (ProbabilityAboveOne(q, i, "", err)) return false;
        AddNode(out, rates.xend[i], (1.0 - q) * l, L);
    }
    return true;
}

// Years lived after two neighbouring ages differ by the years lived between them, so after that
// step q is found as in the years-lived form.
bool SFFromDRAndYearsLivedAfter(const MortData& rates, const DurationPoints& tyears, LifeTableNodes& out,
                                std::string& err) {
    if (tyears.n == 0) {
        err = "Empty YearsLivedAfter data";
        return false;
    }
    if (rates.n == 0) {
        err = "Empty DeathRates data";
        return false;
    }
    if (!CheckRates(rates, err) || !CheckPointMeasure(rates, tyears, "drates and tyears must have same size",
                                                      "drates and tyears must have same age structure", err)) {
        return false;
    }
    StartNodes(out);
    const std::vector<double>& T = tyears.value;
    // One node for each pair of neighbouring points. With as many points as rates, the last rate
    // is not used: the last point starts the final interval, and its T becomes openYears.
    for (std::uint32_t i = 0; i + 1 < tyears.n; ++i) {
        const double L = T[i] - T[i + 1];
        const double l = out.sf.back();
        const double q = l > 0.0 ? rates.value[i] * L / l : (rates.value[i] * L > 0.0 ? kInf : 0.0);
        if (ProbabilityAboveOne(q, i, "", err)) return false;
        AddNode(out, tyears.age[i + 1], (1.0 - q) * l, L);
    }
    out.openYears = T.back();
    return true;
}

// Carries T, the years lived after an age, from point to point and gets survival as T / e. Life
// expectancies alone do not give the years lived in a row, so each step solves for the next T
// using the row's death rate.
bool SFFromDRAndLifeExp(const MortData& rates, const DurationPoints& eyears, LifeTableNodes& out,
                        std::string& err) {
    if (eyears.n == 0) {
        err = "Empty YearsLivedAfter data";
        return false;
    }
    if (rates.n == 0) {
        err = "Empty DeathRates data";
        return false;
    }
    if (!CheckRates(rates, err) || !CheckPointMeasure(rates, eyears, "drates and eyears must have same size",
                                                      "drates and eyears must have same age structure", err)) {
        return false;
    }
    const std::vector<double>& e = eyears.value;
    StartNodes(out);
    // T[i+1] (1/e[i+1] - m) = T[i] (1/e[i] - m): deaths m L of the interval
    // equal l[i] - l[i+1] with l = T / e.
    double T = e[0];
    for (std::uint32_t i = 0; i + 1 < eyears.n; ++i) {
        const double m = rates.value[i];
        const double denom = m - 1.0 / e[i + 1];
        // Written as !(e > 0) so that NaN is refused too. The bound on denom is relative to m,
        // because close to zero the quotient below would consist mostly of rounding error.
        if (!(e[i] > 0.0) || !(e[i + 1] > 0.0) || std::abs(denom) <= 1e-9 * std::abs(m)) {
            err = "Err: Death rate " + FormatNumber(m) + " of row " + std::to_string(i) +
                  " equals the reciprocal of the life expectancy at its end (or a life expectancy is not "
                  "positive): the person-years lived after age " + FormatNumber(eyears.age[i + 1]) +
                  " cannot be found.";
            return false;
        }
        // With e 30 at the start, 25 at the end and m 0.02, T goes from 30 to 30 * (0.02 - 1/30) /
        // (0.02 - 1/25) = 20. Survival is 20 / 25 = 0.8 and the row holds 10 years; 0.02 * 10 is
        // the 0.2 who died.
        const double next = T * (m - 1.0 / e[i]) / denom;
        AddNode(out, eyears.age[i + 1], next / e[i + 1], T - next);
        T = next;
    }
    out.openYears = T;
    return true;
}

// Survival is given here, so only the years lived are computed: survivors live the whole interval,
// and those who die in it live the separation factor on average.
bool SFFromSFAndSeparationFactors(const std::vector<double>& xend, const std::vector<double>& sf,
                                  const MortData& sfacts, LifeTableNodes& out, std::string& err) {
    if (sfacts.n == 0) {
        err = "Empty SeparationFactors table";
        return false;
    }
    if (!CheckSurvivalInput(xend, sf, "Empty SurvivalFractions table", err)) return false;
    if (!IsContiguous(sfacts.x, sfacts.xend)) {
        err = "Separation factor age intervals are not contiguous";
        return false;
    }
    const std::size_t k = FiniteNodes(xend);
    if (sfacts.n != k && sfacts.n != k + 1) {
        err = "SF and SFacts must have same size";
        return false;
    }
    // Reading x[0] relies on the refusal of an empty table at the top.
    if (sfacts.x[0] != 0.0) {
        err = "Separation factors must start at age 0";
        return false;
    }
    if (!CheckIntervalsOnNodes(xend, sfacts, "xend and sfacts must have same age structure", err)) return false;
    StartNodes(out);
    // xend holds only end ages, so the start of each interval is carried along from the step
    // before.
    double prevAge = 0.0;
    for (std::size_t j = 0; j < k; ++j) {
        const double l = out.sf.back();
        // From l = 1 to 0.9 over one year with a factor of 0.5, the years are 0.9 * 1 + 0.1 * 0.5
        // = 0.95.
        AddNode(out, xend[j], sf[j], sf[j] * (xend[j] - prevAge) + (l - sf[j]) * sfacts.value[j]);
        prevAge = xend[j];
    }
    // Without an open row, openYears keeps the 0 set by StartNodes.
    if (sfacts.n == k + 1 && !std::isfinite(sfacts.xend.back())) out.openYears = sfacts.value.back() * out.sf.back();
    return true;
}

// Both measures are already in the form the nodes need, so after the checks they are only copied,
// with the years summed up by AddNode.
bool SFFromSFAndYearsLived(const std::vector<double>& xend, const std::vector<double>& sf, const MortData& pyears,
                           LifeTableNodes& out, std::string& err) {
    if (pyears.n == 0) {
        err = "Empty YearsLived table";
        return false;
    }
    if (!CheckSurvivalInput(xend, sf, "Empty SF table", err)) return false;
    if (!IsContiguous(pyears.x, pyears.xend)) {
        err = "Person-years-lived age intervals are not contiguous";
        return false;
    }
    if (pyears.x[0] != 0.0) {
        err = "YearsLived must start at age 0";
        return false;
    }
    const std::size_t k = FiniteNodes(xend);
    if (pyears.n != k && pyears.n != k + 1) {
        err = "SF and Number-of-years lived must have same size";
        return false;
    }
    if (!CheckIntervalsOnNodes(xend, pyears, "xend and sfacts must have same age structure", err)) return false;
    StartNodes(out);
    for (std::size_t j = 0; j < k; ++j) AddNode(out, xend[j], sf[j], pyears.value[j]);
    if (pyears.n == k + 1 && !std::isfinite(pyears.xend.back())) out.openYears = pyears.value.back();
    return true;
}

// The nodes follow the points, not the survival fractions. If the points stop early, later
// fractions are left out and the T of the last point covers everything after it.
bool SFFromSFAndYearsLivedAfter(const std::vector<double>& xend, const std::vector<double>& sf,
                                const DurationPoints& tyears, LifeTableNodes& out, std::string& err) {
    if (tyears.n == 0) {
        err = "Empty YearsLivedAfter table";
        return false;
    }
    if (!CheckSurvivalInput(xend, sf, "Empty SurvivalFractions table", err) ||
        !CheckPointsOnNodes(xend, tyears, "YearsLivedAfter must start at age 0",
                            "xend and tyears must have same age structure", err)) {
        return false;
    }
    StartNodes(out);
    const std::vector<double>& T = tyears.value;
    for (std::uint32_t j = 0; j + 1 < tyears.n; ++j) AddNode(out, xend[j], sf[j], T[j] - T[j + 1]);
    out.openYears = T.back();
    return true;
}

// Uses T = e * l at both ends of an interval; the difference is the years lived between them.
bool SFFromSFAndLifeExp(const std::vector<double>& xend, const std::vector<double>& sf,
                        const DurationPoints& eyears, LifeTableNodes& out, std::string& err) {
    if (eyears.n == 0) {
        err = "Empty LifeExp table";
        return false;
    }
    if (!CheckSurvivalInput(xend, sf, "Empty SurvivalFractions table", err) ||
        !CheckPointsOnNodes(xend, eyears, "LifeExp must start at age 0",
                            "xend and eyears must have same age structure", err)) {
        return false;
    }
    StartNodes(out);
    const std::vector<double>& e = eyears.value;
    for (std::uint32_t j = 0; j + 1 < eyears.n; ++j) {
        const double l = out.sf.back();
        // Life expectancies 30 and 25 with survival 1 and 0.8 give 30 - 20 = 10 years.
        AddNode(out, xend[j], sf[j], e[j] * l - e[j + 1] * sf[j]);
    }
    // The last node in out, not the last entry of sf, belongs to the last point; sf may end with
    // the open interval's entry.
    out.openYears = e.back() * out.sf.back();
    return true;
}
