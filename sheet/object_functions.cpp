// Worksheet functions that create, inspect, list and delete generic objects.
#include <array>
#include <string>
#include <vector>

#include "sheet/answer.h"
#include "sheet/arguments.h"
#include "store/object_ops.h"
#include "store/text.h"

namespace {

bool ReadInt(const HostValue* value, int& out, const char* failMessage, std::string& message) {
    if (HostValueToInt(value, out, true)) return true;
    message = failMessage;
    return false;
}

struct TripleMessages { const char* name; const char* columns; const char* values; };
constexpr std::array<TripleMessages, 5> kTripleMessages{{
    {"Err: Could not convert TableName to string", "Err: Could not conver TableCols to string vector",
     "Err: Could not convert TableValues to matrix of values"},
    {"Err: Could not convert TableName2 to string", "Err: Could not convert TableCols2 to string vector",
     "Err: Could not convert TableValues2 to matrix of values"},
    {"Err: Could not convert TableName3 to string", "Err: Could not convert TableCols3 to string vector",
     "Err: Could not convert TableValues3 to matrix of values"},
    {"Err: Could not convert TableName4 to string", "Err: Could not convert TableCols4 to string vector",
     "Err: Could not convert TableValues4 to matrix of values"},
    {"Err: Could not convert TableName5 to string", "Err: Could not convert TableCols5 to string vector",
     "Err: Could not convert TableValues5 to matrix of values"},
}};

// Reads the subtable triples in order until the first with a Missing member.
bool ReadTriples(const std::array<HostValue*, 15>& args, std::vector<SubtableArgs>& tables, std::string& message) {
    for (std::size_t k = 0; k < kTripleMessages.size(); ++k) {
        HostValue* name = args[3 * k];
        HostValue* columns = args[3 * k + 1];
        HostValue* values = args[3 * k + 2];
        if (IsMissing(name) || IsMissing(columns) || IsMissing(values)) return true;
        SubtableArgs table;
        if (!HostValueToString(name, table.name)) {
            message = kTripleMessages[k].name;
            return false;
        }
        if (!HostValueToStringList(columns, table.columns)) {
            message = kTripleMessages[k].columns;
            return false;
        }
        if (!HostValueToPropertyValueMatrix(values, table.values, false, false)) {
            message = kTripleMessages[k].values;
            return false;
        }
        tables.push_back(std::move(table));
    }
    return true;
}

HostResult Matrix(const PropertyMatrix& m, bool byRows, std::string& message) {
    return NewHostArray(m, byRows, message);
}

// GetObjInfo once Handle, ObjectType and PropertyNumber are read.
HostResult ObjectInfo(const std::string& handle, const std::string& type, int propertyNumber, HostValue* property,
                      HostValue* columnName, HostValue* rowNumber, std::string& message) {
    if (IsMissing(property) && propertyNumber < 0) {
        PropertyMatrix body;
        if (!GetObjBody(handle, type, body, message)) return nullptr;
        return Matrix(body, true, message);
    }
    std::string name;
    if (!ReadText(property, name, "Err: Could not convert Property to a string", message)) return nullptr;
    if (IsMissing(columnName) && IsMissing(rowNumber)) {
        PropertyVector values;
        if (!GetObjProperty(handle, type, name, propertyNumber, values, message)) return nullptr;
        return NewHostArrayFromList(values, true, message);
    }
    int row = 0;
    if (!IsMissing(rowNumber) && !ReadInt(rowNumber, row, "Err: Could not convert RowNumber to a number", message)) {
        return nullptr;
    }
    if (IsMissing(columnName) && row < 0) {
        PropertyMatrix table;
        if (!GetObjSubtable(handle, type, name, table, message)) return nullptr;
        return Matrix(table, false, message);
    }
    std::string column;
    if (!ReadText(columnName, column, "Err: Could not convert ColumnName to a string", message)) return nullptr;
    PropertyVector values;
    if (!GetObjColumn(handle, type, name, column, row, values, message)) return nullptr;
    return NewHostArrayFromList(values, false, message);
}

std::string CountText(int count) { return "Deleted " + IntToString(count) + " objects"; }

}  // namespace

OMBRY_EXPORT HostValue* xlCreateObj(HostValue* handle, HostValue* objectType, HostValue* bodyProps,
                                    HostValue* bodyValues, HostValue* tableName, HostValue* tableCols,
                                    HostValue* tableValues, HostValue* tableName2, HostValue* tableCols2,
                                    HostValue* tableValues2, HostValue* tableName3, HostValue* tableCols3,
                                    HostValue* tableValues3, HostValue* tableName4, HostValue* tableCols4,
                                    HostValue* tableValues4, HostValue* tableName5, HostValue* tableCols5,
                                    HostValue* tableValues5) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string name, type;
        std::vector<std::string> bodyNames;
        PropertyMatrix values;
        if (!ReadText(handle, name, "Err: Could not convert Handle to string", message) ||
            !ReadText(objectType, type, "Err: Could not convert ObjType to string", message)) {
            return nullptr;
        }
        if (!HostValueToStringList(bodyProps, bodyNames)) {
            message = "Err: Could not convert BodyProps to string vector";
            return nullptr;
        }
        if (!HostValueToPropertyValueMatrix(bodyValues, values, true, false)) {
            message = "Err: Could not convert BodyValues to matrix of values";
            return nullptr;
        }
        const std::array<HostValue*, 15> triples{tableName,  tableCols,  tableValues,  tableName2, tableCols2,
                                                 tableValues2, tableName3, tableCols3, tableValues3, tableName4,
                                                 tableCols4, tableValues4, tableName5, tableCols5, tableValues5};
        std::vector<SubtableArgs> tables;
        if (!ReadTriples(triples, tables, message)) return nullptr;
        std::string result;
        if (!CreateObj(name, type, bodyNames, values, tables, result, message)) return nullptr;
        return NewHostString(result);
    });
}

OMBRY_EXPORT HostValue* xlGetObj(HostValue* handle, HostValue* objectType) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string name, type, result;
        if (!ReadText(handle, name, "Problem converting Handle to a string", message) ||
            !ReadText(objectType, type, "Problem converting ObjectType to a string", message) ||
            !GetObj(name, type, result, message)) {
            return nullptr;
        }
        return NewHostString(result);
    });
}

OMBRY_EXPORT HostValue* xlGetObjInfo(HostValue* handle, HostValue* objectType, HostValue* property,
                                     HostValue* propertyNumber, HostValue* columnName, HostValue* rowNumber) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string name, type;
        int number = 0;
        if (!ReadText(handle, name, "Err: Could not convert Handle to a string", message) ||
            !ReadText(objectType, type, "Err: Could not convert ObjectType to a string", message)) {
            return nullptr;
        }
        if (!IsMissing(propertyNumber) &&
            !ReadInt(propertyNumber, number, "Err: Could not convert PropertyNumber to an integer", message)) {
            return nullptr;
        }
        return ObjectInfo(name, type, number, property, columnName, rowNumber, message);
    });
}

OMBRY_EXPORT HostValue* xlDisplayObj(HostValue* handle, HostValue* objectType) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string name, type;
        if (!ReadText(handle, name, "Err: Could not convert Handle to string", message) ||
            !ReadText(objectType, type, "Err: Could not convert ObjectType to string", message)) {
            return nullptr;
        }
        if (!ObjectPool::Instance().Contains(name, type)) {
            message = "Err: Object " + name + " of type " + type + " does not exist";
            return nullptr;
        }
        return Matrix(DisplayObj(name, type), true, message);
    });
}

OMBRY_EXPORT HostValue* xlDisplayObjLabels(HostValue* handle, HostValue* objectType, HostValue* tableName) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string name, type, table;
        if (!ReadText(handle, name, "Err: Could not convert Handle to a string", message) ||
            !ReadText(objectType, type, "Err: Could not convert ObjectType to a string", message)) {
            return nullptr;
        }
        ObjectPool& pool = ObjectPool::Instance();
        if (!pool.Contains(name, type)) {
            message = "Err: Object " + name + " of type " + type + " does not exist.";
            return nullptr;
        }
        const Object& o = pool.Get(name, type);
        if (IsMissing(tableName)) return NewHostStringColumn(o.m_Body.Keys(), message);
        if (!ReadText(tableName, table, "Err: Problem converting TableName to a string", message)) return nullptr;
        const PropertyTable* subtable = o.m_Subtables.Find(table);
        if (subtable == nullptr) {
            message = "Err: subtable " + table + " is not present in object " + name + " of type " + type + ".";
            return nullptr;
        }
        return NewHostStringColumn(subtable->Keys(), message);
    });
}

OMBRY_EXPORT HostValue* xlDisplaySubtableNames(HostValue* handle, HostValue* objectType) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string name, type;
        std::vector<std::string> names;
        if (!ReadText(handle, name, "Err: Could not convert Handle to a string", message) ||
            !ReadText(objectType, type, "Err: Could not convert ObjectType to a string", message) ||
            !DisplaySubtableNames(name, type, names, message)) {
            return nullptr;
        }
        return NewHostStringColumn(names, message);
    });
}

OMBRY_EXPORT HostValue* xlListObjs(HostValue* objectType) {
    return AnswerCell([&](std::string& message) -> HostResult {
        ObjectPool& pool = ObjectPool::Instance();
        PropertyMatrix rows;
        const auto addType = [&](const std::string& shownType, const std::string& lookupType) {
            for (const std::string& name : pool.ListNames(lookupType)) {
                rows.push_back(PropertyVector{PropertyValue(name), PropertyValue(shownType)});
            }
        };
        if (IsMissing(objectType)) {
            for (const std::string& type : pool.ListTypes()) addType(type, type);
        } else {
            std::string type;
            if (!ReadText(objectType, type, "Err: Could not convert ObjectType to a string", message)) return nullptr;
            addType(type, type);
        }
        return Matrix(rows, true, message);
    });
}

OMBRY_EXPORT HostValue* xlDeleteObjs(HostValue* handles, HostValue* objectType) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string type;
        if (!ReadText(objectType, type, "Err: Problem converting ObjectType to string", message)) return nullptr;
        ObjectPool& pool = ObjectPool::Instance();
        if (type.empty()) {
            if (!IsMissing(handles)) {
                message = "Handles cannot be specified if ObjectType is empty string";
                return nullptr;
            }
            return NewHostString(CountText(DeleteEveryObject()) + ".");
        }
        std::vector<std::string> names;
        if (IsMissing(handles)) {
            names = pool.ListNames(type);
        } else if (!HostValueToStringList(handles, names)) {
            message = "Problem converting Handles to a string vector";
            return nullptr;
        }
        const int count = DeleteObjs(names, std::vector<std::string>(names.size(), type));
        return NewHostString(CountText(count) + " of type " + type + ".");
    });
}
