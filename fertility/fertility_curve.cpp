/*
 * Turns a stored fertility object into a curve that answers f(x) and F(x). SetObj runs a fixed
 * sequence: population, date, the subclass's ReadData, the BuildMethod text, then the subclass's
 * Build on a newly created method. The subclasses differ in the subtable they read and in whether
 * the method gets it through BuildFromFR or SetParametersTable. Queries then go through
 * m_BuildMethod, which stays null until every step has succeeded, so null is the sign of an
 * unbuilt curve.
 */
#include "fertility/fertility_curve.h"

#include <cmath>

#include "calendar/calendar.h"
#include "store/age_table.h"
#include "store/text.h"

bool ParseFertPopulation(const std::string& text, std::string& fromPop, std::string& toPop, std::string& err) {
    const std::vector<std::string> pieces = Split(text, '/');
    if (pieces.size() != 2) {
        err = "Population string must be in format ToPop/FromPop";
        return false;
    }
    // The text names the receiving population first, the reverse of the parameter order: "NLB/NL"
    // gives toPop NLB and fromPop NL.
    toPop = pieces[0];
    fromPop = pieces[1];
    return true;
}

bool Fertility::SetObj(const Object& obj, std::string& err) {
    // The curve keeps no method until the build succeeds.
    m_BuildMethod.reset();
    // Stored before any check, because ReadData takes its subtable from m_Obj; after a failure
    // m_Obj therefore holds the refused object.
    m_Obj = obj;
    const std::string& name = m_Obj.m_Name;
    const PropertyValue* population = FirstValue(m_Obj, "Population");
    if (population == nullptr) {
        err = "Err: No population property in fertility " + name;
        return false;
    }
    if (!ParseFertPopulation(population->ToString(), m_FromPop, m_ToPop, err)) return false;
    const PropertyValue* date = FirstValue(m_Obj, "Date");
    if (date == nullptr) {
        err = "Err: No date property in fertility " + name;
        return false;
    }
    if (!PropertyValueToDate(*date, m_Date, err)) return false;
    // Runs before the method name is looked at, so a bad table is reported even when the
    // BuildMethod is unknown too.
    if (!ReadData(err)) return false;

    const PropertyValue* buildMethod = FirstValue(m_Obj, "BuildMethod");
    if (buildMethod == nullptr) {
        err = "Err: No BuildMethod property in fertility object " + name;
        return false;
    }
    std::string methodName;
    std::vector<PropertyValue> extraInfo;
    if (!ParseFertBuildMethod(buildMethod->ToString(), methodName, extraInfo, err)) return false;
    // Must precede the creation below, whose result is dereferenced without a null test.
    if (!IsRegistered(FertBuildMethodRegistry(), methodName)) {
        err = "Unknown BuildMethod " + methodName;
        return false;
    }
    std::unique_ptr<FertBuildMethod> method = CreateFertBuildMethod(methodName);
    // Set before Build, since methods read their extra info while building. Without any in the
    // text, the method keeps what its constructor gave it.
    if (!extraInfo.empty()) method->m_ExtraInfo = extraInfo;
    if (!Build(*method, err)) return false;
    m_BuildMethod = std::move(method);
    return true;
}

bool Fertility::GetFR(double x, double& f, double& F, std::string& err) const {
    if (!m_BuildMethod) {
        err = "Fertility curve has not been built";
        return false;
    }
    // Tested here so that the message names the object; the method's own NaN message does not.
    // Infinity passes through and gives the total.
    if (std::isnan(x)) {
        err = "Err: Age is not a number in fertility " + m_Obj.m_Name;
        return false;
    }
    return m_BuildMethod->GetFR(x, f, F, err);
}

bool Fertility::GetFRCurve(const std::vector<double>&, std::vector<double>&, std::vector<double>&,
                           std::string& err) const {
    err = "GetFRCurve not yet implemented";
    return false;
}

double Fertility::GetMinAge() const { return m_BuildMethod ? m_BuildMethod->GetMinAge() : kDefaultFertMinAge; }

double Fertility::GetMaxAge() const { return m_BuildMethod ? m_BuildMethod->GetMaxAge() : kDefaultFertMaxAge; }

bool AsfrFertility::ReadFertilityRates(const Object& obj, FertData& data, std::string& err) {
    const std::string& name = obj.m_Name;
    const PropertyTable* sub = FindSubtable(obj, "FertilityRates", "No FertilityRates table in fert object " + name, err);
    // A repeated or falling age would make a zero or negative interval, whose
    // average rate is 0/0; dropped rows count, since they end their neighbours.
    AgeTable table;
    if (sub == nullptr ||
        !ReadAgeTable(*sub,
                      {.where = "FertilityRates table in fertility " + name,
                       .noAge = "No Age column in FertilityRates table in fertility " + name,
                       .columns = {{"Rate", "No Rate column in FertilityRates table in fertility " + name}},
                       .sizes = "Columns Age, Rate, and Use (if present) must have the same size in fertility " + name,
                       .order = AgeOrder::Strict,
                       .disorder =
                           [&name](std::size_t, double, double) {
                               return "Ages must be strictly ascending in FertilityRates table in fertility " + name;
                           }},
                      table, err)) {
        return false;
    }
    // Ages 15, 20, 25 with Use 1, 0, 1 give the intervals 15 to 20 and 25 to infinity: the dropped
    // row still ends its neighbour.
    AgeIntervals rows = table.KeptIntervals(0);
    FertData read;
    // The count is taken before rows.x is moved from, after which its size is unspecified.
    read.n = static_cast<int>(rows.x.size());
    read.x = std::move(rows.x);
    read.xend = std::move(rows.xend);
    read.use = std::move(rows.use);
    read.fr = std::move(rows.value);
    data = std::move(read);
    return true;
}

bool AsfrFertility::ReadData(std::string& err) { return ReadFertilityRates(m_Obj, m_Data, err); }

bool AsfrFertility::Build(FertBuildMethod& method, std::string& err) { return method.BuildFromFR(m_Data, err); }

bool AsfrFertility::GetParametersTable(PropertyTable& table, std::string& err) const {
    if (!m_BuildMethod) {
        err = "Fertility curve has not been built yet";
        return false;
    }
    return m_BuildMethod->GetParametersTable(table, err);
}

// Answers from m_Obj and not from the method, so it works without a built curve, as ReadData
// needs.
bool ParamFertility::GetParametersTable(PropertyTable& table, std::string& err) const {
    const PropertyTable* parameters = m_Obj.m_Subtables.Find("Parameters");
    if (parameters == nullptr) {
        err = "Fertility object " + m_Obj.m_Name + " does not have a parameters table";
        return false;
    }
    table = *parameters;
    return true;
}

bool ParamFertility::ReadData(std::string& err) { return GetParametersTable(m_Parameters, err); }

bool ParamFertility::Build(FertBuildMethod& method, std::string& err) {
    return method.SetParametersTable(m_Parameters, err);
}
