// Worksheet functions that derive a stored object from another: CloneObj and
// ModifyObj. They read the arguments and leave the work to store/clone.h.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "sheet/answer.h"
#include "sheet/arguments.h"
#include "store/clone.h"

namespace {

// A range read as named vectors: by rows, one property per worksheet row
// (name, then values); by columns, one column per worksheet column (name on
// top). Each vector needs a text name and at least one value. A later name
// equal to an earlier one but for case replaces its values. On false the
// output is left as it was.
bool HostValueToPropertyTable(const HostValue* value, PropertyTable& table, bool byRows) {
    PropertyMatrix vectors;
    if (!HostValueToPropertyValueMatrix(value, vectors, byRows, false)) return false;
    PropertyTable read;
    for (const PropertyVector& vector : vectors) {
        if (vector.size() < 2 || !vector.front().IsString()) return false;
        read.At(vector.front().GetString()) = PropertyVector(vector.begin() + 1, vector.end());
    }
    table = std::move(read);
    return true;
}

// Reads the (TableName, TableBody) pairs; a pair whose name is Missing is
// skipped, a Missing body asks for the subtable's removal.
bool ReadClonePairs(const std::array<HostValue*, 10>& args, std::vector<std::string>& names,
                    std::vector<std::optional<PropertyTable>>& tables, std::string& message) {
    for (std::size_t k = 0; k < args.size() / 2; ++k) {
        HostValue* name = args[2 * k];
        HostValue* body = args[2 * k + 1];
        if (IsMissing(name)) continue;
        const std::string suffix = k == 0 ? "" : std::to_string(k + 1);
        std::string tableName;
        if (!ReadText(name, tableName, "Err: Could not convert TableName" + suffix + " to a string", message)) {
            return false;
        }
        names.push_back(tableName);
        if (IsMissing(body)) {
            tables.emplace_back(std::nullopt);
            continue;
        }
        PropertyTable table;
        if (!HostValueToPropertyTable(body, table, false)) {
            message = "Err: Could not convert TableBody" + suffix + " to a table";
            return false;
        }
        tables.emplace_back(std::move(table));
    }
    return true;
}

// Reads one ModifyObj argument set; suffix is "" for the first set and "2",
// "3", "4" for the others. Missing arguments keep their defaults.
bool ReadModification(const std::string& suffix, const HostValue* tableName, const HostValue* colName,
                      const HostValue* rowNum, const HostValue* vals, Modification& set, std::string& error) {
    set.m_TableMissing = IsMissing(tableName);
    set.m_ColumnMissing = IsMissing(colName);
    set.m_ValuesMissing = IsMissing(vals);
    if (!set.m_TableMissing &&
        !ReadText(tableName, set.m_TableName, "Err: Problem converting TableName" + suffix + " to a string.", error)) {
        return false;
    }
    if (!set.m_ColumnMissing &&
        !ReadText(colName, set.m_ColumnName, "Err: Problem converting ColName" + suffix + " to a string.", error)) {
        return false;
    }
    if (!IsMissing(rowNum) && !HostValueToInt(rowNum, set.m_RowNumber, true)) {
        error = "Err: Problem converting RowNum" + suffix + " to integer.";
        return false;
    }
    if (!set.m_ValuesMissing && !HostValueToPropertyValueList(vals, set.m_Values, false)) {
        error = "Err: Problem converting Vals" + suffix + " to property value vector.";
        return false;
    }
    return true;
}

// Reads the sets that are present, in order. A set that does not convert is
// kept with its message and ends the list: ModifyObj reports it only after
// the earlier sets applied, so their failures come first.
std::vector<Modification> ReadModifications(const std::array<HostValue*, 16>& args) {
    std::vector<Modification> sets;
    for (std::size_t s = 0; s < 4; ++s) {
        HostValue* const* set = &args[4 * s];
        if (IsMissing(set[0]) && IsMissing(set[1]) && IsMissing(set[2]) && IsMissing(set[3])) continue;
        const std::string suffix = s == 0 ? "" : std::to_string(s + 1);
        Modification read;
        if (!ReadModification(suffix, set[0], set[1], set[2], set[3], read, read.m_ReadError)) {
            sets.push_back(std::move(read));
            break;
        }
        sets.push_back(std::move(read));
    }
    return sets;
}

}  // namespace

OMBRY_EXPORT HostValue* xlCloneObj(HostValue* newHandle, HostValue* handle, HostValue* objectType, HostValue* body,
                                   HostValue* tableName, HostValue* tableBody, HostValue* tableName2,
                                   HostValue* tableBody2, HostValue* tableName3, HostValue* tableBody3,
                                   HostValue* tableName4, HostValue* tableBody4, HostValue* tableName5,
                                   HostValue* tableBody5) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string name, newName, type;
        if (!ReadText(handle, name, "Err: Could not convert Handle to a string", message)) return nullptr;
        if (IsMissing(newHandle)) {
            newName = name;
        } else if (!ReadText(newHandle, newName, "Err: Could not convert NewHandle to a string", message)) {
            return nullptr;
        }
        if (!ReadText(objectType, type, "Err: Could not convert ObjectType to a string", message)) return nullptr;
        std::optional<PropertyTable> newBody;
        if (!IsMissing(body)) {
            PropertyTable read;
            if (!HostValueToPropertyTable(body, read, true)) {
                message = "Err: Could not convert Body to table";
                return nullptr;
            }
            newBody = std::move(read);
        }
        const std::array<HostValue*, 10> pairs{tableName,  tableBody,  tableName2, tableBody2, tableName3,
                                               tableBody3, tableName4, tableBody4, tableName5, tableBody5};
        std::vector<std::string> names;
        std::vector<std::optional<PropertyTable>> tables;
        if (!ReadClonePairs(pairs, names, tables, message)) return nullptr;
        std::string result;
        if (!CloneObj(newName, name, type, newBody, names, tables, result, message)) return nullptr;
        return NewHostString(result);
    });
}

OMBRY_EXPORT HostValue* xlModifyObj(HostValue* newHandle, HostValue* handle, HostValue* objectType,
                                    HostValue* tableName, HostValue* colName, HostValue* rowNum, HostValue* vals,
                                    HostValue* tableName2, HostValue* colName2, HostValue* rowNum2,
                                    HostValue* vals2, HostValue* tableName3, HostValue* colName3,
                                    HostValue* rowNum3, HostValue* vals3, HostValue* tableName4,
                                    HostValue* colName4, HostValue* rowNum4, HostValue* vals4) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::optional<std::string> newName;
        if (!IsMissing(newHandle)) {
            std::string read;
            if (!ReadText(newHandle, read, "Err: Could not convert NewHandle to a string.", message)) return nullptr;
            newName = read;
        }
        std::string name, type;
        if (!ReadText(handle, name, "Err: Could not convert Handle to a string.", message) ||
            !ReadText(objectType, type, "Err: Could not convert ObjectType to string.", message)) {
            return nullptr;
        }
        const std::array<HostValue*, 16> sets{tableName,  colName,  rowNum,  vals,  tableName2, colName2,
                                              rowNum2,    vals2,    tableName3, colName3, rowNum3, vals3,
                                              tableName4, colName4, rowNum4, vals4};
        std::string result;
        if (!ModifyObj(newName, name, type, ReadModifications(sets), result, message)) return nullptr;
        return NewHostString(result);
    });
}
