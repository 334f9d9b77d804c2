#include "migration/multi_trans.h"

#include "store/build_method.h"
#include "store/text.h"

bool HasMigrationRatios(const Object& obj) { return obj.HasSubtable("MigrationRatios"); }

bool GetMigrationPopulations(const Object& obj, std::string& population, std::vector<std::string>& codes,
                             std::string& err) {
    const PropertyVector* property = obj.m_Body.Find("Population");
    if (property == nullptr || property->empty()) {
        err = "Err: No population property in migration " + obj.m_Name;
        return false;
    }
    const std::vector<std::string> pieces = Split(property->front().ToString(), '/');
    if (pieces.size() == 1) population = pieces[0];
    if (pieces.size() == 2) population = pieces[1];
    const PropertyTable* table = obj.m_Subtables.Find("MigrationRatios");
    if (table == nullptr) {
        err = "Migration object " + obj.m_Name + " has no MigrationRatios table";
        return false;
    }
    std::vector<std::string> notCodes;
    if (table->Contains("Age")) {
        notCodes = {"AGE", "USE"};
    } else if (table->Contains("StartAge") && table->Contains("EndAge")) {
        notCodes = {"STARTAGE", "ENDAGE", "USE"};
    } else {
        err = "No Age or StartAge-EndAge columns in MigrationRatios table in migration object " + obj.m_Name;
        return false;
    }
    std::vector<std::string> found;
    for (const std::string& column : table->Keys()) {
        const std::string code = ToUpper(column);
        bool isCode = true;
        for (const std::string& other : notCodes) isCode = isCode && code != other;
        if (isCode) found.push_back(code);
    }
    if (found.empty()) {
        err = "MigrationRatios table has no population columns";
        return false;
    }
    codes = std::move(found);
    return true;
}

std::unique_ptr<MultiTransBuildMethod> CreateMultiTransBuildMethod(const Object& obj, const Migration& curve,
                                                                   std::string& err) {
    std::string text = "CONSTANT_RATIO";
    const PropertyVector* property = obj.m_Body.Find("MultiTransBuildMethod");
    if (property != nullptr && !property->empty()) text = property->front().ToString();
    std::string name;
    std::vector<PropertyValue> extraInfo;
    if (!ParseBuildMethod(text, name, extraInfo, err)) return nullptr;
    std::unique_ptr<MultiTransBuildMethod> method = MultiTransBuildMethodFamily::CreateWithExtraInfo(
        name, std::move(extraInfo), "Unknown MultiTransBuildMethod: ", err);
    if (!method) return nullptr;
    if (!method->Build(obj, curve, err)) return nullptr;
    return method;
}
