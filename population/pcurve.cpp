/*
 * Turns a generic curve object into a continuous population curve and answers density and
 * cumulative number from it. SetObj reads the properties and the Numbers rows, hands the rows to a
 * build method created by name, and derives m_Scale from the total which that method reports at
 * infinite age. GetNumber passes an age to the method and multiplies both results by m_Scale, so
 * SetObj must have succeeded first. m_BuildMethod doubles as the built flag: while it is null,
 * GetNumber and GetParametersTable fail.
 */
#include "population/pcurve.h"

#include <cmath>
#include <limits>

#include "calendar/calendar.h"
#include "store/age_table.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Rows must ascend strictly: a repeated age would give a zero-width interval
// of infinite density.
bool CheckAges(const std::vector<double>& age, const std::vector<double>& number, const std::string& name,
               std::string& err) {
    for (std::size_t i = 0; i < age.size(); ++i) {
        if (!std::isfinite(age[i])) {
            err = "Ages must be finite in Numbers table in pcurve " + name;
            return false;
        }
        if (!std::isfinite(number[i])) {
            err = "Numbers must be finite in Numbers table in pcurve " + name;
            return false;
        }
        // Written as a negated less-than, so equal ages fail as well as falling ones: 0, 5, 5
        // stops at index 2.
        if (i > 0 && !(age[i - 1] < age[i])) {
            err = "Ages must be strictly ascending in Numbers table in pcurve " + name;
            return false;
        }
    }
    return true;
}

}  // namespace

bool NumPCurve::ReadNumbers(const Object& obj, PCurveData& data, double& notStated, std::string& err) {
    const std::string& name = obj.m_Name;
    const PropertyTable* sub = FindSubtable(obj, "Numbers", "No Numbers table in pcurve " + name, err);
    // Only the first NOTSTATED row holds the persons of unknown age.
    AgeTable table;
    // The null test comes first and short-circuits, so *sub is read only when the subtable was
    // found.
    if (sub == nullptr ||
        !ReadAgeTable(*sub,
                      {.where = "Numbers table in pcurve " + name,
                       .noAge = "No Age column in Numbers table in pcurve " + name,
                       .columns = {{"Number", "No Number column in Numbers table in pcurve " + name}},
                       .sizes = "Columns Age, Number, and Use (if present) must have the same size in pcurve " + name,
                       .notStated = "NOTSTATED"},
                      table, err)) {
        return false;
    }
    const std::vector<double>& age = table.ages;
    const std::vector<double>& number = table.values[0];
    // Checked before rows are dropped, since an unused row still ends the one before it: ages 0,
    // 5, 10 with Use 0 at 5 keep the intervals 0 to 5 and 10 to infinity.
    if (!CheckAges(age, number, name, err)) return false;

    AgeIntervals rows = table.KeptIntervals(0);
    PCurveData read;
    // The count is taken before the move below empties rows.x.
    read.m_N = static_cast<int>(rows.x.size());
    read.m_X = std::move(rows.x);
    read.m_Xend = std::move(rows.xend);
    read.m_Use = std::move(rows.use);
    read.m_Number = std::move(rows.value);
    data = std::move(read);
    // A not-stated row counts only with a positive Use; without the row, or with Use 0, there is
    // nobody to spread.
    notStated = table.notStatedValues && table.notStatedUse > 0.0 ? table.notStatedValues->front() : 0.0;
    return true;
}

bool NumPCurve::SetObj(const Object& obj, std::string& err) {
    // The curve keeps no method until the build and its total succeed, so a
    // failed SetObj leaves it unbuilt.
    m_BuildMethod.reset();
    m_Scale = 1.0;
    m_Object = obj;
    const std::string& name = m_Object.m_Name;
    const PropertyValue* population = FirstValue(m_Object, "Population");
    if (population == nullptr) {
        err = "Err: No population property in pcurve " + name;
        return false;
    }
    m_Population = population->ToString();
    const PropertyValue* date = FirstValue(m_Object, "Date");
    if (date == nullptr) {
        err = "Err: No date property in pcurve " + name;
        return false;
    }
    if (!PropertyValueToDate(*date, m_Date, err)) return false;

    PCurveData data;
    double notStated = 0.0;
    if (!ReadNumbers(m_Object, data, notStated, err)) return false;

    const PropertyValue* buildMethod = FirstValue(m_Object, "BuildMethod");
    if (buildMethod == nullptr) {
        err = "Err: No BuildMethod property in pcurve object " + name;
        return false;
    }
    std::string methodName;
    std::vector<PropertyValue> extraInfo;
    if (!ParsePCurveBuildMethod(buildMethod->ToString(), methodName, extraInfo, err)) return false;
    std::unique_ptr<PCurveBuildMethod> method = CreatePCurveBuildMethod(methodName);
    if (!method) {
        err = "Unknown BuildMethod " + methodName;
        return false;
    }
    // An empty list leaves m_ExtraInfo as the new method set it up, instead of overwriting it.
    if (!extraInfo.empty()) method->m_ExtraInfo = extraInfo;
    if (!method->BuildFromNumbers(data, err)) return false;

    double density = 0.0;
    double total = 0.0;
    std::string message;
    // N at infinite age is the whole population, the T of the scale. With T = 1000 and 50 not
    // stated, m_Scale becomes 1.05. A T that is not positive, or a not-stated number too small to
    // change T, gives exactly 1 without dividing.
    if (!method->GetNumber(kInfinity, density, total, message)) {
        err = "Problem calculating total number: " + message;
        return false;
    }
    // Spread the persons of unknown age over all ages in proportion.
    m_Scale = total > 0.0 && total + notStated != total ? (total + notStated) / total : 1.0;
    m_BuildMethod = std::move(method);
    return true;
}

bool NumPCurve::GetNumber(double x, double& density, double& cumulative, std::string& err) const {
    if (!m_BuildMethod) {
        err = "PCurve curve has not been built yet";
        return false;
    }
    if (std::isnan(x)) {
        err = "Err: Age is not a number in pcurve " + m_Object.m_Name;
        return false;
    }
    // Locals keep the caller's density and cumulative untouched when the method fails.
    double d = 0.0;
    double c = 0.0;
    if (!m_BuildMethod->GetNumber(x, d, c, err)) return false;
    density = d * m_Scale;
    cumulative = c * m_Scale;
    return true;
}

bool NumPCurve::GetADCurve(std::vector<double>&, std::vector<double>&, std::string& err) const {
    err = "GetADCurve not yet implemented";
    return false;
}

// The table comes straight from the method, so m_Scale is not applied to its values.
bool NumPCurve::GetParametersTable(PropertyTable& table, std::string& err) const {
    if (!m_BuildMethod) {
        err = "PCurve curve has not been built yet";
        return false;
    }
    return m_BuildMethod->GetParametersTable(table, err);
}
