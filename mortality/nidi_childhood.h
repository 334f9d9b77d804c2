// The childhood component of the Nidi law, used on its own as the curve of
// the first ages: a force falling hyperbolically from birth,
// mu(x) = a / (c + x), with l(x) = (c / (c + x))^a from l(0) = 1, fitted
// exactly to the survival fractions at the first two data ages.
#pragma once

#include <string>
#include <vector>

class NidiChildhood {
public:
    // The first two points must show a falling mean force: the ratio
    // r = ln s[0] / ln s[1] finite, at most 1, and above x[0] / x[1].
    bool CheckData(const std::vector<double>& x, const std::vector<double>& s, std::string& err) const;
    // Fits a and c to (x[0], s[0]) and (x[1], s[1]).
    bool Fit(const std::vector<double>& x, const std::vector<double>& s, std::string& err);

    bool Force(double x, double& mu, std::string& err) const;
    bool SurvFrac(double x, double& sf, std::string& err) const;
    bool SurvFracDeriv(double x, double& dsf, std::string& err) const;
    // Person-years lived from a1 to b1 (b1 may be +infinity).
    bool IntSurvFrac(double a1, double b1, double& years, std::string& err) const;

    double A() const { return m_A; }
    double C() const { return m_C; }

private:
    double m_A = 0.0;  // level: the force at birth is a / c
    double m_C = 1.0;  // age scale in years, > 0 after a fit
};
