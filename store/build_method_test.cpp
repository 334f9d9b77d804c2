#include "store/build_method.h"

#include <gtest/gtest.h>

namespace {

PropertyValue Int(int i) { return PropertyValue(i); }
PropertyValue Real(double x) { return PropertyValue(x); }
PropertyValue Text(const char* s) { return PropertyValue(s); }
PropertyValue Empty() { return PropertyValue(); }

struct ParseCase {
    const char* text;
    const char* name;
    std::vector<PropertyValue> elements;
};

// Each element is parsed whole: integer, else number, else quoted text, else empty.
const ParseCase kParses[] = {
    {"CONSTANT_FORCE", "CONSTANT_FORCE", {}},
    {"CONSTANT_FORCE:", "CONSTANT_FORCE", {}},  // the empty second piece has no elements
    {"TOPALS:1,,2", "TOPALS", {Int(1), Empty(), Int(2)}},
    {"TOPALS:1,", "TOPALS", {Int(1), Empty()}},
    {"M:2.5", "M", {Real(2.5)}},
    {"M:7", "M", {Int(7)}},
    {"M:\"X=1\"", "M", {Text("X=1")}},
    {"M:X=1", "M", {Empty()}},              // unquoted text survives only as an empty element
    {" HYBRID_FORCE", " HYBRID_FORCE", {}},   // the name is not trimmed
    {"hermite_force:1", "hermite_force", {Int(1)}},  // nor upper-cased
    {"M:\"x\"  ", "M", {Text("x")}},        // trailing blanks go before the quote test
    {"M:,", "M", {Empty(), Empty()}},
    // A quoted handle keeps its counter, and a quoted list its commas.
    {"BRASS:\"Std:0\"", "BRASS", {Text("Std:0")}},
    {"BRASS:\"Std:0\",1.5", "BRASS", {Text("Std:0"), Real(1.5)}},
    {"M:\"KNOTS=0,10\",3", "M", {Text("KNOTS=0,10"), Int(3)}},
};

TEST(ParseBuildMethod, SplitsNameAndElements) {
    for (const ParseCase& c : kParses) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        std::string name, error;
        std::vector<PropertyValue> elements{Int(99)};  // replaced, not appended to
        ASSERT_TRUE(ParseBuildMethod(c.text, name, elements, error)) << error;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(elements, c.elements);
    }
}

TEST(ParseBuildMethod, RefusesEmptyTextAndSecondColon) {
    for (const char* text : {"", "a:b:c", "TOPALS:1:2", "::", "M:\"a\":b"}) {
        SCOPED_TRACE(std::string("text '") + text + "'");
        std::string name = "kept", error;
        std::vector<PropertyValue> elements{Int(5)};
        EXPECT_FALSE(ParseBuildMethod(text, name, elements, error));
        EXPECT_EQ(error, "Problem parsing BuildMethod");
        EXPECT_EQ(name, "kept");
        EXPECT_EQ(elements, std::vector<PropertyValue>{Int(5)});
    }
}

}  // namespace
