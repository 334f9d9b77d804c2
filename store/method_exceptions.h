// Named exceptions to the properties every method of a family keeps: a
// method whose definition lets its curve break one of them (a survival curve
// that may rise, a density that may dip below 0) is listed once, with the
// reason, in its family's list, which the family's contract test and the
// fuzz targets both read.
#pragma once

#include <span>
#include <string_view>

struct MethodException {
    // Where the curve may break the property: anywhere (the contract test's
    // smooth fixtures too); only on data far from those fixtures (a law whose
    // fitted parameters bend it below 0 there); or only between the nodes it
    // was built through, as such data may make it (at the nodes the property
    // holds).
    enum class Scope { kAnywhere, kOnSomeData, kBetweenNodes };

    const char* name;
    const char* reason;
    Scope scope = Scope::kAnywhere;
};

// The entry listed for name, or null when the method keeps the property.
inline const MethodException* FindMethodException(std::span<const MethodException> list, std::string_view name) {
    for (const MethodException& e : list) {
        if (name == e.name) return &e;
    }
    return nullptr;
}

// The method may break the property even on the contract test's smooth
// fixtures: the test skips its check of it.
inline bool BreaksAnywhere(const MethodException* e) {
    return e != nullptr && e->scope == MethodException::Scope::kAnywhere;
}
