// "HERMITE_FORCE" and "HERMITE_SF": build methods that honour, besides the
// survival fractions, the person-years lived in every age interval, taken
// from a duration measure (separation factors, person-years per interval,
// person-years after each age, or life expectancies).
//
// - HERMITE_FORCE: in each interval the force is a straight line whose mean
//   gives the drop in survival and whose slope gives the person-years;
//   beyond the last node a constant force.
// - HERMITE_SF: the cumulative person-years Y(x) are a cubic Hermite spline
//   through the nodes with slopes l, so that l(x) = Y'(x); beyond the last
//   node the Gompertz tail (capped for open use) or a constant force.
//
// The duration measure comes from the "RESULTS" object named by the first
// extra-info element (a quoted handle), or, for a life table built without
// extra info, from the table itself.
#pragma once

#include <string>
#include <vector>

#include "mortality/gompertz_tail.h"
#include "mortality/life_table.h"
#include "mortality/mort_build_method.h"
#include "numeric/hermite_spline.h"

// The linear-force interval of HERMITE_FORCE from x0 to x1 with l = S0, S1
// at its ends and Y1 - Y0 person-years in it: the integrated force
// H(u) = L u + s b^2 u (u - 1), u = (x - x0) / (x1 - x0).
struct HermiteInterval {
    double L = 0.0;
    int s = 0;
    double b = 0.0;
};
bool ESolver(double x0, double x1, double S0, double S1, double Y0, double Y1, HermiteInterval& out,
             std::string& err);

// Shared by both methods: the duration handle and the node builds.
class HermiteMortBuildMethodBase : public MortBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool BuildFromLifeTable(const LifeTable& table, std::string& err) override;

protected:
    bool DoBuildFromDR(const MortData& data, std::string& err) override;
    // The curve through nodes (first age 0, l = 1, years 0) and openYears.
    virtual bool BuildFromNodes(const LifeTableNodes& nodes, std::string& err) = 0;

private:
    bool ReadHandle(std::string& err);
    std::string m_DurationHandle;
};

class HermiteForceMortBuildMethod : public HermiteMortBuildMethodBase {
public:
    bool IsBuilt() const override { return !m_X.empty(); }
    std::string NotBuiltMessage() const override { return "x < m_X[0]"; }

protected:
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;
    bool BuildFromNodes(const LifeTableNodes& nodes, std::string& err) override;

private:
    std::vector<double> m_X, m_SF, m_SSF;
    std::vector<HermiteInterval> m_Intervals;
    double m_TailForce = 0.0;
};

class HermiteSurvFracMortBuildMethod : public HermiteMortBuildMethodBase {
public:
    bool IsBuilt() const override { return m_Built; }
    std::string NotBuiltMessage() const override { return "Empty grid"; }

protected:
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;
    bool BuildFromNodes(const LifeTableNodes& nodes, std::string& err) override;

private:
    HermiteSpline m_Spline;
    bool m_UseGompertz = true;  // cleared for good once the tail check fails
    bool m_GompertzOn = false;  // this build's tail
    Gompertz m_Gompertz;
    double m_LastX = 0.0, m_LastSF = 1.0, m_LastY = 0.0;
    double m_TailForce = 0.0;
    bool m_Built = false;
};
