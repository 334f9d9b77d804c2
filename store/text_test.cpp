/*
 * Pins down the edge cases of the text helpers and of the case-insensitive NameMap. Parsing and
 * wildcard rules are tables of inputs with expected results, run in a loop with SCOPED_TRACE
 * naming the failing row; the other tests state their cases directly. A changed expectation here
 * means a change in what the callers of these helpers accept.
 */
#include "store/text.h"

#include <gtest/gtest.h>

#include "store/name_map.h"

namespace {

// value is read only when ok is true; the zeros in failing rows are fillers.
struct ParseIntCase { const char* text; bool ok; int value; };
// The limits are tested on both sides. The smallest int is written as -2147483647 - 1 because
// 2147483648 does not fit an int, so its negation would have a wider type.
constexpr ParseIntCase kParseInts[] = {
    {"12", true, 12},          {"12 ", false, 0},       {"1.5", false, 0},
    {"", false, 0},            {"-", false, 0},         {"+", false, 0},
    {"2147483648", false, 0},  {"2147483647", true, 2147483647},
    {"-2147483648", true, -2147483647 - 1}, {"-2147483649", false, 0},
    {" 7", true, 7},           {"\t\r\n-7", true, -7},  {"+7", true, 7},
    {"007", true, 7},          {"0x1A", false, 0},      {"   ", false, 0},
};

TEST(ParseInt, ReadsWholeDecimalIntegersWithin32Bits) {
    for (const ParseIntCase& c : kParseInts) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        // No row expects -99, so finding it afterwards proves that nothing was written.
        int out = -99;
        EXPECT_EQ(ParseInt(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : -99);  // untouched on failure
    }
}

struct ParseDoubleCase { const char* text; bool ok; double value; };
// An exponent needs digits before and after its letter, so "1e" and "e5" both fail. Blanks are
// allowed in front (" 2.5") but not behind ("2.5 ").
constexpr ParseDoubleCase kParseDoubles[] = {
    {"", false, 0},     {"1e-3", true, 0.001}, {"3.", true, 3.0},   {"1.5x", false, 0},
    {".5", true, 0.5},  {"-.5E+2", true, -50}, {" 2.5", true, 2.5}, {"2.5 ", false, 0},
    {".", false, 0},    {"1e", false, 0},      {"e5", false, 0},    {"inf", false, 0},
    {"nan", false, 0},  {"1e999", false, 0},   {"1,5", false, 0},   {"+1e5", true, 1e5},
};

TEST(ParseDouble, ReadsWholeDecimalNumbers) {
    for (const ParseDoubleCase& c : kParseDoubles) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        double out = -99;
        EXPECT_EQ(ParseDouble(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : -99);
    }
}

TEST(TextUtilities, TrimRightKeepsCarriageReturn) {
    EXPECT_EQ(TrimRight("ab \t\n"), "ab");
    EXPECT_EQ(TrimRight("ab\r"), "ab\r");
    // Trimming removes the three blanks after the CR and stops at it.
    EXPECT_EQ(TrimRight("ab\r \v\f"), "ab\r");
    EXPECT_EQ(TrimRight("   "), "");
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("\t\t"));
    EXPECT_FALSE(IsBlank("\r"));
}

TEST(TextUtilities, ToUpperChangesOnlyAsciiLetters) {
    EXPECT_EQ(ToUpper("aZ_9\xe9"), "AZ_9\xe9");
}

// With "a" replaced by "aa", searching the new text again would never finish. In "aaaa" the
// matches of "aa" start at 0 and 2, not at 1, which gives "bb".
TEST(TextUtilities, ReplaceAllDoesNotRescanReplacedText) {
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("abab", "ab", ""), "");
    EXPECT_EQ(ReplaceAll("xyz", "q", "r"), "xyz");
    EXPECT_EQ(ReplaceAll("aaaa", "aa", "b"), "bb");
}

struct WildcardCase { const char* text; const char* pattern; bool match; };
// "XABY" matches "A*B" and "AXB" does not, because a star inside the core is dropped and the text
// must contain "AB". "ABA" matches "*A" through its last letter, although an "A" also stands at
// the start.
constexpr WildcardCase kWildcards[] = {
    {"MORT", "M*", true},    {"AMORT", "M*", false}, {"MORT", "*T", true},
    {"TMORT", "*T", true},   {"MORT", "*OR*", true}, {"XABY", "A*B", true},
    {"AXB", "A*B", false},   {"", "*", true},        {"abc", "", true},
    {"", "", true},          {"MORT", "MORT", true}, {"mort", "MORT", false},
    {"MORTX", "MORT", false},{"M", "MO*", false},    {"ABA", "*A", true},
};

TEST(WildcardMatch, FollowsTheCoreRules) {
    for (const WildcardCase& c : kWildcards) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match);
    }
}

// A text that is not empty gives one piece more than it has delimiters, so "," gives two empty
// ones.
TEST(Split, KeepsEmptyPieces) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Split("", ','), V{});
    EXPECT_EQ(Split("a,b", ','), (V{"a", "b"}));
    EXPECT_EQ(Split("a,", ','), (V{"a", ""}));
    EXPECT_EQ(Split(",a", ','), (V{"", "a"}));
    EXPECT_EQ(Split("a,,b", ','), (V{"a", "", "b"}));
    EXPECT_EQ(Split(",", ','), (V{"", ""}));
}

TEST(TextUtilities, NumberFormats) {
    EXPECT_EQ(FormatFixed(2.5, 3), "2.500");
    EXPECT_EQ(FormatFixed(-2, 10), "-2.0000000000");
    EXPECT_EQ(IntToString(-12), "-12");
    // 1e300 has 301 digits before the point; the point and 10 decimals add 11.
    EXPECT_EQ(FormatFixed(1e300, 10).size(), 301u + 11u);
}

TEST(NoCaseLess, ComparesUpperCasedSignedBytes) {
    const NoCaseLess less;
    EXPECT_TRUE(less("abc", "ABD"));
    EXPECT_TRUE(less("AB", "abc"));
    // Neither spelling is less than the other, which is how an ordered map takes both as one key.
    EXPECT_FALSE(less("abc", "ABC"));
    EXPECT_FALSE(less("ABC", "abc"));
    EXPECT_TRUE(less("\xe9", "A"));  // bytes 128-255 sort before ASCII
    EXPECT_TRUE(less("a", "_"));     // 'a' compares as 'A' (65), below '_' (95)
}

TEST(NameMap, KeepsFirstSpellingAndInsertionOrder) {
    NameMap<int> map;
    map.At("Rate") = 1;
    map.At("Age") = 2;
    // Reaches the entry made as "Age": the value becomes 3, while the key keeps its first spelling
    // and position.
    map.At("AGE") = 3;
    EXPECT_EQ(map.Keys(), (std::vector<std::string>{"Rate", "Age"}));
    EXPECT_EQ(*map.Find("age"), 3);
    EXPECT_EQ(map.Entries().begin()->first, "Age");  // map order is NoCaseLess
    // At inserts a missing name even when nothing is assigned, so a mere look should use Find or
    // Contains.
    map.At("Beta");
    EXPECT_EQ(map.KeyAt(2), "Beta");
    map.Erase("age");
    EXPECT_EQ(map.Keys(), (std::vector<std::string>{"Rate", "Beta"}));
    map.Erase("absent");
    EXPECT_EQ(map.Size(), 2u);
    EXPECT_FALSE(map.Contains("Age"));
    EXPECT_EQ(map.Find("Age"), nullptr);
}

// An entry made by FindOrInsert can be found but is missing from Keys(), so code that walks Keys()
// does not see it.
TEST(NameMap, FindOrInsertLeavesKeyOrderAlone) {
    NameMap<int> map;
    map.FindOrInsert("X") = 5;
    EXPECT_TRUE(map.Contains("x"));
    EXPECT_TRUE(map.Keys().empty());
}

}  // namespace
