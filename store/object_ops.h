// The object operations behind the worksheet functions that create, inspect,
// list and delete generic objects. Each returns true (or a count) and writes
// its message into the text the caller supplies.
#pragma once

#include <string>
#include <vector>

#include "store/object.h"
#include "store/property_value.h"

// One subtable as read from the worksheet: its name, column names, and one
// vector per column.
struct SubtableArgs {
    std::string name;
    std::vector<std::string> columns;
    PropertyMatrix values;
};

// Builds an object from names paired with values by position and stores it
// under BaseName(name) and the upper-cased type. At most five subtables.
bool CreateObj(const std::string& name, const std::string& type, const std::vector<std::string>& bodyNames,
               const PropertyMatrix& bodyValues, const std::vector<SubtableArgs>& tables, std::string& handle,
               std::string& error);

// The current handle of a stored object.
bool GetObj(const std::string& handle, const std::string& type, std::string& outHandle, std::string& error);
// The values of a body property: all of them for a negative number, else the one at that position.
bool GetObjProperty(const std::string& handle, const std::string& type, const std::string& property,
                    int propertyNumber, PropertyVector& values, std::string& error);
// One vector per body property: its name, then its values.
bool GetObjBody(const std::string& handle, const std::string& type, PropertyMatrix& body, std::string& error);
// The values of a subtable column: all of them for a negative row, else the one at that row.
bool GetObjColumn(const std::string& handle, const std::string& type, const std::string& subtable,
                  const std::string& column, int rowNumber, PropertyVector& values, std::string& error);
// One vector per column of a subtable: its name, then its values.
bool GetObjSubtable(const std::string& handle, const std::string& type, const std::string& subtable,
                    PropertyMatrix& table, std::string& error);
// The first value of a body property as text, integer or double.
bool GetObjPropertyString(const std::string& handle, const std::string& type, const std::string& property,
                          std::string& out, std::string& error);
bool GetObjPropertyInt(const std::string& handle, const std::string& type, const std::string& property,
                       int& out, std::string& error);
bool GetObjPropertyDouble(const std::string& handle, const std::string& type, const std::string& property,
                          double& out, std::string& error);
// The object laid out for a sheet: body rows, then each subtable under its
// name with a heading row, starting in the second column. Empty when absent.
PropertyMatrix DisplayObj(const std::string& handle, const std::string& type);
bool DisplaySubtableNames(const std::string& handle, const std::string& type, std::vector<std::string>& names,
                          std::string& error);
// Deletes handles[i] of types[i] (types at least as long); the number removed.
int DeleteObjs(const std::vector<std::string>& handles, const std::vector<std::string>& types);
// Deletes every object of every type and forgets the types, so that the
// store starts again without any; the number removed.
int DeleteEveryObject();
