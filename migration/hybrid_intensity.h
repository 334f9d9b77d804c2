// "HYBRID_INTENSITY": a continuous migration intensity through the survival
// fractions at the ends of consecutive intervals from age 0 (or through the
// intervals' migration rates). Inside interval i, from node X_i to X_{i+1}
// with h = X_{i+1} - X_i and t = x - X_i, the intensity is
//
//   mu(x) = mu_i (1 - t/h) + mu_{i+1} t/h + (M_i/2) t (t - h),
//
// continuous at the nodes, with the curvature M_i chosen so that the interval
// reproduces its data exactly; S(x) = S_i exp(-I_i(x)) with I_i the integral
// of mu from X_i. An open last interval carries a linearly rising intensity
// that reproduces its person-years and meets the last closed interval with a
// continuous slope. Beyond the last node the intensity continues as a line:
// the open interval's, or for a closed curve the tail slope of TailSlope.
//
// It is also the final curve of the methods that fit a schedule: they own one,
// build it from their fitted values and answer SF through it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "migration/migration_build_method.h"

class HybridIntensityMigrationBuildMethod : public MigrationBuildMethod {
public:
    // Needs at least two nodes (age 0 and one finite end); fails with
    // "Zero person-years lived in open interval" for an open interval
    // without person-years.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openPersonYears,
                     std::string& err) override;
    // Builds so that every data interval's migrants equal its rate times its
    // person-years, solving one node value per interval by Newton's method
    // (gaps between the data intervals are allowed, overlaps are not).
    bool BuildFromMR(const MigrationRateData& data, std::string& err) override;
    // First end values from a constant-intensity curve built from the rates.
    bool MRToSF(const MigrationRateData& data, std::vector<double>& xend, std::vector<double>& sf,
                double& openPersonYears, std::string& err) override;
    bool IsBuilt() const override { return !m_X.empty(); }
    std::string NotBuiltMessage() const override { return "HybridIntensityMigrationBuildMethod:: m_X has zero size."; }
    // Columns "X", "SF", "Intensity", "Curvature" and "SSF", one row per node.
    // The open interval is not part of the table: a curve restored from it is
    // closed and extrapolates by the chord rule of TailSlope.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    // The slope of the intensity beyond the last node: the solved slope of an
    // open curve; for a closed one the chord of the last two node values, or
    // when that falls, the first chord to node N-5, N-6, ..., 0 that does not
    // fall; never below 0.
    double TailSlope() const;
    // Number of nodes (0 before a build).
    int NodeCount() const { return static_cast<int>(m_X.size()); }

protected:
    bool DoSF(double x, double& S, double& SSF, std::string& err) const override;

private:
    // Sizes the node vectors to n and zeroes intensities and curvatures, so
    // that a build depends on its input alone.
    void Reset(int n);
    // The cumulative intensity from node i to x (i = N-1: the tail line).
    double IntIntensity(int i, double x) const;
    // S at x in node interval i (or the tail for i = N-1).
    double SurvivalIn(int i, double x) const { return m_SF[i] * std::exp(-IntIntensity(i, x)); }
    // The integral of S from X_i to x by Simpson's rule; above the last node
    // the closed form of OpenPersonYears.
    bool IntSurvFrac(int i, double x, double& out, std::string& err) const;
    // The integral of S from the last node to x (x may be +infinity).
    bool OpenPersonYears(double x, double& out, std::string& err) const;
    // The last node value, the last closed interval's curvature and the open
    // slope from the end value sEnd of the last closed interval and
    // m_OpenRate. With test, a solution whose intensity dips below 0 inside
    // the last closed interval is replaced where possible.
    void SolveOpenIntensity(double sEnd, bool test);
    // The Newton solvers of BuildFromMR on the data interval [a, e] of rate r
    // in node interval i: mu_i, M_i and mu_{i+1} respectively.
    bool SolveLoIntensity(int i, double a, double e, double r, std::string& err);
    bool SolveCurvature(int i, double a, double e, double r, std::string& err);
    bool SolveHiIntensity(int i, double a, double e, double r, std::string& err);
    // The last closed interval before an open one: its end value by a fixed
    // point so that the data interval from a has the rate r.
    bool SolveIntensityCurveFromMR(double r, double a, std::string& err);
    // S and the integrated survival fraction at the node after interval i.
    bool CloseInterval(int i, std::string& err);
    bool CumulatePersonYears(std::string& err);

    bool m_OpenInterval = false;
    double m_OpenRate = 0.0;   // migrations per person-year of the open interval
    double m_OpenSlope = 0.0;  // slope of the open interval's intensity, per year of age
    std::vector<double> m_X;          // node ages, X_0 = 0
    std::vector<double> m_SF;         // S at each node, S_0 = 1
    std::vector<double> m_Intensity;  // mu at each node
    std::vector<double> m_Curvature;  // M_i of interval i; the last entry belongs to no interval
    std::vector<double> m_SSF;        // integral of S from 0 to each node
};
