// Named exceptions to the properties every method of a family keeps: a
// method whose definition lets its curve break one of them (a survival curve
// that may rise, a density that may dip below 0) is listed once, with the
// reason, in its family's list, which the family's contract test and the
// fuzz targets both read.
#pragma once

#include <span>
#include <string_view>

struct MethodException {
    const char* name;
    const char* reason;
};

// The reason listed for name, or null when the method keeps the property.
inline const char* FindMethodException(std::span<const MethodException> list, std::string_view name) {
    for (const MethodException& e : list) {
        if (name == e.name) return e.reason;
    }
    return nullptr;
}
