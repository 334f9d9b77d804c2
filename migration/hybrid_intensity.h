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
// The curve is the hybrid curve of numeric/hybrid_curve.h.
//
// It is also the final curve of the methods that fit a schedule: they own one,
// build it from their fitted values and answer SF through it.
#pragma once

#include <string>
#include <vector>

#include "migration/migration_build_method.h"
#include "numeric/hybrid_curve.h"

class HybridIntensityMigrationBuildMethod;

// The preliminary curve of a method that goes on to smooth what the curve
// makes of its data: built from probabilities (open-interval value 0) or
// rates; a failure gives the method's own text failure in place of the
// curve's message.
bool PreliminaryFromMP(const MigrationProbData& data, const std::string& failure,
                       HybridIntensityMigrationBuildMethod& curve, std::string& err);
bool PreliminaryFromMR(const MigrationRateData& data, const std::string& failure,
                       HybridIntensityMigrationBuildMethod& curve, std::string& err);

class HybridIntensityMigrationBuildMethod : public MigrationBuildMethod {
public:
    HybridIntensityMigrationBuildMethod();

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
    bool IsBuilt() const override { return m_Curve.NodeCount() != 0; }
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
    int NodeCount() const { return m_Curve.NodeCount(); }

protected:
    bool DoSF(double x, double& S, double& SSF, std::string& err) const override;

private:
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

    // The curve, with the migration family's test of an open tail (the
    // intensity at the turning point of the last closed interval) and its
    // messages.
    HybridCurve m_Curve;
};
