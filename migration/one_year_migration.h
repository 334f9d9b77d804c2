// Migration over several years when people who leave may come back, and the
// derivation of a one-year migration curve from multi-year observations.
//
// The away recursion, for the years k = 0 .. ceil(n) - 1 from age x, with q_k
// the one-year probability of leaving and r_k of returning at age x + k:
//   o := (1 - s) r_k + (1 - q_k) o    (at home again after leaving)
//   s := (1 - s) r_k + s (1 - q_k)    (at home)
// from s = 1, o = 0. The probability of being away at x + n is 1 - s; the
// probability of having left at least once is 1 - s + o.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "migration/migration_build_method.h"
#include "store/property_value.h"

// A one-year probability at an age; false with the message on failure.
using YearlyProb = std::function<bool(double age, double& prob, std::string& err)>;

// Runs the away recursion over ceil(n) years (none for n <= 0), asking
// leave and then back at each age.
bool AwayRecursion(double x, double n, const YearlyProb& leave, const YearlyProb& back, double& s, double& o,
                   std::string& err);

// The longest age interval the recursions accept, in years.
constexpr double kMaxMigrationInterval = 1000.0;

// The probability that a person at home at age x is away at x + n, from the
// one-year probabilities of the one-year object and the return
// probabilities of the return object (MigrationProb over one year). 0 for
// n <= 0 without a query; x and n must be finite and n at most 1000.
bool MultiYearMigrationProb(const std::string& oneYearHandle, const std::string& returnHandle, double x, double n,
                            double& result, std::string& err);

// Derives a one-year curve from a multi-year object and a return object:
// builds the multi-year object's own method from its probabilities M_i,
// then MAXITS times (5 by default) moves each row's probability to
// o + M_i + RELAXFAC (M_i - (1 - s)) (RELAXFAC 1 by default), with the
// recursion run on the current curve, and rebuilds. Extra info:
// "MAXITS=n" (0 or more, truncated) and "RELAXFAC=f" (0 or more).
// The sweep count is fixed (no convergence test), but a correction that runs
// away is not an answer: the derivation fails, naming RELAXFAC, when a sweep
// widens the largest gap between observed and predicted multi-year
// probabilities, or asks for a probability outside [0, 1).
class OneYearMigration {
public:
    OneYearMigration() = default;

    bool SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err);
    bool Derive(const std::string& multiYearHandle, const std::string& returnHandle, std::string& err);
    // 1 - S(x + n) / S(x) of the derived curve.
    bool OneYearProb(double x, double n, double& result, std::string& err) const;

    bool ParseExtraInfo(std::string& err);
    // A new, unbuilt curve of the multi-year object's build method.
    bool CreateCurve(const std::string& multiYearHandle, std::string& err);

    int MaxIts() const { return m_MaxIts; }
    double RelaxFac() const { return m_RelaxFac; }

private:
    // The largest |M_i - (1 - s_i)| over the closed rows, the gap between the
    // observed and the current curve's predicted probability of being away;
    // with corrected, also each row's corrected probability.
    bool Gap(const MigrationProbData& data, const std::vector<double>& observed, const std::string& returnHandle,
             double& gap, std::vector<double>* corrected, std::string& err) const;
    // One correction sweep over the rows of data, against the observed M;
    // gap is the current curve's, before the correction.
    bool Sweep(MigrationProbData& data, const std::vector<double>& observed, const std::string& returnHandle,
               double& gap, std::string& err) const;

    int m_MaxIts = 5;
    double m_RelaxFac = 1.0;
    std::vector<PropertyValue> m_ExtraInfo;
    std::unique_ptr<MigrationBuildMethod> m_Curve;
};
