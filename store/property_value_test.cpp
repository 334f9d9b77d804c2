/*
 * Checks property values through their public functions: which kind a text becomes, what a read
 * gives when the kind does not match, the two text forms, and the vector and matrix conversions.
 * Two tables drive the parsing and formatting tests, with text from the row put into the trace so
 * that a failure points to its input. Where payloads left by earlier setters are part of the
 * check, the order of the steps matters.
 */
#include "store/property_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The field i is compared only for Int rows and d only for Double rows, while s is compared for
// every row, since parsing a number leaves the string payload empty.
struct FromTextCase { const char* text; PropertyKind kind; int i; double d; const char* s; };
const FromTextCase kFromText[] = {
    {"42", PropertyKind::Int, 42, 0, ""},
    {" 42", PropertyKind::Int, 42, 0, ""},
    {"42 ", PropertyKind::Empty, 0, 0, ""},
    {"-7", PropertyKind::Int, -7, 0, ""},
    {"+7", PropertyKind::Int, 7, 0, ""},
    {"1.0", PropertyKind::Double, 0, 1.0, ""},
    {"1e5", PropertyKind::Double, 0, 100000.0, ""},
    {".5", PropertyKind::Double, 0, 0.5, ""},
    {"4294967296", PropertyKind::Double, 0, 4294967296.0, ""},
    {"", PropertyKind::Empty, 0, 0, ""},
    {"   ", PropertyKind::Empty, 0, 0, ""},
    {"-", PropertyKind::Empty, 0, 0, ""},
    {"+", PropertyKind::Empty, 0, 0, ""},
    {"\"ABC\"", PropertyKind::String, 0, 0, "ABC"},
    {"\"ABC\"  \t", PropertyKind::String, 0, 0, "ABC"},
    {" \"ABC\"", PropertyKind::Empty, 0, 0, ""},
    {"\"\"", PropertyKind::String, 0, 0, ""},
    {"\"", PropertyKind::Empty, 0, 0, ""},
    {"ABC", PropertyKind::Empty, 0, 0, ""},
    {"0x1A", PropertyKind::Empty, 0, 0, ""},
    {"\"a\"b\"", PropertyKind::String, 0, 0, "a\"b"},
    {"\"a\tb \"", PropertyKind::String, 0, 0, "a\tb "},
    {"\"x\"\r", PropertyKind::Empty, 0, 0, ""},  // CR is not trimmed
};

TEST(PropertyValue, FromTextRecognisesIntegerNumberQuotedText) {
    for (const FromTextCase& c : kFromText) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        const PropertyValue v = ParsePropertyValue(c.text);
        EXPECT_EQ(v.GetKind(), c.kind);
        // The number checks depend on the kind because reads convert: "42" gives 42.0 from
        // GetDouble although its row holds 0 for d.
        if (c.kind == PropertyKind::Int) {
            EXPECT_EQ(v.GetInt(), c.i);
        }
        if (c.kind == PropertyKind::Double) {
            EXPECT_EQ(v.GetDouble(), c.d);
        }
        if (c.kind == PropertyKind::Empty || c.kind == PropertyKind::String) {
            EXPECT_EQ(v.GetInt(), 0);  // the payloads a default value starts with
            EXPECT_EQ(v.GetDouble(), 0.0);
        }
        EXPECT_EQ(v.GetString(), c.s);
    }
}

TEST(PropertyValue, SettersKeepOtherPayloads) {
    PropertyValue v(5);
    v.SetString("x");
    EXPECT_EQ(v.GetInt(), 5);  // a String gives its integer payload
    v.SetDouble(2.5);
    EXPECT_EQ(v.GetString(), "x");
    v.SetEmpty();
    EXPECT_EQ(v.ToString(), "x");  // Empty shows the text payload
    v.FromText("junk");  // Empty leaves every payload
    // An Empty value gives its raw double payload, here the 2.5 set before the text "junk" was
    // refused.
    EXPECT_EQ(v.GetDouble(), 2.5);
}

TEST(PropertyValue, NumericReads) {
    // Truncation goes toward zero; rounding down would give -3.
    EXPECT_EQ(PropertyValue(-2.7).GetInt(), -2);
    EXPECT_EQ(PropertyValue(3).GetDouble(), 3.0);
    // A numeric read does not parse the text: "9" is stored as a String and the integer payload
    // stays 0.
    EXPECT_EQ(PropertyValue("9").GetInt(), 0);
    EXPECT_EQ(PropertyValue("9").GetDouble(), 0.0);
    // Out of range doubles saturate instead of overflowing.
    EXPECT_EQ(PropertyValue(1e12).GetInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(PropertyValue(-1e12).GetInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(PropertyValue(std::numeric_limits<double>::quiet_NaN()).GetInt(), 0);
}

// The two forms differ most for doubles: 1234567.0 has seven digits, so the display form rounds it
// to 1.23457e+06, while the file form keeps them all.
struct TextFormCase { PropertyValue value; const char* display; const char* file; };
const TextFormCase kTextForms[] = {
    {PropertyValue(0.1), "0.1", "0.1000000000"},
    {PropertyValue(2.0), "2", "2.0000000000"},
    {PropertyValue(-2.0), "-2", "-2.0000000000"},
    {PropertyValue(1234567.0), "1.23457e+06", "1234567.0000000000"},
    {PropertyValue(0.00001), "1e-05", "0.0000100000"},
    {PropertyValue(-12), "-12", "-12"},
    {PropertyValue("a\"b"), "a\"b", "\"a\"b\""},
    {PropertyValue(), "", ""},
};

TEST(PropertyValue, DisplayAndFileText) {
    for (const TextFormCase& c : kTextForms) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(c.value.ToString(), c.display);
        EXPECT_EQ(c.value.ToFileText(), c.file);
    }
}

TEST(PropertyValue, FileTextReadsBackToTheSameKind) {
    // The blanks in "x y  " survive because they lie inside the quotes. The empty text and the
    // Empty value both display as nothing, so only the kind check tells them apart.
    const PropertyValue values[] = {PropertyValue(7), PropertyValue(1.5), PropertyValue("x y  "),
                                    PropertyValue(""), PropertyValue()};
    for (const PropertyValue& v : values) {
        SCOPED_TRACE(v.ToFileText());
        const PropertyValue back = ParsePropertyValue(v.ToFileText());
        EXPECT_EQ(back.GetKind(), v.GetKind());
        EXPECT_EQ(back.ToString(), v.ToString());
    }
    // Ten decimals only: a tiny double comes back as zero.
    EXPECT_EQ(ParsePropertyValue(PropertyValue(1e-11).ToFileText()).GetDouble(), 0.0);
}

TEST(PropertyVector, ConversionsSetOnlyTheNewPayload) {
    PropertyVector v{PropertyValue("keep")};
    FromIntVector(v, {4, 5});
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].GetKind(), PropertyKind::Int);
    EXPECT_EQ(v[0].GetString(), "keep");
    EXPECT_EQ(v[1].GetString(), "");
    EXPECT_EQ(ToDoubleVector(v), (std::vector<double>{4.0, 5.0}));
    // Shrinks the vector from two elements to one and makes that one a String; its integer payload
    // 4 remains, which is what ToIntVector gives below.
    FromStringVector(v, {"a"});
    EXPECT_EQ(ToStringVector(v), std::vector<std::string>{"a"});
    EXPECT_EQ(ToIntVector(v), std::vector<int>{4});
}

TEST(PropertyMatrix, ShapeQueries) {
    EXPECT_EQ(RowCount(PropertyMatrix{}), 0u);
    EXPECT_TRUE(IsRectangular(PropertyMatrix{}));
    PropertyMatrix m;
    // The last vector is one short, so the matrix is not rectangular, yet RowCount still gives 3
    // because it looks only at the first.
    FromDoubleMatrix(m, {{1, 2, 3}, {4, 5, 6}, {7, 8}});
    EXPECT_FALSE(IsRectangular(m));
    EXPECT_EQ(RowCount(m), 3u);
    EXPECT_EQ(ColumnCount(m), 3u);
    EXPECT_EQ(ToIntMatrix(m)[2], (std::vector<int>{7, 8}));
    EXPECT_EQ(ToStringMatrix(m)[0][1], "2");
}

}  // namespace
