// Mortality curve objects: the typed form of a generic "MORTALITY" object.
// A curve reads its object once (SetObj), builds a survival curve with the
// method its "BuildMethod" property names, and then answers queries. One
// class per kind of data subtable.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mortality/mort_build_method.h"
#include "mortality/multi_dec.h"
#include "store/age_table.h"
#include "store/object.h"

class Mortality {
public:
    virtual ~Mortality() = default;

    // Reads obj and builds the curve; called once on a new object. False
    // leaves the object unusable. obj must outlive the curve (the store owns
    // it, and the pool drops the curve when the store replaces or deletes it).
    virtual bool SetObj(const Object& obj, std::string& err) = 0;
    virtual bool CauseSurvFrac(const std::string& causes, double x, double& out, std::string& err) const;
    // sf = l(x) (l(0) = 1) and cumYears = person-years lived from 0 to x per
    // birth, from the curve's method (MortBuildMethod::SF).
    bool GetSF(double x, double& sf, double& cumYears, std::string& err) const;
    // GetSF at x0 and then at x1, with the checks shared by both made once
    // (MortBuildMethod::SFPair). Inline: it is on the path of every interval
    // measure.
    bool GetSFPair(double x0, double x1, SurvivalPoint& at0, SurvivalPoint& at1, std::string& err) const {
        return m_CurveMethod != nullptr ? m_CurveMethod->SFPair(x0, x1, at0, at1, err) : CurveNotBuilt(err);
    }
    // Node ages with l and the cumulative years at each.
    virtual bool GetSFCurve(std::vector<double>& ages, std::vector<double>& sf, std::vector<double>& cumYears,
                            std::string& err) const = 0;
    // The "Date" property as a fixed day number.
    virtual double GetDate() const { return m_Date; }
    virtual bool GetParametersTable(PropertyTable& table, std::string& err) const;
    virtual std::string GetPopulation() const { return m_Population; }
    virtual bool SDSurvFrac(const std::string& causes, double x, double& out, std::string& err) const;

protected:
    Mortality() = default;
    Mortality(const Mortality&) = delete;
    Mortality& operator=(const Mortality&) = delete;

    // The first steps of every SetObj: remembers obj, reads "Population" and
    // "Date". Messages end with the object's name.
    bool ReadPopulationAndDate(const Object& obj, std::string& err);
    // Splits the "BuildMethod" property into the method name and its extra
    // info; missingMessage (followed by the name) when absent or empty.
    bool ReadBuildMethod(const Object& obj, const std::string& missingMessage, std::string& methodName,
                         std::vector<PropertyValue>& extraInfo, std::string& err) const;
    // Replaces m_BuildMethod by a new method of that name with the extra
    // info; unknownMessage followed by the name when it is not registered.
    bool CreateBuildMethod(const std::string& methodName, const std::vector<PropertyValue>& extraInfo,
                           const std::string& unknownMessage, std::string& err);
    // The cause-specific part: a "DeathRatios" subtable gets its decrement method.
    bool AttachCauses(const Object& obj, std::string& err);
    // The curve's method, or a message when there is none yet.
    const MortBuildMethod* Method(const char* notBuiltMessage, std::string& err) const;
    // The method that answers the survival queries; null before the build.
    const MortBuildMethod* CurveMethod() const { return m_CurveMethod; }
    // False with the message of a query before the build.
    static bool CurveNotBuilt(std::string& err);

    Object m_Obj;  // a copy: the pool builds from a copy that does not outlive the build
    std::string m_Population;
    double m_Date = 0.0;
    std::unique_ptr<MortBuildMethod> m_BuildMethod;
    std::unique_ptr<MultiDecBuildMethod> m_MultiDec;
    // The method behind the queries, not owned: m_BuildMethod, or one a
    // derived class holds elsewhere. Set with the method, so that a query
    // finds it without a virtual call.
    const MortBuildMethod* m_CurveMethod = nullptr;
};

// Holds the death-rate rows of a curve and the method built from them.
class AsdrMortalityBuilder {
public:
    // Keeps the rows whose weight is positive; their end ages are the node
    // ages and must differ ("Err: Duplicate ages in mortality curve."), as
    // must each row's start and end. At least one row.
    bool SetData(const MortData& data, std::string& err);
    bool SetBuildMethod(const std::string& name, const std::vector<PropertyValue>& extraInfo, std::string& err);
    bool Build(std::string& err);

    // Node ages in the order of the table.
    const std::vector<double>& Xend() const { return m_Xend; }
    const MortBuildMethod* Method() const { return m_BuildMethod.get(); }

private:
    std::vector<double> m_Xend;
    MortData m_Data;  // the kept rows by ascending end age
    std::unique_ptr<MortBuildMethod> m_BuildMethod;
};

// A curve built from a "DeathRates" subtable (columns "Age", "Rate" and an
// optional "Use"): row i covers [Age[i], Age[i+1]) and the last row the open
// interval; rows with Use <= 0 are dropped but still end the row before.
class AsdrMortality final : public Mortality {
public:
    bool SetObj(const Object& obj, std::string& err) override;
    bool GetSFCurve(std::vector<double>& ages, std::vector<double>& sf, std::vector<double>& cumYears,
                    std::string& err) const override;
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

    bool ReadDeathRates(MortData& data, std::string& err) const;

private:
    AsdrMortalityBuilder m_Builder;
};

// A curve built from a "SurvivalFractions" subtable (columns "Age",
// "SurvivalFraction" and an optional "Use"); "OpenLifeExp" >= 0 adds the
// open interval.
class SurvivalMortality final : public Mortality {
public:
    bool SetObj(const Object& obj, std::string& err) override;
    bool GetSFCurve(std::vector<double>& ages, std::vector<double>& sf, std::vector<double>& cumYears,
                    std::string& err) const override;

    bool ReadSurvivalFractions(std::vector<double>& xend, std::vector<double>& sf, double& openYears,
                               std::string& err) const;

private:
    std::vector<double> m_Xend;
    std::vector<double> m_SF;
    double m_OpenYears = 0.0;
};

// The "Age" column, the valueName column (rates or probabilities: numbers, 0
// or more, in the rows kept) and the "Use" column of the tableName subtable
// of a mortality object, checked present and of one size.
bool ReadAgeColumns(const Object& obj, const std::string& tableName, const std::string& valueName, AgeTable& table,
                    std::string& err);
