/*
 * Derives a mortality object from an existing one so that its table describes survival under a
 * chosen set of causes alone. CreateScenarioMort reads the scenario kind and the causes from a
 * stored RESULTS object and hands over to CreateSDMortality, which can also be called directly.
 * That function picks a route by the kind of table the source holds. Either route takes only the
 * ages from the source table and asks the single-decrement measures, by the source's name, for the
 * values at those ages. The finished object goes into the pool as the last step, and a failure on
 * the way returns false with err.
 */
#include "mortality/scenario.h"

#include <cmath>
#include <optional>
#include <vector>

#include "mortality/measures.h"
#include "store/age_table.h"
#include "store/numbers.h"
#include "store/object_ops.h"
#include "store/text.h"

namespace {

// Single-decrement death rates at the ages of a "DeathRates" table: each
// interval's deaths over its years lived, the open one Sd / years lived after.
bool SingleDecrementRates(const std::string& m, const std::string& causes, const std::vector<double>& ages,
                          std::vector<double>& rates, std::string& err) {
    rates.assign(ages.size(), 0.0);
    for (std::size_t i = 0; i < ages.size(); ++i) {
        // The last row is the open interval, so ages[i + 1] is never read past the end.
        const bool open = i + 1 == ages.size();
        double s0 = 0.0, s1 = 0.0, years = 0.0;
        if (!SDSurvFrac(m, causes, ages[i], s0, err)) return false;
        if (open) {
            if (!SDYearsLivedAfter(m, causes, ages[i], years, err)) return false;
        } else if (!SDSurvFrac(m, causes, ages[i + 1], s1, err) ||
                   !SDYearsLived(m, causes, ages[i], ages[i + 1] - ages[i], years, err)) {
            return false;
        }
        // Without survivors the interval has no rate (0/0): refuse rather than store one.
        if (years == 0.0) {
            err = "Err: No single-decrement survivors of causes " + causes + " at age " + FormatNumber(ages[i]) +
                  " in mortality " + m + ", so the scenario has no death rate there.";
            return false;
        }
        // A closed interval with s0 = 0.9, s1 = 0.8 and 0.85 years lived gets 0.1 / 0.85, about
        // 0.118. In the open one everybody left dies, so s0 = 0.2 with 4 years lived after gives
        // 0.05.
        rates[i] = ((open ? s0 : s0 - s1)) / years;
    }
    return true;
}

// The ages of every row of the source table (its values are not read: the
// scenario asks the source curve), which must hold a value column.
bool ReadScenarioAges(const PropertyTable& table, const std::string& tableName, const std::string& column,
                      const std::string& m, std::vector<double>& ages, std::string& err) {
    AgeTable read;
    if (!ReadAgeTable(table,
                      {.where = tableName + " table in mortality " + m,
                       .noAge = "No Age column in " + tableName + " table",
                       .use = false},
                      read, err)) {
        return false;
    }
    if (!table.Contains(column)) {
        err = "No " + column + " column in " + tableName + " table";
        return false;
    }
    // At least one row is needed: FromSurvivalFractions takes ages.back().
    if (read.ages.empty()) {
        err = "Empty Age column in " + tableName + " table";
        return false;
    }
    ages = std::move(read.ages);
    return true;
}

// Population is required and checked before anything is written. Date and BuildMethod are copied
// when the source has them and otherwise stay absent from the target; no other body property is
// carried over.
bool CopyBody(const Object& source, const std::string& m, Object& target, std::string& err) {
    if (!source.HasProperty("Population")) {
        err = "No Population property in mort object " + m;
        return false;
    }
    for (const char* property : {"Population", "Date", "BuildMethod"}) {
        if (const PropertyVector* values = source.m_Body.Find(property)) target.SetProperty(property, *values);
    }
    return true;
}

// The source must hold a DeathRates subtable, since the result of Find is dereferenced unchecked;
// CreateSDMortality tests for it first.
bool FromDeathRates(const Object& source, const std::string& m, const std::string& causes, Object& target,
                    std::string& err) {
    std::vector<double> ages;
    if (!ReadScenarioAges(*source.m_Subtables.Find("DeathRates"), "DeathRates", "Rate", m, ages, err)) return false;
    std::vector<double> rates;
    // The rates come first, so the target is still untouched if one of them cannot be computed.
    if (!SingleDecrementRates(m, causes, ages, rates, err) || !CopyBody(source, m, target, err)) return false;
    PropertyTable out;
    FromDoubleVector(out.At("Age"), ages);
    FromDoubleVector(out.At("Rate"), rates);
    target.SetSubtable("DeathRates", out);
    return true;
}

// The expectation of life at the last age under the causes alone, which
// the new object's open interval takes when the source has one (0 when
// nobody of the scenario is left there).
bool OpenLifeExpectancy(const std::string& m, const std::string& causes, double lastAge, double& openLifeExp,
                        std::string& err) {
    double survivors = 0.0, years = 0.0;
    if (!SDSurvFrac(m, causes, lastAge, survivors, err) || !SDYearsLivedAfter(m, causes, lastAge, years, err)) {
        return false;
    }
    // With 0.2 survivors and 3 years lived after the last age the expectation is 15. The test
    // keeps 0 / 0 out of the property.
    openLifeExp = survivors > 0.0 ? years / survivors : 0.0;
    return true;
}

// Needs a SurvivalFractions subtable in the source, which the caller has tested for.
bool FromSurvivalFractions(const Object& source, const std::string& m, const std::string& causes, Object& target,
                           std::string& err) {
    std::vector<double> ages;
    if (!ReadScenarioAges(*source.m_Subtables.Find("SurvivalFractions"), "SurvivalFractions", "SurvivalFraction", m,
                          ages, err)) {
        return false;
    }
    // The source's number only decides whether the target gets an OpenLifeExp: none for an absent
    // or negative one, otherwise a value computed anew for the causes.
    std::optional<double> open;
    if (!ReadNumberProperty(source, "OpenLifeExp", "mortality " + m, open, err)) return false;
    std::vector<double> fractions(ages.size(), 0.0);
    // Nothing is divided here, so an age without survivors simply stores 0, where the death rate
    // route would refuse it.
    for (std::size_t i = 0; i < ages.size(); ++i) {
        if (!SDSurvFrac(m, causes, ages[i], fractions[i], err)) return false;
    }
    double openLifeExp = 0.0;
    if (open && *open >= 0.0 && !OpenLifeExpectancy(m, causes, ages.back(), openLifeExp, err)) return false;
    if (!CopyBody(source, m, target, err)) return false;
    if (open && *open >= 0.0) target.SetProperty("OpenLifeExp", {PropertyValue(openLifeExp)});
    PropertyTable out;
    FromDoubleVector(out.At("Age"), ages);
    FromDoubleVector(out.At("SurvivalFraction"), fractions);
    target.SetSubtable("SurvivalFractions", out);
    return true;
}

}  // namespace

bool CreateScenarioMort(const std::string& newHandle, const std::string& mortHandle,
                        const std::string& scenarioHandle, std::string& err, std::string& handleOut) {
    std::string scenario;
    if (!GetObjPropertyString(scenarioHandle, "RESULTS", "Scenario", scenario, err)) return false;
    scenario = ToUpper(scenario);
    // Compared in upper case, so "MultiDec" is accepted too; the error message shows the
    // upper-case form.
    if (scenario != "MULTIDEC") {
        err = "Unknown scenario: " + scenario;
        return false;
    }
    std::string causes;
    if (!GetObjPropertyString(scenarioHandle, "RESULTS", "Cause", causes, err)) return false;
    return CreateSDMortality(newHandle, mortHandle, causes, err, handleOut);
}

bool CreateSDMortality(const std::string& newHandle, const std::string& mortHandle, const std::string& causes,
                       std::string& err, std::string& handleOut) {
    const std::string m = BaseName(mortHandle);
    ObjectPool& store = ObjectPool::Instance();
    const Object* found = store.Find(m, "MORTALITY");
    if (found == nullptr) {
        err = "No mortality object with handle " + m + " in the object pool";
        return false;
    }
    // A copy: the measures may build curves, and storing may replace the source.
    const Object source = *found;
    Object target;
    target.m_Name = BaseName(newHandle);
    target.m_Type = "MORTALITY";
    // DeathRates takes precedence: a source with both tables gives a target with death rates only.
    if (source.HasSubtable("DeathRates")) {
        if (!FromDeathRates(source, m, causes, target, err)) return false;
    } else if (source.HasSubtable("SurvivalFractions")) {
        if (!FromSurvivalFractions(source, m, causes, target, err)) return false;
    } else {
        err = m + ": unrecognized mortality type";
        return false;
    }
    // Storing comes after all measures have run, because they look at the source by name and the
    // new object may take that same name. handleOut is set on success only.
    handleOut = store.Add(target.m_Name, "MORTALITY", target);
    return true;
}
