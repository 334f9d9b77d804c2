// The persons of a population curve, for the methods that weigh their fits by
// exposure. Population curves are built in a folder above this one; it
// supplies these answers once at start-up, so no include runs back up.
#pragma once

#include <string>

struct PopulationCounts {
    // true where the handle names a curve that builds, else false with its message.
    bool (*check)(const std::string& handle, std::string& err);
    // out = N(x), the persons below age x.
    bool (*below)(const std::string& handle, double x, double& out, std::string& err);
    // out = N(x + h) - N(x), the persons aged between x and x + h.
    bool (*between)(const std::string& handle, double x, double h, double& out, std::string& err);
};

// Called by the population curves' start-up; a later call replaces the answers.
void SupplyPopulationCounts(const PopulationCounts& counts);

// Each answers through the supplied counts, or without them fails with
// "Err: PCurve object " + handle + " does not exist in the pool.".
bool CheckPopulationCurve(const std::string& handle, std::string& err);
bool PersonsBelow(const std::string& handle, double x, double& out, std::string& err);
bool PersonsBetween(const std::string& handle, double x, double h, double& out, std::string& err);
