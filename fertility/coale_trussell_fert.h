// "COALE_TRUSSELL" (CoaleTrussellFertBuildMethod): marital fertility after
// Coale and Trussell times the Coale-McNeil proportion ever married,
//   f(x) = FL G(x) n(x) exp(-M v(x)) for x >= A0, 0 below,
// FL the level, A0 the age at which first marriages begin, K the pace of
// marriage and M the degree of fertility control. n is NaturalFertility, v
// the fertility-control schedule (a natural cubic spline through its 38
// values at 12.5 .. 49.5, straight beyond them, never below 0), and
//   G(x) = c (gamma(alpha, u0) - gamma(alpha, u)), u = exp(0.2881 (6.06 - (x - A0) / K)),
// alpha = 0.174 / 0.2881, c = 0.19465 / 0.2881, u0 = exp(0.2881 * 6.06), gamma
// the lower incomplete gamma function (not divided by Gamma(alpha)), rising
// from 0 at A0 to about 0.99903.
//
// The fitted (or given) model is tabulated by single years from floor(A0) to
// [55, 56) into a HybridFertBuildMethod, which answers every query; the
// fertile span is that curve's.
#pragma once

#include <string>
#include <vector>

#include "fertility/hybrid_fert.h"

// The natural-fertility schedule n(x): a natural cubic spline through 38
// values at 12.5 .. 49.5 (0.175 .. 0.003), 0 for x <= 0, below 12.5 the
// power n(12.5) (x / 12.5)^L and above 49.5 n(49.5) exp(-R (x - 49.5)), L and
// R chosen so that value and slope are continuous at both ends. Built once.
double NaturalFertility(double x);

// The Coale-McNeil proportion ever married at x.
double CoaleMcNeil(double x, double A0, double K);

class CoaleTrussellFertBuildMethod final : public FertBuildMethod {
public:
    // The error of one age, predicted against observed; 0 when both are 0.
    enum class ErrType { kAbs, kRel, kPoisson, kGaussian };

    CoaleTrussellFertBuildMethod();

    // The data smoothed by a hybrid curve ("CoaleTrusselFertBuildMethod:
    // preprocessing failed." when it cannot be built) are read at the 38
    // schedule ages; the model is fitted to them from A0 = 15 (or half a
    // year below the first age with a positive rate, where that is lower, so
    // that every error type starts finite), K = 2, M = 2 and the FL that matches the
    // integral over 12.5 .. 49.5, with A0 = 1.5 y0^2, M = 0.1 y1^2,
    // K = 0.1 y2^2, FL = 0.2 y3^2; then the final curve
    // ("CoaleTrusselFertBuildMethod: postprocessing failed." when no year has
    // births). Extra info "ERRTYPE=" ABS (default), REL, POISSON or GAUSSIAN,
    // "TOL=" (0.0001).
    bool BuildFromFR(const FertData& data, std::string& err) override;
    // The final curve answers; before a build it gives its own message.
    bool IsBuilt() const override { return m_Final.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Final.NotBuiltMessage(); }
    // "FL", "A0", "K", "M".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // The four values ("No FL property in parameter table" ...), then
    // BuildFromParameters.
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    // The extra info, then the final curve of these parameters, unchecked.
    bool BuildFromParameters(double FL, double A0, double K, double M, std::string& err);

    double Value(double x, double FL, double A0, double K, double M) const;
    double Error(double predicted, double observed) const;
    // The integral of f over [max(a, A0), max(b, A0)] by Simpson's rule to
    // 1e-6 relative; the integrator's message on failure.
    bool Integrate(double a, double b, double FL, double A0, double K, double M, double& result,
                   std::string& err) const;
    // v(x).
    double Control(double x) const;

protected:
    bool DoGetFR(double x, double& f, double& F, std::string& err) const override;

private:
    bool SetExtraInfo(std::string& err);
    // "Unknown ErrType: " + the value upper-cased.
    bool SetErrType(const std::string& value, std::string& err);
    bool SetTolerance(const std::string& value, std::string& err);
    bool Fit(const std::vector<double>& rates, double& FL, double& A0, double& K, double& M, std::string& err) const;
    // The single years of the model from floor(A0) (not below 0) to
    // [55, 56) with births into m_Final.
    bool BuildFinal(double FL, double A0, double K, double M, std::string& err);

    std::vector<double> m_X;   // the schedule ages 12.5 .. 49.5
    std::vector<double> m_V;   // v at them
    std::vector<double> m_V2;  // the second derivatives of v's natural spline
    double m_FL = 0.0;
    double m_A0 = 0.0;
    double m_K = 0.0;
    double m_M = 0.0;
    ErrType m_ErrType = ErrType::kAbs;
    double m_Tol = 0.0001;
    HybridFertBuildMethod m_Final;
};
