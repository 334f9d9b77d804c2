// Fertility curves smoothed from the observed rates: each method replaces the
// rate of every row it keeps by a smoothed value at the row's start age and
// builds a hybrid curve (HYBRID_FERT) from them, which answers every query.
// The smoothers work on the raw rates (no transform, no weights); a smoothed
// rate below 0 is taken as 0, one that is not a number fails the build with
// "Smoothed fertility rate is not a number at age " + the row's start age.
// The fertile span stays 12 to 55 whatever the data; a refused build leaves
// the curve of the last good one.
//
// - "KERNEL_REGRESSION" (LPolyFertBuildMethod): local polynomial regression,
//   keys MAXAGE (90), MINAGE (0, kept only), DEGREE (3), KERNEL ("GAUSSIAN")
//   and BANDWIDTH ("ROT"; a number is a fixed bandwidth), on the rows
//   starting at most at MaxAge.
// - "SVM" (SVMFertBuildMethod): epsilon-support-vector regression with the
//   kernel exp(-(u - v)^2 / SIGMA), keys MAXAGE (90), MINAGE (0, kept only),
//   SIGMA (40), EPSILON (0.0001), C (1.8), SCALEX and SCALEY (off: a number,
//   non-zero standardises the ages or the rates), on the rows starting at
//   most at MaxAge. Without libsvm the build fails with the model's message.
// - "SMOOTHED_ASFR" (PSplineFertBuildMethod): a P-spline, keys KNOTS
//   ("|"-separated breakpoints), DEGREE (3), ORDER (of the differences, 3),
//   PENALTY (a negative one, the default -1, is chosen by the smoother's
//   criterion) and KNOTSPACING (2: breakpoints from the first to the last
//   start age, spaced the whole part of their distance over the spacing).
//
// Extra info of each is KEY=value texts, read at the start of every build;
// the first bad element ends the build, the elements before it take effect.
#pragma once

#include <string>
#include <vector>

#include "fertility/fert_build_method.h"
#include "fertility/hybrid_fert.h"
#include "numeric/kernel_smoother_options.h"

// What the methods ending in a hybrid curve of their own rows share: the
// curve answers, and the fertile span stays the default.
class HybridEndedFertBuildMethod : public FertBuildMethod {
public:
    bool IsBuilt() const override { return m_Hybrid.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Hybrid.NotBuiltMessage(); }

protected:
    bool DoGetFR(double x, double& f, double& F, std::string& err) const override;
    // Builds a new hybrid curve from rows and keeps it on success only.
    bool BuildHybrid(const FertData& rows, std::string& err);

private:
    HybridFertBuildMethod m_Hybrid;
};

// The smoothing methods: the rows they keep, and the curve of the smoothed
// values.
class SmoothedFertBuildMethod : public HybridEndedFertBuildMethod {
protected:
    // The rows of data, in their order, with use != 0 and a start age of at
    // most maxAge, all fields copied as read. Data whose prepared rows
    // CheckFertData refuses fail with its message.
    static bool KeptRows(const FertData& data, double maxAge, FertData& kept, std::string& err);
    // kept with its rates replaced by smoothed (one per row), each taken as
    // 0 when below 0, into the hybrid curve.
    bool BuildSmoothed(FertData kept, const std::vector<double>& smoothed, std::string& err);
};

class LPolyFertBuildMethod final : public SmoothedFertBuildMethod {
public:
    bool BuildFromFR(const FertData& data, std::string& err) override;
    bool SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err);
    const KernelSmootherOptions& Options() const { return m_Options; }

private:
    KernelSmootherOptions m_Options;
};

class SVMFertBuildMethod final : public SmoothedFertBuildMethod {
public:
    bool BuildFromFR(const FertData& data, std::string& err) override;
    // SIGMA <= 0 fails with "SVM sigma not positive: " + value.
    bool SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err);

    double Sigma() const { return m_Sigma; }
    double Epsilon() const { return m_Epsilon; }
    double C() const { return m_C; }
    bool ScaleX() const { return m_ScaleX; }
    bool ScaleY() const { return m_ScaleY; }
    int FitMaxAge() const { return m_FitMaxAge; }

private:
    int m_FitMinAge = 0;
    int m_FitMaxAge = 90;
    double m_Sigma = 40.0;
    double m_Epsilon = 0.0001;
    double m_C = 1.8;
    bool m_ScaleX = false;
    bool m_ScaleY = false;
};

class PSplineFertBuildMethod final : public SmoothedFertBuildMethod {
public:
    // Data whose start ages span less than one knot spacing fail with
    // "SMOOTHED_ASFR: start ages span less than one knot spacing"; no row
    // with "Empty fert rate curve".
    bool BuildFromFR(const FertData& data, std::string& err) override;
    bool SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err);

    // The breakpoints of a build on start ages from a to b.
    bool Breakpoints(double a, double b, std::vector<double>& breakpoints, std::string& err) const;
    int Degree() const { return m_Degree; }
    int Order() const { return m_Order; }
    double Penalty() const { return m_Penalty; }

    // A basis of at most this many functions, of degree at most 20.
    static constexpr int kMaxBasis = 200;
    static constexpr int kMaxDegree = 20;

private:
    bool m_KnotsGiven = false;
    std::vector<double> m_Knots;
    int m_Degree = 3;
    int m_Order = 3;
    double m_Penalty = -1.0;
    double m_KnotSpacing = 2.0;
};
