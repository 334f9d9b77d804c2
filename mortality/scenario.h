// Scenario mortality: a new "MORTALITY" object derived from an existing one.
// The one scenario, "MULTIDEC", keeps only the listed causes of death: the
// new object holds the single-decrement death rates (or survival fractions)
// of the cause list at the existing object's ages.
#pragma once

#include <string>

// Reads "Scenario" (upper-cased; only "MULTIDEC") and "Cause" of the
// "RESULTS" object scenarioHandle and calls CreateSDMortality.
bool CreateScenarioMort(const std::string& newHandle, const std::string& mortHandle,
                        const std::string& scenarioHandle, std::string& err, std::string& handleOut);
// Stores under BaseName(newHandle) a copy of the existing object's
// "Population", "Date" and "BuildMethod" with a "DeathRates" or
// "SurvivalFractions" subtable of the single-decrement values of causes;
// handleOut receives the store's handle. Nothing is stored on failure.
// A survival-fraction source with an open interval (an "OpenLifeExp" of 0
// or more) passes it on as the causes' own expectation of life at its last
// age; a death-rate source holds it in its last rate.
bool CreateSDMortality(const std::string& newHandle, const std::string& mortHandle, const std::string& causes,
                       std::string& err, std::string& handleOut);
