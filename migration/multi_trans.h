// The destination side of a migration curve. The transition methods live in
// a higher subsystem; a curve reaches them only through this interface and
// the registry below, which that subsystem fills by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/method_family.h"
#include "store/object.h"
#include "store/property_value.h"

class Migration;

// A destination-specific transition method that splits the migrants of a
// total migration curve by destination population. Population lists are
// comma-separated population codes; a leading "~" means every destination
// but those listed.
class MultiTransBuildMethod {
public:
    virtual ~MultiTransBuildMethod() = default;

    // Reads the object's "MigrationRatios" subtable and builds against curve,
    // which the method may keep and query (Migration::GetSF): the curve owns
    // the method and outlives it.
    virtual bool Build(const Object& obj, const Migration& curve, std::string& err) = 0;
    // The share of the people at age 0 who have not migrated by x and will
    // later leave for one of the destinations; over all destinations S(x).
    virtual bool PopSurvFrac(const std::string& populations, double x, double& out, std::string& err) const = 0;
    // The product of the destinations' single-decrement survival fractions at x.
    virtual bool PopSDSurvFrac(const std::string& populations, double x, double& out, std::string& err) const = 0;

    // The extra-info elements of the "MultiTransBuildMethod" property, set
    // before the build.
    std::vector<PropertyValue> m_ExtraInfo;

protected:
    MultiTransBuildMethod() = default;
    MultiTransBuildMethod(const MultiTransBuildMethod&) = default;
    MultiTransBuildMethod& operator=(const MultiTransBuildMethod&) = default;
};

// Transition methods by exact name; each registers with
// MultiTransBuildMethodFamily::Register<Method>("NAME").
using MultiTransBuildMethodFamily = MethodFamily<MultiTransBuildMethod>;
inline NameRegistry<MultiTransBuildMethod>& MultiTransBuildMethodRegistry() {
    return MultiTransBuildMethodFamily::Registry();
}

// The object has a "MigrationRatios" subtable.
bool HasMigrationRatios(const Object& obj);

// The population and destination codes of an object with "MigrationRatios":
// the population is the "Population" property (the part after the '/' when
// it holds one; left unchanged when it holds more than one), the codes are
// the upper-cased names of the table's population columns (every column but
// "Age" and "Use", or but "StartAge", "EndAge" and "Use"). Fails without
// "Population", without "Age" or "StartAge"-"EndAge" columns and without
// population columns.
bool GetMigrationPopulations(const Object& obj, std::string& population, std::vector<std::string>& codes,
                             std::string& err);

// Creates the method named by the body property "MultiTransBuildMethod"
// (default "CONSTANT_RATIO"; a method name with optional extra info as in a
// build-method string) and builds it on the object and curve; null with the
// message on failure ("Unknown MultiTransBuildMethod: " + name when no such
// method is registered).
std::unique_ptr<MultiTransBuildMethod> CreateMultiTransBuildMethod(const Object& obj, const Migration& curve,
                                                                   std::string& err);
