// "QUADRATIC_SPLINE" (QuadraticSplineFertBuildMethod): the rate is R s(x),
// R the peak rate and s a quadratic spline with five knots q0 .. q4,
// s(x) = sum c_k (max(x - q_k, 0))^2 on (Alpha, EndAge) and 0 elsewhere. Its
// shape is fixed by three ages: Alpha, where fertility starts, P, the age of
// the peak (s(P) = 1, s'(P) = 0), and H, the age above the peak where the
// rate is half the peak (s(H) = 0.5); s and s' are 0 at EndAge. F is the
// integral of f from Alpha, R sum c_k (max(z - q_k, 0))^3 / 3 with
// z = min(x, EndAge); F(+infinity) = F(EndAge). The fertile span stays 12
// to 55.
#pragma once

#include <string>
#include <vector>

#include "fertility/fert_build_method.h"

class QuadraticSplineFertBuildMethod final : public FertBuildMethod {
public:
    // Fits R, Alpha, P and H to the mean rates of the rows by least squares
    // ("No positive fertility rates" when no rate is above 0), as Alpha =
    // 15 a^2, P = Alpha + 10 b^2, H = P + 15 c^2, R = (largest rate) d^2 from
    // a = b = c = d = 1 (Alpha 15, P 25, H 40), at tolerance 1e-9. Where the
    // shape has no solution the objective is the staged fit's large value.
    bool BuildFromFR(const FertData& data, std::string& err) override;
    bool IsBuilt() const override { return m_Built; }
    std::string NotBuiltMessage() const override { return "Curve not built yet"; }
    // "R", "Alpha", "P", "H".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // The four values ("Missing parameter: R" ...), then the shape, whose
    // failure is the table's.
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    // The knots, EndAge and coefficients of the shape of Alpha, P and H:
    // q0 = Alpha, q1 = (1 - w) Alpha + w P with w = min(0.25 + 0.025 (P -
    // Alpha), 0.75), q2 = P, q3 = (P + H) / 2, q4 = (H + EndAge) / 2, EndAge =
    // H + (H - P) / 3 where that exceeds 50, else min(H + 3 (H - P), 50). The
    // coefficients solve the five conditions by SolveSvd (threshold 1e-12)
    // when P - Alpha < 0.1, else by Solve; the solver's message on failure.
    static bool Shape(double Alpha, double P, double H, double& endAge, std::vector<double>& knots,
                      std::vector<double>& coefs, std::string& err);
    static double Rate(double R, double Alpha, double endAge, const std::vector<double>& knots,
                       const std::vector<double>& coefs, double x);
    static double Cumulative(double R, double Alpha, double endAge, const std::vector<double>& knots,
                             const std::vector<double>& coefs, double x);

protected:
    // "Non-finite fertility rate" where f or F is not a number.
    bool DoGetFR(double x, double& f, double& F, std::string& err) const override;

private:
    // The parameters and their shape, set together.
    bool SetParameters(double R, double Alpha, double P, double H, std::string& err);

    bool m_Built = false;
    double m_R = 0.0;
    double m_Alpha = 0.0;
    double m_P = 0.0;
    double m_H = 0.0;
    double m_EndAge = 0.0;
    std::vector<double> m_Knots;
    std::vector<double> m_Coefs;
    double m_MaxRate = 0.0;  // the largest rate of the last fit, scale of R
};
