// Fertility curves: the typed form of a "FERTILITY" object, answering the
// rate f(x) (births per woman per year of age) and the cumulative rate F(x)
// through the object's build method.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fertility/fert_build_method.h"
#include "store/object.h"

// The body of every fertility object: "Population" written "ToPop/FromPop"
// (FromPop is the population whose women give the births), "Date" and
// "BuildMethod". A property that holds no value counts as missing.
class Fertility {
public:
    virtual ~Fertility() = default;

    // Reads obj and builds the curve; messages name the object. A failed
    // SetObj leaves the curve unbuilt. The curve keeps a copy of obj.
    bool SetObj(const Object& obj, std::string& err);
    // f = f(x), F = F(x); x may be +infinity (F is then the total). Fails
    // for a NaN age and before a build ("Fertility curve has not been built").
    bool GetFR(double x, double& f, double& F, std::string& err) const;
    // Fails with "GetFRCurve not yet implemented".
    bool GetFRCurve(const std::vector<double>& ages, std::vector<double>& f, std::vector<double>& F,
                    std::string& err) const;
    double GetDate() const { return m_Date; }
    virtual bool GetParametersTable(PropertyTable& table, std::string& err) const = 0;
    std::string GetFromPop() const { return m_FromPop; }
    std::string GetToPop() const { return m_ToPop; }
    // The build method's fertile span; 12 to 55 before a build.
    double GetMinAge() const;
    double GetMaxAge() const;

protected:
    Fertility() = default;
    Fertility(const Fertility&) = delete;
    Fertility& operator=(const Fertility&) = delete;

    // The data step of SetObj, between the date and the build method.
    virtual bool ReadData(std::string& err) = 0;
    // Builds method from the data read by ReadData.
    virtual bool Build(FertBuildMethod& method, std::string& err) = 0;

    Object m_Obj;  // the generic object the curve was last set from
    double m_Date = 0.0;
    std::string m_FromPop;
    std::string m_ToPop;
    std::unique_ptr<FertBuildMethod> m_BuildMethod;
};

// The curve of an object with a "FertilityRates" subtable (columns "Age",
// "Rate" and an optional "Use").
class AsfrFertility final : public Fertility {
public:
    // The build method's table; "Fertility curve has not been built yet"
    // before a build.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

    // The rows of the "FertilityRates" subtable of obj with Use > 0, in table
    // order. Each row ends where the next row of the table starts, dropped
    // rows included, and the last is open. Ages must ascend strictly over
    // every row. data is written only on success.
    static bool ReadFertilityRates(const Object& obj, FertData& data, std::string& err);

private:
    bool ReadData(std::string& err) override;
    bool Build(FertBuildMethod& method, std::string& err) override;

    FertData m_Data;
};

// The curve of an object with a "Parameters" subtable, handed to the build
// method's SetParametersTable.
class ParamFertility final : public Fertility {
public:
    // A copy of the object's "Parameters" subtable (not the build method's
    // table); "Fertility object " + name + " does not have a parameters table"
    // without one.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

private:
    bool ReadData(std::string& err) override;
    bool Build(FertBuildMethod& method, std::string& err) override;

    PropertyTable m_Parameters;
};

// Splits a "ToPop/FromPop" text at its one '/'; otherwise "Population string
// must be in format ToPop/FromPop". Outputs are written only on success.
bool ParseFertPopulation(const std::string& text, std::string& fromPop, std::string& toPop, std::string& err);
