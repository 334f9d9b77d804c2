/*
 * Both candidates, the pool's object and the one read from a file, pass through the same
 * HasResultsType test, and out is assigned only after a candidate has passed it.
 */
#include "store/results_object.h"

#include <utility>

#include "store/data_directory.h"
#include "store/text.h"

namespace {

constexpr const char* kResultsObjectType = "RESULTS";

// IgnoreCase upper-cases only the stored text, so a wanted type given as "CsData" would match
// nothing.
bool HasResultsType(const Object& object, const std::string& resultsType, ResultsTypeMatch match) {
    const PropertyVector* type = object.m_Body.Find("ResultsType");
    if (type == nullptr || type->empty()) return false;
    const std::string text = type->front().ToString();
    return (match == ResultsTypeMatch::Exact ? text : ToUpper(text)) == resultsType;
}

}  // namespace

bool FindResultsObject(const std::string& handle, const std::string& resultsType, ResultsTypeMatch match,
                       Object& out) {
    if (const Object* stored = ObjectPool::Instance().Find(handle, kResultsObjectType);
        stored != nullptr && HasResultsType(*stored, resultsType, match)) {
        out = *stored;
        return true;
    }
    DataDirectory& directory = DataDirectory::Instance();
    if (!directory.Contains(handle, kResultsObjectType)) return false;
    // A failed read leaves read empty, which has no ResultsType.
    Object read;
    // The reader's message is dropped, because callers learn only whether an object was found.
    std::string ignored;
    directory.Read(handle, kResultsObjectType, read, ignored);
    if (!HasResultsType(read, resultsType, match)) return false;
    out = std::move(read);
    return true;
}
