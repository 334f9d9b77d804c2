// Deriving a stored object from another: copies under a new or the same name
// with body properties merged or subtables replaced or removed (CloneObj), and
// changes of single values, whole properties, columns or subtables
// (ModifyObj). The source is never changed in place: the result is a complete
// new object stored with ObjectPool::Add, and a call that fails stores nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/object.h"
#include "store/property_value.h"

// Copies the object (name, type) as newName. Body properties given in body
// are set on the copy (an existing one keeps its place and letter case); then,
// for each i below the smaller count, tables[i] replaces subtable
// tableNames[i] whole, or removes it when none. Names may be handles; the type
// is upper-cased. On success handle is the new handle; when the source is
// absent, error is set and nothing is stored.
bool CloneObj(const std::string& newName, const std::string& name, const std::string& type,
              const std::optional<PropertyTable>& body, const std::vector<std::string>& tableNames,
              const std::vector<std::optional<PropertyTable>>& tables, std::string& handle,
              std::string& error);

// Copies the object (name, type) as newName, unchanged, with its body replaced
// whole, or with one subtable set. Each returns the new handle, or the empty
// text (storing nothing) when the source does not exist.
std::string CloneObjAs(const std::string& newName, const std::string& name, const std::string& type);
std::string CloneObjWithBody(const std::string& newName, const std::string& name, const std::string& type,
                             const PropertyTable& body);
std::string CloneObjWithSubtable(const std::string& newName, const std::string& name, const std::string& type,
                                 const std::string& tableName, const PropertyTable& table);

// One argument set of ModifyObj. A missing table name makes the set change
// the body; a missing column name clears the body or drops the subtable; missing
// values drop the property or column. A set whose arguments did not convert
// carries its reader's message in m_ReadError and fails when its turn comes.
struct Modification {
    std::string m_TableName;
    std::string m_ColumnName;
    int m_RowNumber = 0;  // first position written; negative fills the whole vector
    PropertyVector m_Values;
    bool m_TableMissing = true;
    bool m_ColumnMissing = true;
    bool m_ValuesMissing = true;
    std::string m_ReadError;
};

// Writes values into target without changing its length: a negative row
// number fills every position k with values[k mod n]; otherwise positions
// rowNumber, rowNumber+1, ... get the values in order while both last.
// An empty values vector writes nothing.
void WriteValues(PropertyVector& target, int rowNumber, const PropertyVector& values);

// One set applied to a body: clear it (column missing), drop the property
// (values missing) or write into it. False with a message when the property
// is absent.
bool ModifyBody(PropertyTable& body, const std::string& columnName, int rowNumber, const PropertyVector& values,
                bool columnMissing, bool valuesMissing, std::string& error);
// One set applied to subtables: drop the subtable (column missing), drop the
// column (values missing) or write into it. False with a message when the
// subtable or the column is absent.
bool ModifySubtable(SubtableMap& subtables, const std::string& tableName, const std::string& columnName,
                    int rowNumber, const PropertyVector& values, bool columnMissing, bool valuesMissing,
                    std::string& error);

// Applies the sets in order to working copies of the object (name, type) and
// stores the result under newName when given, else under name (replacing the
// source). The first failure ends the call and nothing is stored. With no
// sets the object is stored again unchanged.
bool ModifyObj(const std::optional<std::string>& newName, const std::string& name, const std::string& type,
               const std::vector<Modification>& sets, std::string& handle, std::string& error);
