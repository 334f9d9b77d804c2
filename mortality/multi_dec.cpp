/*
 * Chooses a cause-of-death method by the name in the object's body, builds it on the total curve
 * and hands it over only when the build succeeded.
 */
#include "mortality/multi_dec.h"

bool HasDeathRatios(const Object& obj) { return obj.HasSubtable("DeathRatios"); }

std::unique_ptr<MultiDecBuildMethod> CreateMultiDecBuildMethod(const Object& obj, const Mortality& curve,
                                                               std::string& err) {
    std::string name = "CONSTANT_RATIO";
    const PropertyVector* property = obj.m_Body.Find("MultiDecBuildMethod");
    // A property that is present but empty keeps the default name.
    if (property != nullptr && !property->empty()) name = property->front().ToString();
    std::unique_ptr<MultiDecBuildMethod> method =
        MultiDecBuildMethodFamily::Create(name, "Unknown MultiDecBuildMethod: ", err);
    if (!method) return nullptr;
    if (!method->Build(obj, curve, err)) return nullptr;
    return method;
}
