// What the build methods of every curve family (mortality, fertility,
// population, migration) share beside their builds and their one query: the
// elements of their build-method string, whether they hold a curve and the
// text a query fails with before that (each method's own), and the parameter
// tables, which a method without one refuses. Each family base derives from
// it and adds its builds and its checked query.
#pragma once

#include <string>
#include <vector>

#include "store/object.h"
#include "store/property_value.h"

class BuildMethodBase {
public:
    virtual ~BuildMethodBase() = default;

    // Whether the method holds a curve to query, and the text its query
    // fails with before that.
    virtual bool IsBuilt() const = 0;
    virtual std::string NotBuiltMessage() const = 0;
    // Defaults fail with "GetParametersTable not implemented for this
    // buildmethod." and "SetParametersTable not implemented for this buildmethod.".
    virtual bool GetParametersTable(PropertyTable& table, std::string& err) const;
    virtual bool SetParametersTable(const PropertyTable& table, std::string& err);

    std::vector<PropertyValue> GetExtraInfo() const { return m_ExtraInfo; }

    // The elements of the build-method string, set by the owner of the
    // method before the build and interpreted by the method.
    std::vector<PropertyValue> m_ExtraInfo;

protected:
    BuildMethodBase() = default;
    BuildMethodBase(const BuildMethodBase&) = default;
    BuildMethodBase& operator=(const BuildMethodBase&) = default;

    // True when the method is built; otherwise false with NotBuiltMessage().
    bool CheckBuilt(std::string& err) const;
};

// True when the age x is a number; otherwise false with notANumber.
bool CheckAgeIsNumber(double x, const char* notANumber, std::string& err);
