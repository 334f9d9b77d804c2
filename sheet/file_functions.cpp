// The worksheet procedures that save objects to and load them from text
// files, and that name the data directory.
#include <optional>
#include <string>
#include <vector>

#include "sheet/answer.h"
#include "sheet/host_value.h"
#include "store/data_directory.h"
#include "store/object_file.h"

// SaveObjs(Handles, ObjectTypes, FileName, [Append]): always answers a text,
// the count saved or the failure.
OMBRY_EXPORT HostValue* xlSaveObjs(HostValue* handles, HostValue* objectTypes, HostValue* fileName,
                                   HostValue* append) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::vector<std::string> handleList;
        if (!HostValueToStringList(handles, handleList)) {
            message = "Err: Could not convert Handles to a string vector.";
            return nullptr;
        }
        std::vector<std::string> typeList;
        if (!HostValueToStringList(objectTypes, typeList)) {
            message = "Err: Could not covert ObjectTypes to a string vector.";
            return nullptr;
        }
        // One type serves every handle.
        if (typeList.size() == 1) typeList.assign(handleList.size(), typeList.front());
        std::string file;
        if (!HostValueToString(fileName, file)) {
            message = "Err: Could not convert FileName to a string.";
            return nullptr;
        }
        bool appendToFile = false;
        if (!IsMissing(append)) {
            double flag = 0.0;
            if (!HostValueToDouble(append, flag)) {
                message = "Err: Could not convert Append to a number.";
                return nullptr;
            }
            appendToFile = flag != 0.0;
        }
        std::string error;
        if (!SaveObjs(handleList, typeList, file, appendToFile, error)) {
            return NewHostString(error.empty() ? "Err: Problem saving objects to file" : error);
        }
        return NewHostString(std::to_string(handleList.size()) + " objects saved to file " + file + ".");
    });
}

// LoadObjs([Handles], [TargetType], FileName): one row (handle, type) per
// object stored, or a text when none was.
OMBRY_EXPORT HostValue* xlLoadObjs(HostValue* handles, HostValue* targetType, HostValue* fileName) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::vector<std::string> patterns{"*"};
        if (!IsMissing(handles)) {
            std::string one;
            if (HostValueToString(handles, one)) {
                patterns = {one};
            } else {
                patterns.clear();
                if (!HostValueToStringList(handles, patterns)) {
                    message = "Err: Could not convert Handles to a string or string vector.";
                    return nullptr;
                }
            }
        }
        std::string type = "*";
        if (!IsMissing(targetType) && !HostValueToString(targetType, type)) {
            message = "Err: Could not convert TargetType to a string.";
            return nullptr;
        }
        std::string file;
        if (!HostValueToString(fileName, file)) {
            message = "Err: Could not convert FileName to a string.";
            return nullptr;
        }
        // A single pattern and a list of one behave alike, so one path serves both.
        const std::optional<std::vector<Object>> objects = MatchObjectsInFile(patterns, type, file, message);
        if (!objects) return nullptr;
        if (objects->empty()) return NewHostString("No objects read from file " + file);
        // Refuse an answer the host cannot take before anything is stored.
        if (!CheckHostArraySize(static_cast<long long>(objects->size()), 2, message)) return nullptr;
        return NewHostArray(StoreLoadedObjects(*objects), true, message);
    });
}

// LoadObjsFromDataDirectory(DataDirectory): names the folder and catalogues it.
OMBRY_EXPORT HostValue* xlLoadObjsFromDataDirectory(HostValue* dataDirectory) {
    return AnswerCell([&](std::string&) -> HostResult {
        std::string folder;
        if (!HostValueToString(dataDirectory, folder)) {
            return NewHostString("Problem converting DataDirectory to a string");
        }
        std::string error;
        LoadObjsFromDataDirectory(folder, error);
        return NewHostString("Objects loaded from DataDirectory " + folder);
    });
}
