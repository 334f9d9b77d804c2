// The Gompertz old-age tail that build methods attach beyond the last ages
// of their data: force mu(x) = B e^(c (x - x0)), fitted exactly to the last
// three survival fractions, or to the last two finite survival fractions and
// the person-years lived in the open interval. Closed forms for l(x), its
// derivative and the person-years between two ages.
#pragma once

#include <limits>
#include <string>
#include <vector>

class Gompertz {
public:
    // With the cap on, a fitted force that falls with age (c < 0) is held at
    // its value at the last data age beyond that age, so the tail has a finite
    // life expectancy. The methods that use the tail for open use turn it on.
    void SetOpenCap(bool flag) { m_OpenCap = flag; }

    // At least three ages, and the last three survival fractions (the two
    // before an infinite last age) falling strictly.
    bool CheckTail(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err) const;
    // Fits the tail to the end of the data (ascending xend, the last possibly
    // +infinity; openYears = person-years beyond the last finite age, used
    // only when the last age is infinite). False leaves the tail unusable.
    bool Fit(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err, double openYears);

    // l(x) in the units of the data; never fails.
    bool SurvFrac(double x, double& sf, std::string& err) const;
    // dl/dx = -mu(x) l(x).
    bool SurvFracDeriv(double x, double& dsf, std::string& err) const;
    // Person-years lived from a to b (b may be +infinity).
    bool IntSurvFrac(double a, double b, double& years, std::string& err) const;

    double X0() const { return m_X0; }
    double S0() const { return m_S0; }
    double B() const { return m_B; }
    double C() const { return m_C; }

private:
    double Force(double x) const;
    bool Capped(double x) const { return m_OpenCap && m_C < 0.0 && x > m_CapAge; }
    // The person-years from a to b of the uncapped law.
    double LawYears(double a, double b) const;

    double m_X0 = 0.0;
    double m_S0 = 1.0;
    double m_G = 0.0;  // e^(B/c); +infinity for c = 0
    double m_L = 1.0;  // e^c
    double m_B = 0.6;
    double m_C = 0.0;
    bool m_OpenCap = false;
    double m_CapAge = std::numeric_limits<double>::infinity();
    double m_CapSF = 0.0;
    double m_CapForce = std::numeric_limits<double>::infinity();
};

// The law through (x[i], s[i]), i = 0..2, ascending ages: G = e^(B/c),
// L = e^c, the force B at x0 = x[2] and S0 = s[2]. Equal fractions give a
// zero force; fractions falling at one constant force give c = 0.
bool SolveParam(const double x[3], const double s[3], double& G, double& L, double& B, double& c, double& x0,
                double& S0, std::string& err);
// The law through (x[0], s[0]), (x[1], s[1]) with openYears person-years
// lived beyond x[1]; an open death rate not above the mean force of the last
// interval gives a constant force.
bool SolveOpenParam(const double x[2], const double s[2], double openYears, double& G, double& L, double& B,
                    double& c, double& x0, double& S0, std::string& err);
