/*
 * Copies and edits objects of the pool: each call looks up a source by base name and upper-cased
 * type, changes a local copy and hands it to Add as the last step. A failure therefore returns
 * before anything is added. CloneObj and ModifyObj report failures through error, while the
 * shorter clone functions return an empty handle. ModifyObj applies a list of edits through
 * ModifyBody and ModifySubtable, which share WriteValues for the entries themselves.
 */
#include "store/clone.h"

#include <algorithm>
#include <cstddef>

#include "store/text.h"

namespace {

// The stored object, looked up without creating its type in the registry,
// so that a call on an absent object leaves the registry exactly as it was.
const Object* FindSource(const std::string& name, const std::string& type) {
    return ObjectPool::Instance().Find(name, type);
}

// A copy of the source under newName; null when there is no source.
std::optional<Object> CopyAs(const std::string& newName, const std::string& name, const std::string& type) {
    const Object* source = FindSource(name, type);
    if (source == nullptr) return std::nullopt;
    Object copy = *source;
    copy.m_Name = newName;
    return copy;
}

std::string NotInPool(const std::string& name, const std::string& type) {
    return "Err: Object " + name + " of type " + type + " does not exist in the pool";
}

}  // namespace

bool CloneObj(const std::string& newName, const std::string& name, const std::string& type,
              const std::optional<PropertyTable>& body, const std::vector<std::string>& tableNames,
              const std::vector<std::optional<PropertyTable>>& tables, std::string& handle,
              std::string& error) {
    const std::string target = BaseName(newName);
    const std::string source = BaseName(name);
    const std::string upperType = ToUpper(type);
    std::optional<Object> copy = CopyAs(target, source, upperType);
    if (!copy) {
        error = NotInPool(source, upperType);
        return false;
    }
    // An overlay: properties that body does not name keep the source's values, whereas
    // CloneObjWithBody replaces the whole body.
    if (body) {
        for (const std::string& property : body->Keys()) copy->m_Body.At(property) = *body->Find(property);
    }
    // Names and tables are matched by position and the surplus of the longer list is ignored:
    // three names with two tables change two subtables.
    const std::size_t pairs = std::min(tableNames.size(), tables.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        if (tables[i]) {
            copy->SetSubtable(tableNames[i], *tables[i]);
        } else {
            // A name paired with no table asks for that subtable to be removed from the copy.
            copy->m_Subtables.Erase(tableNames[i]);
        }
    }
    handle = ObjectPool::Instance().Add(target, upperType, *copy);
    return true;
}

std::string CloneObjAs(const std::string& newName, const std::string& name, const std::string& type) {
    const std::string target = BaseName(newName);
    const std::string upperType = ToUpper(type);
    const std::optional<Object> copy = CopyAs(target, BaseName(name), upperType);
    // The empty string is the only sign of failure here; callers that need the reason use
    // CloneObj.
    if (!copy) return "";
    return ObjectPool::Instance().Add(target, upperType, *copy);
}

std::string CloneObjWithBody(const std::string& newName, const std::string& name, const std::string& type,
                             const PropertyTable& body) {
    const std::string target = BaseName(newName);
    const std::string upperType = ToUpper(type);
    std::optional<Object> copy = CopyAs(target, BaseName(name), upperType);
    if (!copy) return "";
    copy->m_Body = body;
    return ObjectPool::Instance().Add(target, upperType, *copy);
}

std::string CloneObjWithSubtable(const std::string& newName, const std::string& name, const std::string& type,
                                 const std::string& tableName, const PropertyTable& table) {
    const std::string target = BaseName(newName);
    const std::string upperType = ToUpper(type);
    std::optional<Object> copy = CopyAs(target, BaseName(name), upperType);
    if (!copy) return "";
    copy->SetSubtable(tableName, table);
    return ObjectPool::Instance().Add(target, upperType, *copy);
}

// Overwrites entries in place and never lengthens target. Empty values change nothing, and that
// early return also keeps the modulo below from dividing by zero.
void WriteValues(PropertyVector& target, int rowNumber, const PropertyVector& values) {
    const std::size_t n = values.size();
    if (n == 0) return;
    if (rowNumber < 0) {
        // A negative row means the whole column, with the values repeated as needed: two values a,
        // b over five entries give a, b, a, b, a.
        for (std::size_t k = 0; k < target.size(); ++k) target[k] = values[k % n];
        return;
    }
    // Writing stops at the end of the column: three values from row 2 (counted from 0) of a
    // four-entry column fill entries 2 and 3, and the third value is dropped.
    for (std::size_t k = 0; k < n && static_cast<std::size_t>(rowNumber) + k < target.size(); ++k) {
        target[static_cast<std::size_t>(rowNumber) + k] = values[k];
    }
}

bool ModifyBody(PropertyTable& body, const std::string& columnName, int rowNumber, const PropertyVector& values,
                bool columnMissing, bool valuesMissing, std::string& error) {
    // Tested first, so without a column name the whole body is cleared, whatever the values are,
    // and this cannot fail.
    if (columnMissing) {
        body.Clear();
        return true;
    }
    PropertyVector* property = body.Find(columnName);
    if (property == nullptr) {
        error = "Err: Body does not have  property " + columnName + ".";
        return false;
    }
    // Missing values delete the property, while values that are present but empty go to
    // WriteValues and leave it unchanged.
    if (valuesMissing) {
        body.Erase(columnName);
    } else {
        WriteValues(*property, rowNumber, values);
    }
    return true;
}

bool ModifySubtable(SubtableMap& subtables, const std::string& tableName, const std::string& columnName,
                    int rowNumber, const PropertyVector& values, bool columnMissing, bool valuesMissing,
                    std::string& error) {
    // Looked up before the missing-column case, so removing a subtable that does not exist is an
    // error, unlike clearing a body that is already empty.
    PropertyTable* table = subtables.Find(tableName);
    if (table == nullptr) {
        error = "Err: Subtable " + tableName + " does not exist.";
        return false;
    }
    if (columnMissing) {
        subtables.Erase(tableName);
        return true;
    }
    PropertyVector* column = table->Find(columnName);
    if (column == nullptr) {
        error = "Err: Subtable " + tableName + " does not have a column called " + columnName + ".";
        return false;
    }
    if (valuesMissing) {
        table->Erase(columnName);
    } else {
        WriteValues(*column, rowNumber, values);
    }
    return true;
}

bool ModifyObj(const std::optional<std::string>& newName, const std::string& name, const std::string& type,
               const std::vector<Modification>& sets, std::string& handle, std::string& error) {
    const std::string source = BaseName(name);
    const std::string upperType = ToUpper(type);
    const Object* stored = FindSource(source, upperType);
    if (stored == nullptr) {
        // The full stop is added here only; CloneObj reports the same text without it.
        error = NotInPool(source, upperType) + ".";
        return false;
    }
    Object result;
    // Without a new name the result is added under the source's own name.
    result.m_Name = newName ? BaseName(*newName) : source;
    result.m_Type = upperType;
    result.m_Body = stored->m_Body;
    result.m_Subtables = stored->m_Subtables;
    // Edits run in order on the same result, so a later one sees what earlier ones changed: once a
    // column is deleted, a second edit of it fails. The first failure ends the call with handle
    // not written.
    for (const Modification& set : sets) {
        // An edit that could not be read is reported only when its turn comes, so a failure in an
        // earlier edit is the one the caller sees.
        if (!set.m_ReadError.empty()) {
            error = set.m_ReadError;
            return false;
        }
        const bool applied =
            set.m_TableMissing
                ? ModifyBody(result.m_Body, set.m_ColumnName, set.m_RowNumber, set.m_Values, set.m_ColumnMissing,
                             set.m_ValuesMissing, error)
                : ModifySubtable(result.m_Subtables, set.m_TableName, set.m_ColumnName, set.m_RowNumber,
                                 set.m_Values, set.m_ColumnMissing, set.m_ValuesMissing, error);
        if (!applied) return false;
    }
    handle = ObjectPool::Instance().Add(result.m_Name, upperType, result);
    return true;
}
