// Migration curve objects: the typed form of a generic "MIGRATION" object. A
// curve reads its object once (SetObj), builds the survival fraction S(x),
// the probability of not having migrated between age 0 and x, with the method
// its "BuildMethod" property names, and then answers queries. One class per
// kind of data subtable (or parameter table).
//
// The body of every migration object: "Population" written "ToPop/FromPop"
// (or the population alone when a "MigrationRatios" subtable names the
// destinations), "Date" and "BuildMethod"; "OpenLifeExp" and "PCurveHandle"
// where the data need them. A property that holds no value counts as missing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "migration/migration_build_method.h"
#include "migration/multi_trans.h"
#include "store/object.h"

class Migration {
public:
    virtual ~Migration() = default;

    // Reads obj and builds the curve; called once on a new object. Messages
    // name the object. False leaves the curve unusable. The curve keeps a
    // copy of obj.
    virtual bool SetObj(const Object& obj, std::string& err);
    // The part of S(x) that belongs to the destinations listed in toPop.
    virtual bool GetDestSF(std::string toPop, double x, double& out, std::string& err) const;
    // S = S(x) and SSF = the person-years lived from 0 to x per person at 0.
    // Fails for a NaN age and before a build.
    virtual bool GetSF(double x, double& S, double& SSF, std::string& err) const;
    // S and SSF at every age of GetAges().
    virtual bool GetSFCurve(std::vector<double>& ages, std::vector<double>& S, std::vector<double>& SSF,
                            std::string& err) const;
    // The "Date" property as a day number.
    virtual double GetDate() const { return m_Date; }
    virtual bool GetParametersTable(PropertyTable& table, std::string& err) const;
    // The object's own population (FromPop).
    virtual std::string GetPopulation() const { return m_Population; }
    // The destination population codes.
    virtual std::vector<std::string> GetToPops() const { return m_ToPops; }
    // The product of the listed destinations' single-decrement survival fractions at x.
    virtual bool GetDestSDSF(std::string toPop, double x, double& out, std::string& err) const;

    // The ages at which GetSFCurve reports the curve.
    const std::vector<double>& GetAges() const { return m_Ages; }

protected:
    Migration() = default;
    Migration(const Migration&) = delete;
    Migration& operator=(const Migration&) = delete;

    // The data step of SetObj: reads the data subtable of m_Obj, sets m_Ages
    // (and m_OpenLifeExp where the data give one).
    virtual bool ReadData(std::string& err) = 0;
    // Builds method from the data read by ReadData.
    virtual bool Build(MigrationBuildMethod& method, std::string& err) = 0;
    // The class name that begins the unknown-method message.
    virtual const char* ClassName() const = 0;

    Object m_Obj;  // the generic object the curve was last set from
    std::string m_Population;
    std::vector<std::string> m_ToPops;
    double m_Date = 0.0;
    std::vector<double> m_Ages;
    std::optional<double> m_OpenLifeExp;  // "OpenLifeExp" when the data use it
    std::unique_ptr<MigrationBuildMethod> m_BuildMethod;
    std::unique_ptr<MultiTransBuildMethod> m_MultiTrans;
};

// A curve built from a "MigrationProbabilities" subtable of single-interval
// probabilities, in one of two forms:
// - "Age", "Probability" and an optional "Use": row i covers [Age_i, Age_{i+1})
//   and the last row [Age, Age + 1), or the open interval when its
//   probability is exactly 1 and the body has an "OpenLifeExp" of 0 or more;
//   with such an "OpenLifeExp" an open row (probability 1) is added when the
//   table does not end with one.
// - "StartAge", "EndAge", "Probability" and an optional "Use"; a row ending at
//   +infinity is the open interval, which needs an "OpenLifeExp" of 0 or more.
// Rows with Use <= 0 are left out. The kept rows must hold at least one
// finite interval, probabilities at least 0 and below 1, and ascending ages.
class AsmpMigration final : public Migration {
public:
    // The rows of obj's table and its "OpenLifeExp" (set when the data use
    // it). Outputs are written only on success.
    static bool ReadMigrationProbabilities(const Object& obj, MigrationProbData& data,
                                           std::optional<double>& openLifeExp, std::string& err);
    static bool ReadAgeProbabilities(const Object& obj, MigrationProbData& data, std::optional<double>& openLifeExp,
                                     std::string& err);
    static bool ReadIntervalProbabilities(const Object& obj, MigrationProbData& data,
                                          std::optional<double>& openLifeExp, std::string& err);

private:
    bool ReadData(std::string& err) override;
    bool Build(MigrationBuildMethod& method, std::string& err) override;
    const char* ClassName() const override { return "AsmpMigration"; }

    MigrationProbData m_Data;
};

// A curve built from a "GroupedProbabilities" subtable ("StartAge", "EndAge",
// "Probability", optional "Use"): the people aged [StartAge_i, StartAge_{i+1})
// at the start of a period that ends at EndAge_i - StartAge_i years, the last
// group open; spread over single ages with the population curve named by the
// body property "PCurveHandle".
class AgmpMigration final : public Migration {
public:
    // The groups with Use > 0 (widths from every row of the table). data is
    // written only on success.
    static bool ReadGroupedProbabilities(const Object& obj, GroupedProbData& data, std::string& err);

private:
    bool ReadData(std::string& err) override;
    bool Build(MigrationBuildMethod& method, std::string& err) override;
    const char* ClassName() const override { return "AgmpMigration"; }

    GroupedProbData m_Data;
};

// A curve defined by parameter values instead of data: the object's
// "Parameters" subtable (one entry per parameter name, its value first),
// which the build method named by "BuildMethod" reads by SetParametersTable
// ("ROGERS_CASTRO", "ROGERS_CASTRO_WILSON", "MOD_ROGERS_CASTRO_WILSON",
// "CONSTANT_INTENSITY", "HYBRID_INTENSITY"; the others refuse with
// "SetParametersTable not implemented for this buildmethod."). The curve
// keeps a copy of the subtable.
class ParamMigration final : public Migration {
public:
    // Fails with "GetSFCurve not implemented for ParamMigration".
    bool GetSFCurve(std::vector<double>& ages, std::vector<double>& S, std::vector<double>& SSF,
                    std::string& err) const override;
    // The "Parameters" subtable as read, not the build method's table.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

private:
    bool ReadData(std::string& err) override;
    bool Build(MigrationBuildMethod& method, std::string& err) override;
    const char* ClassName() const override { return "ParamMigration"; }

    PropertyTable m_Parameters;
};

// The "Population" property "ToPop/FromPop": population = FromPop, toPops =
// {ToPop}. Fails without the property or with another number of pieces
// ("Problem parsing Population property: " + the text).
bool ParseMigrationPopulation(const Object& obj, std::string& population, std::vector<std::string>& toPops,
                              std::string& err);
