// Worksheet function GridToObject: an object from one range of blocks, parsed
// by store/grid.h.
#include <string>

#include "sheet/answer.h"
#include "store/grid.h"

OMBRY_EXPORT HostValue* xlGridToObject(HostValue* handle, HostValue* objectType, HostValue* grid) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string name, type;
        if (!HostValueToString(handle, name)) {
            message = "Err: Could not convert Handle to a string.";
            return nullptr;
        }
        if (!HostValueToString(objectType, type)) {
            message = "Err: Could not convert ObjectType to a string";
            return nullptr;
        }
        // Empty cells are kept, as they separate the blocks.
        PropertyMatrix rows;
        if (!HostValueToPropertyValueMatrix(grid, rows, true, true)) {
            message = "Err: Could not convert Grid to a property value matrix.";
            return nullptr;
        }
        std::string result;
        if (!GridToObject(name, type, rows, result, message)) return nullptr;
        return NewHostString(result);
    });
}
