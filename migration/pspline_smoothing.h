// "SMOOTHED_ASMP", "BSPLINE_ASMP", "OLD_SMOOTHED_ASMP" and "OLD_BSPLINE_ASMP":
// migration probabilities graduated by the penalised B-spline smoother of
// numeric/pspline.h, as they are (MODELTYPE=LINEAR, the default) or as their
// logarithms (LOG), and handed to an owned "HYBRID_INTENSITY" curve that
// answers every query. Every smoothed value passes ClampMigrationProb
// (probability_clamp.h): below 0 it becomes 0, 1 or more fails.
//
// - SMOOTHED_ASMP smooths the given rows directly: the rows [x, e) with
//   MinAge <= x and e <= MaxAge are fitted at their start ages, and every row
//   whose start lies in [MinAge, MaxAge] and within the knots takes the
//   spline's value at its start; the other rows keep their probabilities.
// - OLD_SMOOTHED_ASMP builds the hybrid curve from the data first and
//   smooths the one-year probabilities q(a) read off it at a = 0 .. MaxAge,
//   replacing those from min(MinAge, 60) on that lie within the knots. Built
//   from rates, both forms smooth that way.
// - BSPLINE_ASMP and OLD_BSPLINE_ASMP are the same with PENALTY 0, an
//   unpenalised least-squares B-spline fit.
// Under LOG a probability of 0 or below has no logarithm: it stays out of
// the fit and is kept.
//
// Extra info: the keys of spline_settings.h without INFOTYPE and MAXITS, and
// MODELTYPE (LINEAR or LOG). Defaults: ages 0 .. 90, uniform knots every 2
// years (trunc((MaxAge - MinAge) / spacing) intervals), degree 2, order 1,
// PENALTY -1: chosen by the smoother's BIC (0 for the B-spline forms). The
// settings persist from build to build.
#pragma once

#include <string>
#include <vector>

#include "migration/hybrid_intensity.h"
#include "migration/migration_build_method.h"
#include "migration/spline_settings.h"

class PSpline;

// What the four methods share: all but the direct BuildFromMP.
class PSplineSmoothingBase : public MigrationBuildMethod {
public:
    // The consecutive intervals from 0 to each end as probabilities (a last
    // end of +infinity dropped), built by the virtual BuildFromMP.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openPersonYears,
                     std::string& err) override;
    // The hybrid curve of the rates, then the smoothing of its one-year
    // probabilities; the curve's failure gives "<class>: preprocessing failed.".
    bool BuildFromMR(const MigrationRateData& data, std::string& err) override;
    // "BuildFromGP not yet implemented for this buildmethod".
    bool BuildFromGP(const GroupedProbData& data, double openLifeExp, std::string& err) override;
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Curve.NotBuiltMessage(); }

    // ln x under LOG, x otherwise; and its inverse, exp x under LOG.
    double Transform(double x) const;
    double InverseTransform(double x) const;
    // MINAGE and MAXAGE from a number.
    bool SetMinAge(double value, std::string& err) { return SetSplineMinAge(m_Settings, value, err); }
    bool SetMaxAge(double value, std::string& err) { return SetSplineMaxAge(m_Settings, value, err); }

    const SplineSettings& Settings() const { return m_Settings; }
    int ModelType() const { return m_ModelType; }  // 0 LINEAR, 1 LOG
    // The breakpoints of the last smoothing that got as far as its basis.
    const std::vector<double>& Breakpoints() const { return m_Breakpoints; }

protected:
    // name is the registered name, className the class in the preprocessing
    // message, penalty the default PENALTY.
    PSplineSmoothingBase(std::string name, std::string className, double penalty);

    bool DoSF(double x, double& S, double& SSF, std::string& err) const override;

    // The direct smoothing of the rows of data.
    bool SmoothRows(const MigrationProbData& data, std::string& err);
    // The smoothing of the one-year probabilities of a preliminary curve.
    bool SmoothCurve(const HybridIntensityMigrationBuildMethod& preliminary, std::string& err);
    std::string PreprocessingFailure() const { return m_ClassName + ": preprocessing failed."; }

private:
    bool ParseExtraInfo(std::string& err);
    // The smoother on the KNOTS list, or on count uniform intervals of [from,
    // MaxAge] with count = trunc((MaxAge - MinAge) / spacing), fitted to the
    // points with the penalty or, for a negative one, the automatic choice.
    bool Fit(double from, const std::vector<double>& x, const std::vector<double>& y, PSpline& spline,
             std::string& err);
    // Whether the smoothed value replaces the probability p of the row at
    // age x: from from to MaxAge, within the knots, and p > 0 under LOG.
    bool Replaces(double from, double x, double p) const;
    // T^-1 of the spline at x, clamped.
    bool Smoothed(const PSpline& spline, double x, double& p, std::string& err) const;
    // The final curve from the rows, replacing m_Curve on success.
    bool BuildFinal(const MigrationProbData& rows, std::string& err);

    std::string m_Name;
    std::string m_ClassName;
    SplineSettings m_Settings;
    int m_ModelType = 0;
    std::vector<double> m_Breakpoints;
    HybridIntensityMigrationBuildMethod m_Curve;
};

// "SMOOTHED_ASMP".
class PSpline2MigrationBuildMethod : public PSplineSmoothingBase {
public:
    PSpline2MigrationBuildMethod();
    // Smooths the rows of the data (checked first); openLifeExp is not read.
    bool BuildFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) override;

protected:
    PSpline2MigrationBuildMethod(std::string name, double penalty);
};

// "BSPLINE_ASMP".
class BSpline2MigrationBuildMethod : public PSpline2MigrationBuildMethod {
public:
    BSpline2MigrationBuildMethod();
};

// "OLD_SMOOTHED_ASMP".
class PSplineMigrationBuildMethod : public PSplineSmoothingBase {
public:
    PSplineMigrationBuildMethod();
    // The hybrid curve of the data first (open-interval value 0; its failure:
    // "PSplineMigrationBuildMethod: preprocessing failed."), then the
    // smoothing of its one-year probabilities.
    bool BuildFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) override;

protected:
    PSplineMigrationBuildMethod(std::string name, double penalty);
};

// "OLD_BSPLINE_ASMP".
class BSplineMigrationBuildMethod : public PSplineMigrationBuildMethod {
public:
    BSplineMigrationBuildMethod();
};
