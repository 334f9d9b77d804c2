/*
 * Holds the steps that the kinds of mortality curve share: reading the common properties and an
 * age table, creating the build method by name, attaching cause-specific data and answering
 * queries. The building steps return false with a message in err, so a derived class can chain
 * them and stop at the first failure. Survival queries go through m_CurveMethod and cause queries
 * through m_MultiDec. Both pointers start null, and a query that finds its pointer null fails with
 * a message instead of dereferencing it.
 */
#include "mortality/mortality_curve.h"

#include <cmath>

#include "calendar/calendar.h"
#include "store/build_method.h"
#include "store/numbers.h"

bool ReadAgeColumns(const Object& obj, const std::string& tableName, const std::string& valueName, AgeTable& table,
                    std::string& err) {
    // The name goes into every message built here, so a caller sees which object was refused. The
    // messages are composed before the reader runs, whether or not it fails.
    const std::string& name = obj.m_Name;
    const PropertyTable* sub = FindSubtable(obj, tableName, "No " + tableName + " table in mort object " + name, err);
    return sub != nullptr &&
           ReadAgeTable(*sub,
                        {.where = tableName + " table in mortality " + name,
                         .noAge = "No Age column in " + tableName + " table in mortality " + name,
                         .columns = {{valueName, "No " + valueName + " column in " + tableName + " table in mortality " +
                                                     name}},
                         .sizes = "Columns Age, " + valueName +
                                  ", and Use (if present) must have the same size in mortality " + name},
                        table, err);
}

bool Mortality::ReadPopulationAndDate(const Object& obj, std::string& err) {
    // Copied before the checks, so m_Obj is already replaced when a missing property makes the
    // read fail.
    m_Obj = obj;
    // A property present without a value counts as missing.
    const PropertyValue* population = FirstValue(obj, "Population");
    if (population == nullptr) {
        err = "Err: No population property in mortality " + obj.m_Name;
        return false;
    }
    m_Population = population->ToString();
    const PropertyValue* date = FirstValue(obj, "Date");
    if (date == nullptr) {
        err = "Err: No date property in mortality " + obj.m_Name;
        return false;
    }
    return PropertyValueToDate(*date, m_Date, err);
}

bool Mortality::ReadBuildMethod(const Object& obj, const std::string& missingMessage, std::string& methodName,
                                std::vector<PropertyValue>& extraInfo, std::string& err) const {
    const PropertyValue* text = FirstValue(obj, "BuildMethod");
    if (text == nullptr) {
        // The name is appended with nothing in between, so missingMessage has to end in a space:
        // "... in mortality object " and R1 give "... in mortality object R1".
        err = missingMessage + obj.m_Name;
        return false;
    }
    return ParseBuildMethod(text->ToString(), methodName, extraInfo, err);
}

bool Mortality::CreateBuildMethod(const std::string& methodName, const std::vector<PropertyValue>& extraInfo,
                                  const std::string& unknownMessage, std::string& err) {
    // Held in a local until it is known to exist: an unknown name leaves m_BuildMethod and
    // m_CurveMethod as they were.
    std::unique_ptr<MortBuildMethod> method = CreateMortBuildMethod(methodName, extraInfo);
    if (!method) {
        err = unknownMessage + methodName;
        return false;
    }
    m_BuildMethod = std::move(method);
    // The assignment above destroys the previous method, so the raw pointer must be renewed with
    // it; otherwise queries would follow a dangling pointer.
    m_CurveMethod = m_BuildMethod.get();
    return true;
}

bool Mortality::AttachCauses(const Object& obj, std::string& err) {
    // A curve without death ratios is valid: this succeeds, and cause queries later report that
    // there is no such data.
    if (!HasDeathRatios(obj)) return true;
    // Dropped before the new one is created, so a failed creation leaves null and not the
    // decrement method of earlier data.
    m_MultiDec.reset();
    m_MultiDec = CreateMultiDecBuildMethod(obj, *this, err);
    return m_MultiDec != nullptr;
}

const MortBuildMethod* Mortality::Method(const char* notBuiltMessage, std::string& err) const {
    // Tests m_BuildMethod and not m_CurveMethod, so a derived class that keeps its method
    // elsewhere gets the message here even when GetSF works. err is left alone when a method
    // exists.
    if (!m_BuildMethod) err = notBuiltMessage;
    return m_BuildMethod.get();
}

namespace {

constexpr const char* kCurveNotBuilt = "Mortality curve has not been built";

// A force that changes sign (which some methods allow before an open tail)
// gives ratio methods causes whose shares of it swing past any double: such
// an answer is refused rather than given as infinity or NaN.
bool FiniteCauseAnswer(const char* what, const std::string& causes, double x, double value, double& out,
                       std::string& err) {
    // On refusal out keeps its old value; the number reaches the caller once it is known to be
    // finite.
    if (!std::isfinite(value)) {
        err = std::string("Err: ") + what + " of causes " + causes + " at age " + FormatNumber(x) +
              " is not a finite number.";
        return false;
    }
    out = value;
    return true;
}

}  // namespace

bool Mortality::CurveNotBuilt(std::string& err) {
    err = kCurveNotBuilt;
    return false;
}

bool Mortality::GetSF(double x, double& sf, double& cumYears, std::string& err) const {
    const MortBuildMethod* method = CurveMethod();
    return method != nullptr ? method->SF(x, sf, cumYears, err) : CurveNotBuilt(err);
}

bool Mortality::GetParametersTable(PropertyTable& table, std::string& err) const {
    const MortBuildMethod* method = Method("Mortality curve has not been built yet", err);
    return method != nullptr && method->GetParametersTable(table, err);
}

bool Mortality::CauseSurvFrac(const std::string& causes, double x, double& out, std::string& err) const {
    if (!m_MultiDec) {
        err = "Mortality object has no cause-specific data";
        return false;
    }
    // The method writes to a local, so out changes only when both the query and the finiteness
    // check succeed.
    double value = 0.0;
    return m_MultiDec->CauseSurvFrac(causes, x, value, err) &&
           FiniteCauseAnswer("The survivors who die", causes, x, value, out, err);
}

bool Mortality::SDSurvFrac(const std::string& causes, double x, double& out, std::string& err) const {
    if (!m_MultiDec) {
        err = "Mortality object has no cause-specific data";
        return false;
    }
    double value = 0.0;
    return m_MultiDec->CauseSDSurvFrac(causes, x, value, err) &&
           FiniteCauseAnswer("The single-decrement survival", causes, x, value, out, err);
}
