/*
 * Turns the subtables of a mortality object into survival curves and reads those curves back at
 * their own interval ends. Each SetObj starts with population and date, goes on to the subtable
 * and the build method, and ends with the attached causes; the first step that fails stops it with
 * the message in err. The two tabulated classes keep their interval ends in m_Xend, which
 * GetSFCurve later hands to CurveAtAges. The parameter-defined class keeps its parameter table
 * instead and has no such ages.
 */
#include "mortality/table_curves.h"

#include <cmath>
#include <limits>

#include "store/name_registry.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// The three outputs have the length of xend, and an empty xend gives three empty vectors and
// success. The first age that fails ends the loop, so the later entries of sf and cumYears are
// then still 0.
bool CurveAtAges(const Mortality& curve, const std::vector<double>& xend, std::vector<double>& ages,
                 std::vector<double>& sf, std::vector<double>& cumYears, std::string& err) {
    ages = xend;
    sf.assign(ages.size(), 0.0);
    cumYears.assign(ages.size(), 0.0);
    for (std::size_t i = 0; i < ages.size(); ++i) {
        if (!curve.GetSF(ages[i], sf[i], cumYears[i], err)) return false;
    }
    return true;
}

// Fills data with the kept rows of finite length, then adds one interval to +infinity when
// OpenLifeExp is at least 0. With ages 0, 1, 2 and probabilities 0.1, 0.2, 1, all in use, the rows
// [0, 1) and [1, 2) are kept; the row at 2 is left out unless OpenLifeExp is given, when it
// becomes [2, +infinity). openLifeExp is written only in that case and otherwise stays as passed
// in.
bool AsdpMortality::ReadDeathProbabilities(MortData& data, double& openLifeExp, std::string& err) const {
    const std::string& name = m_Obj.m_Name;
    AgeTable table;
    if (!ReadAgeColumns(m_Obj, "DeathProbabilities", "Probability", table, err)) return false;
    const std::vector<double>& ages = table.ages;
    const std::vector<double>& q = table.values[0];
    const std::vector<double>& use = table.use;
    // The end of the last row is its age + 1 or +infinity.
    if (ages.empty()) {
        err = "Err: DeathProbabilities table in mortality " + name + " has no rows.";
        return false;
    }
    // Rows without a positive Use are checked too, because their age still ends the row before
    // them. The negated comparison rejects a repeated age as well as a falling one.
    for (std::size_t i = 0; i < ages.size(); ++i) {
        if (std::isnan(ages[i]) || (i > 0 && !(ages[i] > ages[i - 1]))) {
            err = "Err: Ages in DeathProbabilities table of mortality " + name +
                  " must be numbers that ascend strictly.";
            return false;
        }
    }
    // The curves start at age 0 (l = 1 there); a kept row before it gave l = 0
    // at its end and NaN at +infinity.
    for (std::size_t i = 0; i < ages.size(); ++i) {
        // Here and in the next two loops, a row without a positive Use passes unchecked, as its
        // probability never enters data.
        if (use[i] > 0.0 && ages[i] < 0.0) {
            err = "Err: Age " + PropertyValue(ages[i]).ToString() + " in row " + std::to_string(i + 1) +
                  " of DeathProbabilities table in mortality " + name + " is below 0, where the curve starts.";
            return false;
        }
    }
    // A probability above 1 would give a negative survival ratio.
    for (std::size_t i = 0; i < ages.size(); ++i) {
        if (use[i] > 0.0 && q[i] > 1.0) {
            err = "Err: Probability " + PropertyValue(q[i]).ToString() + " at age " + PropertyValue(ages[i]).ToString() +
                  " in row " + std::to_string(i + 1) + " of DeathProbabilities table in mortality " + name +
                  " is above 1.";
            return false;
        }
    }
    // A NaN stored as a number (an object file may hold one) reaches here.
    for (std::size_t i = 0; i < ages.size(); ++i) {
        if (use[i] > 0.0 && !std::isfinite(q[i])) {
            err = "Err: Probability " + FormatNumber(q[i]) + " at age " + FormatNumber(ages[i]) +
                  " in DeathProbabilities table in mortality " + name + " is not a finite number.";
            return false;
        }
    }
    const std::size_t last = ages.size() - 1;
    // Only a probability of exactly 1 opens the last row; 0.4 at a last age of 90 ends at 91. Use
    // plays no part, so with ages 0, 1, 5, the middle row unused and the last probability below 1,
    // the kept intervals are [0, 1) and [5, 6), with a gap between them.
    const auto endAge = [&](std::size_t i) { return i < last ? ages[i + 1] : (q[last] == 1.0 ? kInf : ages[i] + 1.0); };
    // Past 2^53 a year added to an age rounds back to it: the last row would
    // end where it starts.
    if (std::isfinite(ages[last]) && !(endAge(last) > ages[last])) {
        err = "Err: The last age " + PropertyValue(ages[last]).ToString() + " of DeathProbabilities table in mortality " +
              name + " is too large for the year its row spans.";
        return false;
    }
    // The checks above leave the caller's data untouched; from here on it is overwritten.
    data = MortData{};
    for (std::size_t i = 0; i < ages.size(); ++i) {
        // An open last row is passed over here, since whether it is kept depends on OpenLifeExp
        // below.
        if (!(use[i] > 0.0) || !std::isfinite(endAge(i))) continue;
        data.x.push_back(ages[i]);
        data.xend.push_back(endAge(i));
        data.use.push_back(use[i]);
        data.value.push_back(q[i]);
    }
    std::optional<double> open;
    if (!ReadNumberProperty(m_Obj, "OpenLifeExp", "mortality " + name, open, err)) return false;
    // A negative OpenLifeExp counts the same as an absent one: no open interval is added.
    if (open && *open >= 0.0) {
        openLifeExp = *open;
        if (use[last] > 0.0 && !std::isfinite(endAge(last))) {
            data.x.push_back(ages[last]);
            data.use.push_back(use[last]);
            data.value.push_back(q[last]);
        } else {
            // The last row is closed or unused here, so the open interval starts where the last
            // kept one ends: after a final row [90, 91) it is [91, +infinity), with Use and
            // probability 1. With nothing kept there is no end to start from, and back() on an
            // empty vector is undefined.
            if (data.xend.empty()) {
                err = "Err: No row of DeathProbabilities table in mortality " + name +
                      " ends before the open interval that OpenLifeExp adds.";
                return false;
            }
            data.x.push_back(data.xend.back());
            data.use.push_back(1.0);
            data.value.push_back(1.0);
        }
        // Both branches left xend one entry shorter than x; this brings the columns back to one
        // length.
        data.xend.push_back(kInf);
    }
    data.n = static_cast<std::uint32_t>(data.x.size());
    if (data.n == 0) {
        err = "Err: No row of DeathProbabilities table in mortality " + name + " has a positive Use.";
        return false;
    }
    return true;
}

bool AsdpMortality::SetObj(const Object& obj, std::string& err) {
    if (!ReadPopulationAndDate(obj, err)) return false;
    std::string methodName;
    std::vector<PropertyValue> extraInfo;
    if (!ReadBuildMethod(obj, "Err: No BuildMethod property in mortality object ", methodName, extraInfo, err)) {
        return false;
    }
    MortData data;
    if (!ReadDeathProbabilities(data, m_OpenLifeExp, err)) return false;
    // Ends in +infinity when the open interval was added, so GetSFCurve then asks for that age
    // too.
    m_Xend = data.xend;
    // The order of the two operands matters: m_BuildMethod is used only once CreateBuildMethod has
    // succeeded.
    if (!CreateBuildMethod(methodName, extraInfo, "AsdpMortality::SetObj - Unknown BuildMethod ", err) ||
        !m_BuildMethod->BuildFromDP(data, m_OpenLifeExp, err)) {
        return false;
    }
    return AttachCauses(obj, err);
}

// The ages are interval ends, so the starting point l = 1 at age 0 is not among them.
bool AsdpMortality::GetSFCurve(std::vector<double>& ages, std::vector<double>& sf, std::vector<double>& cumYears,
                               std::string& err) const {
    return CurveAtAges(*this, m_Xend, ages, sf, cumYears, err);
}

bool ParamMortality::GetParametersTable(PropertyTable& table, std::string& err) const {
    const PropertyTable* parameters = m_Obj.m_Subtables.Find("Parameters");
    if (parameters == nullptr) {
        err = "Mortality object " + m_Obj.m_Name + " does not have a parameters table";
        return false;
    }
    table = *parameters;
    return true;
}

// The parameters go to the method through SetParametersTable rather than through a build from
// rows. They are read first, so a missing subtable is reported before a missing BuildMethod.
bool ParamMortality::SetObj(const Object& obj, std::string& err) {
    if (!ReadPopulationAndDate(obj, err) || !GetParametersTable(m_Parameters, err)) return false;
    const PropertyValue* text = FirstValue(obj, "BuildMethod");
    if (text == nullptr) {
        err = "Err: No BuildMethod property in mortality " + obj.m_Name;
        return false;
    }
    // The whole text names the method: a parameter-defined curve takes no extra info.
    if (!CreateBuildMethod(text->ToString(), {}, "ParamMortality::SetObj - Unknown BuildMethod ", err) ||
        !m_BuildMethod->SetParametersTable(m_Parameters, err)) {
        return false;
    }
    return AttachCauses(obj, err);
}

// Always fails and leaves the outputs untouched: this class keeps no interval ends at which to
// evaluate the curve.
bool ParamMortality::GetSFCurve(std::vector<double>& /*ages*/, std::vector<double>& /*sf*/,
                                std::vector<double>& /*cumYears*/, std::string& err) const {
    err = "GetSFCurve not implemented for ParamMortality";
    return false;
}

bool LifeTableMortality::SetObj(const Object& obj, std::string& err) {
    if (!ReadPopulationAndDate(obj, err)) return false;
    std::string methodName;
    std::vector<PropertyValue> extraInfo;
    if (!ReadBuildMethod(obj, "Err: No BuildMethod property in mortality object ", methodName, extraInfo, err)) {
        return false;
    }
    LifeTable table;
    if (!ReadLifeTable(table, err)) return false;
    // Kept for GetSFCurve, which evaluates the built curve at the life table's own interval ends.
    m_Xend = table.xend;
    if (!CreateBuildMethod(methodName, extraInfo, "LifeTableMortality::SetObj - Unknown BuildMethod ", err) ||
        !m_BuildMethod->BuildFromLifeTable(table, err)) {
        return false;
    }
    return AttachCauses(obj, err);
}

bool LifeTableMortality::GetSFCurve(std::vector<double>& ages, std::vector<double>& sf,
                                    std::vector<double>& cumYears, std::string& err) const {
    return CurveAtAges(*this, m_Xend, ages, sf, cumYears, err);
}
