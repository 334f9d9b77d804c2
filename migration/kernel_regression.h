// The kernel-regression migration methods: single-year migration
// probabilities smoothed by local polynomial regression
// (numeric/kernel_smoother_options.h), from which an owned
// "HYBRID_INTENSITY" curve answers every query.
//
// - "KERNEL_REGRESSION" (LPoly2MigrationBuildMethod) smooths the rows of
//   the data that start at MaxAge or below, each at its start age, and builds
//   the curve from them.
// - "OLD_KERNEL_REGRESSION" (LPolyMigrationBuildMethod) builds the curve from
//   the data (probabilities, grouped probabilities or rates), takes its
//   one-year probabilities at the ages 0 .. MaxAge, smooths those from
//   min(MinAge, 60) on and rebuilds the curve from them.
//
// Extra info, "KEY=value" elements (keys in any case): MAXAGE (90), MINAGE
// (0), DEGREE (1), KERNEL ("GAUSSIAN"), BANDWIDTH ("ROT": a number is a
// fixed bandwidth, a text a selector), and MODELTYPE: 0 smooths the
// probabilities, 1 their logarithms (exponentiated back, so positive; the
// probabilities smoothed must then be positive). A smoothed probability below
// 0 becomes 0; one of 1 or more fails (migration/probability_clamp.h).
//
// The inner curve always gets openLifeExp 0: an open row that reaches it
// (one starting at MaxAge or below) fails there with "Zero person-years lived
// in open interval".
#pragma once

#include <string>
#include <vector>

#include "migration/hybrid_intensity.h"
#include "migration/migration_build_method.h"
#include "numeric/kernel_smoother_options.h"

// What the two methods share: their options, the conversion from survival
// fractions, the build from rates and the smoothing of a built curve.
class KernelMigrationBuildMethod : public MigrationBuildMethod {
public:
    // Rows from age 0 to each finite end (a last end of +infinity is
    // dropped), built by the method's own BuildFromMP.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openPersonYears,
                     std::string& err) override;
    // The inner curve from the rates, then SmoothCurve.
    bool BuildFromMR(const MigrationRateData& data, std::string& err) override;
    bool IsBuilt() const override { return m_Hybrid.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Hybrid.NotBuiltMessage(); }

    // The options of the extra info over the defaults; the first failure
    // ends the reading.
    bool SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err);
    // Rebuilds the inner curve from its own one-year probabilities at
    // 0 .. MaxAge, smoothed from min(MinAge, 60) on. S = 0 at one of those
    // ages fails with "Zero survival fraction". A refused smoothing leaves
    // the curve as it was.
    bool SmoothCurve(std::string& err);

    // MaxAge of the curve smoothing at most: the highest age of a migration
    // curve.
    static constexpr int kMaxSmoothedAge = 1000;

protected:
    // className heads the preprocessing message, name (the registered name)
    // the probability message.
    KernelMigrationBuildMethod(const char* className, const char* name) : m_ClassName(className), m_Name(name) {}

    bool DoSF(double x, double& S, double& SSF, std::string& err) const override;
    // The inner curve built from the data by build, then smoothed; a failed
    // build gives the preprocessing message.
    template <class Build>
    bool BuildThenSmooth(Build&& build, std::string& err);
    // p or ln p, and back; MODELTYPE=1 refuses p <= 0.
    bool Transform(double p, double age, double& y, std::string& err) const;
    double Untransform(double y) const;
    // The smoothed value v of the transformed probability at age, as a
    // probability in [0, 1).
    bool Probability(double v, double age, double& p, std::string& err) const;

    KernelSmootherOptions m_Options;
    int m_ModelType = 0;
    HybridIntensityMigrationBuildMethod m_Hybrid;

private:
    const char* m_ClassName;
    const char* m_Name;
};

// "KERNEL_REGRESSION".
class LPoly2MigrationBuildMethod final : public KernelMigrationBuildMethod {
public:
    LPoly2MigrationBuildMethod();

    // Smooths the rows with x <= MaxAge and use not 0, each at its start age.
    bool BuildFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) override;
    // Fails with "BuildFromGP not yet implemented".
    bool BuildFromGP(const GroupedProbData& data, double openLifeExp, std::string& err) override;
};

// "OLD_KERNEL_REGRESSION".
class LPolyMigrationBuildMethod final : public KernelMigrationBuildMethod {
public:
    LPolyMigrationBuildMethod();

    // The inner curve from the data, then SmoothCurve.
    bool BuildFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) override;
    bool BuildFromGP(const GroupedProbData& data, double openLifeExp, std::string& err) override;
};
