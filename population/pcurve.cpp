#include "population/pcurve.h"

#include <cmath>
#include <limits>

#include "calendar/calendar.h"
#include "store/text.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The first value of a body property; null when the property is missing or
// holds no value (both are reported as missing).
const PropertyValue* FirstValue(const Object& obj, const std::string& property) {
    const PropertyVector* values = obj.m_Body.Find(property);
    return values == nullptr || values->empty() ? nullptr : &values->front();
}

// Removes element i of each column that has one.
void EraseRow(std::vector<double>& age, std::vector<double>& number, std::vector<double>& use, std::size_t i) {
    age.erase(age.begin() + static_cast<std::ptrdiff_t>(i));
    number.erase(number.begin() + static_cast<std::ptrdiff_t>(i));
    use.erase(use.begin() + static_cast<std::ptrdiff_t>(i));
}

// Rows must ascend strictly: a repeated age would give a zero-width interval
// of infinite density, and a text age (read as 0) would reorder the curve.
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
    const PropertyTable* table = obj.m_Subtables.Find("Numbers");
    if (table == nullptr) {
        err = "No Numbers table in pcurve " + name;
        return false;
    }
    const PropertyVector* ageColumn = table->Find("Age");
    if (ageColumn == nullptr) {
        err = "No Age column in Numbers table in pcurve " + name;
        return false;
    }
    const PropertyVector* numberColumn = table->Find("Number");
    if (numberColumn == nullptr) {
        err = "No Number column in Numbers table in pcurve " + name;
        return false;
    }
    std::vector<double> age = ToDoubleVector(*ageColumn);
    std::vector<double> number = ToDoubleVector(*numberColumn);
    const PropertyVector* useColumn = table->Find("Use");
    std::vector<double> use = useColumn != nullptr ? ToDoubleVector(*useColumn) : std::vector<double>(age.size(), 1.0);
    if (number.size() != age.size() || use.size() != age.size()) {
        err = "Columns Age, Number, and Use (if present) must have the same size in pcurve " + name;
        return false;
    }

    // Only the first NOTSTATED row holds the persons of unknown age.
    double unknown = 0.0;
    const std::vector<std::string> ageText = ToStringVector(*ageColumn);
    for (std::size_t i = 0; i < ageText.size(); ++i) {
        if (ToUpper(ageText[i]) != "NOTSTATED") continue;
        unknown = use[i] > 0.0 ? number[i] : 0.0;
        EraseRow(age, number, use, i);
        break;
    }
    if (!CheckAges(age, number, name, err)) return false;

    PCurveData read;
    for (std::size_t i = 0; i < age.size(); ++i) {
        if (!(use[i] > 0.0)) continue;
        read.m_X.push_back(age[i]);
        read.m_Xend.push_back(i + 1 < age.size() ? age[i + 1] : kInfinity);
        read.m_Number.push_back(number[i]);
        read.m_Use.push_back(use[i]);
    }
    read.m_N = static_cast<int>(read.m_X.size());
    data = std::move(read);
    notStated = unknown;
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
    if (!extraInfo.empty()) method->m_ExtraInfo = extraInfo;
    if (!method->BuildFromNumbers(data, err)) return false;

    double density = 0.0;
    double total = 0.0;
    std::string message;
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

bool NumPCurve::GetParametersTable(PropertyTable& table, std::string& err) const {
    if (!m_BuildMethod) {
        err = "PCurve curve has not been built yet";
        return false;
    }
    return m_BuildMethod->GetParametersTable(table, err);
}
