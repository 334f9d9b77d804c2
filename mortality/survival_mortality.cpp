/*
 * Turns the SurvivalFractions table of a mortality object into the nodes of a survival curve, has
 * a build method make a curve from them, and gives the nodes back with their person-years. Setup
 * runs in a fixed order, population and date, table, build method, causes, and the first step that
 * fails ends it. Table rows are filtered, checked as a whole and, if an open life expectancy is
 * given, closed with a node at infinity. The nodes stay in members, which later curve queries
 * read.
 */
#include <cmath>
#include <limits>

#include "mortality/mortality_curve.h"
#include "store/numbers.h"

namespace {

// The kept nodes must describe a survival curve: finite ages that ascend
// strictly, fractions in [0, 1] that never rise (l(0) = 1 before the first),
// and nothing after a fraction of 0. Anything else would give the build a
// zero-length interval, a negative force or 0/0.
bool CheckNodes(const std::vector<double>& xend, const std::vector<double>& sf, const std::string& name,
                std::string& err) {
    const std::string where = " in SurvivalFractions table of mortality " + name;
    // A placeholder: both order tests skip the first node, whose age the caller has already
    // limited to values above 0.
    double prevAge = 0.0;
    double prevSF = 1.0;
    for (std::size_t i = 0; i < xend.size(); ++i) {
        const std::string at = " at age " + FormatNumber(xend[i]);
        // This test comes first because a NaN age compares false with everything and would slip
        // past the order tests below.
        if (!std::isfinite(xend[i])) {
            err = "Err: Age " + FormatNumber(xend[i]) + where +
                  " is not a finite number (the open interval is given by OpenLifeExp).";
        } else if (i > 0 && xend[i] == prevAge) {
            err = "Err: Duplicate age " + FormatNumber(xend[i]) + where + ".";
        } else if (i > 0 && xend[i] < prevAge) {
            err = "Err: Ages" + where + " do not ascend: age " + FormatNumber(xend[i]) + " follows age " +
                  FormatNumber(prevAge) + ".";
        } else if (!(sf[i] >= 0.0 && sf[i] <= 1.0)) {
            // The negated range also catches a NaN fraction, which fails both comparisons.
            err = "Err: Survival fraction " + FormatNumber(sf[i]) + at + where + " is not between 0 and 1.";
        } else if (prevSF == 0.0) {
            // Fractions 0.4, 0, 0 end here at the third row: it does not rise, but the curve
            // already ended at the second.
            err = "Err: Survival fraction 0 at age " + FormatNumber(prevAge) + where +
                  " is followed by further rows.";
        } else if (sf[i] > prevSF) {
            err = "Err: Survival fraction " + FormatNumber(sf[i]) + at + where + " rises above " +
                  FormatNumber(prevSF) + ".";
        } else {
            // Equal neighbours such as 0.9, 0.9 are accepted: an interval without deaths is valid.
            prevAge = xend[i];
            prevSF = sf[i];
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

bool SurvivalMortality::ReadSurvivalFractions(std::vector<double>& xend, std::vector<double>& sf,
                                              double& openYears, std::string& err) const {
    const std::string& name = m_Obj.m_Name;
    const PropertyTable* sub =
        FindSubtable(m_Obj, "SurvivalFractions", "Mort object " + name + " has no SurvivalFractions table", err);
    // The fractions are checked as nodes below.
    AgeTable table;
    // The null test must stay first, since the next operand dereferences sub.
    if (sub == nullptr ||
        !ReadAgeTable(*sub,
                      {.where = "SurvivalFractions table of mortality " + name,
                       .noAge = "Mort object " + name + " has no Age column in SurvivalFractions table.",
                       .columns = {{"SurvivalFraction",
                                    "Mort object " + name + " has no SurvivalFraction column in SurvivalFractions table.",
                                    false}},
                       .sizes = "SurvivalFraction, Age and Use columns must have the same size"},
                      table, err)) {
        return false;
    }
    xend.clear();
    sf.clear();
    bool unreadAge = false;
    for (std::size_t i = 0; i < table.Size(); ++i) {
        if (!table.Kept(i)) continue;
        const double age = table.ages[i];
        // A NaN age is dropped by the next test, so it is noted here and reported after the loop.
        // A table with no usable age at all is reported as empty instead.
        if (std::isnan(age)) unreadAge = true;
        // Age 0 is never a node: l(0) = 1.
        if (!(age > 0.0)) continue;
        xend.push_back(age);
        // Column 0 is SurvivalFraction, the single entry of the columns list above.
        sf.push_back(table.values[0][i]);
    }
    if (xend.empty()) {
        err = "Empty SurvivalFractions table";
        return false;
    }
    if (unreadAge) {
        err = "Err: An age in SurvivalFractions table of mortality " + name + " is not a number.";
        return false;
    }
    if (!CheckNodes(xend, sf, name, err)) return false;
    std::optional<double> openLifeExp;
    if (!ReadNumberProperty(m_Obj, "OpenLifeExp", "mortality " + name, openLifeExp, err)) return false;
    // A negative value acts like a missing one: the curve then ends at the last node.
    if (openLifeExp && *openLifeExp >= 0.0) {
        if (!std::isfinite(*openLifeExp)) {
            err = "Err: OpenLifeExp of mortality " + name + " is not a finite number.";
            return false;
        }
        // Years lived beyond the last age per person born: an expectancy of 12 with a fraction of
        // 0.25 gives 3. This must precede the push of 0 below, which changes sf.back().
        openYears = *openLifeExp * sf.back();
        // Added only after CheckNodes, which refuses an infinite age.
        xend.push_back(std::numeric_limits<double>::infinity());
        sf.push_back(0.0);
    }
    return true;
}

bool SurvivalMortality::SetObj(const Object& obj, std::string& err) {
    if (!ReadPopulationAndDate(obj, err)) return false;
    // The table is read before the method, so its errors come first.
    if (!ReadSurvivalFractions(m_Xend, m_SF, m_OpenYears, err)) return false;
    std::string methodName;
    std::vector<PropertyValue> extraInfo;
    // The chain stops at the first failure, so m_BuildMethod is used only once its creation has
    // succeeded.
    if (!ReadBuildMethod(obj, "Err: No BuildMethod property in mortality object ", methodName, extraInfo, err) ||
        !CreateBuildMethod(methodName, extraInfo, "SurvivalMortality::SetObj - Unknown BuildMethod ", err) ||
        !m_BuildMethod->BuildFromSF(m_Xend, m_SF, m_OpenYears, err)) {
        return false;
    }
    return AttachCauses(obj, err);
}

bool SurvivalMortality::GetSFCurve(std::vector<double>& ages, std::vector<double>& sf,
                                   std::vector<double>& cumYears, std::string& err) const {
    ages = m_Xend;
    sf = m_SF;
    cumYears.assign(ages.size(), 0.0);
    for (std::size_t i = 0; i < ages.size(); ++i) {
        double unused = 0.0;
        // Only the person-years are taken from the built curve; the fractions returned are the
        // stored nodes, even where the build method smooths.
        if (!GetSF(ages[i], unused, cumYears[i], err)) return false;
    }
    return true;
}
