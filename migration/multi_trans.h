// The destination side of a migration curve. The transition methods live in
// a higher subsystem; a curve reaches them only through this interface and
// the registry below, which that subsystem fills by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/method_family.h"
#include "store/object.h"
#include "store/property_value.h"

class Migration;

// The validated content of a "MigrationRatios" subtable: how the moves of
// each kept row divide among the destination populations.
struct MigrationRatiosData {
    std::int32_t m_NumRows = 0;
    std::int32_t m_NumCodes = 0;
    std::vector<std::string> m_Codes;           // population column names, upper case, in column order
    std::vector<double> m_StartAges;            // ascending (equal ages allowed)
    std::vector<double> m_EndAges;
    std::vector<std::vector<double>> m_Ratios;  // one row per kept row, scaled to sum 1

    // At most one row, or every row ending exactly where the next starts.
    bool IsContiguous() const;
};

// Reads the object's "MigrationRatios" subtable, in its age form ("Age",
// population columns, optional "Use": a row ends at the next row's age, the
// last at Age + 1) or its interval form ("StartAge", "EndAge", population
// columns, optional "Use"). Every other column is a population; rows with
// Use 0 or less are left out. Texts where numbers belong, negative ratios,
// ratios of NaN or infinity, rows whose ratios sum to 0 and kept start ages
// that fall are refused.
// out is written only on success.
bool ReadMigrationRatios(const Object& obj, MigrationRatiosData& out, std::string& err);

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
// the population is the "Population" property (the whole text without a
// '/', the part after it with one; left unchanged, without an error, when
// the text is empty or holds more than one), the codes those of
// ReadMigrationRatios, which reads the whole table. Fails without "Population" and with the reader's messages.
bool GetMigrationPopulations(const Object& obj, std::string& population, std::vector<std::string>& codes,
                             std::string& err);

// Creates the method named by the body property "MultiTransBuildMethod"
// (default "CONSTANT_RATIO"; a method name with optional extra info as in a
// build-method string) and builds it on the object and curve; null with the
// message on failure ("Unknown MultiTransBuildMethod: " + name when no such
// method is registered).
std::unique_ptr<MultiTransBuildMethod> CreateMultiTransBuildMethod(const Object& obj, const Migration& curve,
                                                                   std::string& err);
