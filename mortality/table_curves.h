// The curve classes of the "DeathProbabilities", "Parameters" and
// "LifeTable" subtables (the other two are in mortality_curve.h).
#pragma once

#include <string>
#include <vector>

#include "mortality/life_table.h"
#include "mortality/mortality_curve.h"

// A curve built from death probabilities (columns "Age", "Probability" and
// an optional "Use"): row i covers [Age[i], Age[i+1]); the last row is open
// when its probability is 1 and one year long otherwise. "OpenLifeExp" >= 0
// adds the open interval.
class AsdpMortality final : public Mortality {
public:
    bool SetObj(const Object& obj, std::string& err) override;
    bool GetSFCurve(std::vector<double>& ages, std::vector<double>& sf, std::vector<double>& cumYears,
                    std::string& err) const override;

    bool ReadDeathProbabilities(MortData& data, double& openLifeExp, std::string& err) const;

private:
    std::vector<double> m_Xend;
    double m_OpenLifeExp = -1.0;
};

// A curve whose "Parameters" subtable gives the parameter table of the
// method its "BuildMethod" names (a bare name: no extra info).
class ParamMortality final : public Mortality {
public:
    bool SetObj(const Object& obj, std::string& err) override;
    bool GetSFCurve(std::vector<double>& ages, std::vector<double>& sf, std::vector<double>& cumYears,
                    std::string& err) const override;
    // A copy of the object's "Parameters" subtable.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

private:
    PropertyTable m_Parameters;
};

// A curve built from a "LifeTable" subtable through the method's
// BuildFromLifeTable.
class LifeTableMortality final : public Mortality {
public:
    bool SetObj(const Object& obj, std::string& err) override;
    bool GetSFCurve(std::vector<double>& ages, std::vector<double>& sf, std::vector<double>& cumYears,
                    std::string& err) const override;

    bool ReadLifeTable(LifeTable& table, std::string& err) const { return ::ReadLifeTable(m_Obj, table, err); }

private:
    std::vector<double> m_Xend;
};

// The curve of method at the given ages: l and the cumulative years.
bool CurveAtAges(const Mortality& curve, const std::vector<double>& xend, std::vector<double>& ages,
                 std::vector<double>& sf, std::vector<double>& cumYears, std::string& err);
