#include "numeric/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Index = std::vector<int>;

TEST(Sorter, SmallVectors) {
    struct Case { const char* name; std::vector<double> values; bool ascending; Index expected; };
    const Case cases[] = {
        {"3 1 2 ascending", {3, 1, 2}, true, {1, 2, 0}},
        {"3 1 2 descending", {3, 1, 2}, false, {0, 2, 1}},
        {"empty", {}, true, {}},
        {"single", {5}, true, {0}},
        // Seven values are insertion-sorted: equal keys keep their input order.
        {"seven with ties", {2, 1, 2, 1, 2, 1, 2}, true, {1, 3, 5, 0, 2, 4, 6}},
        {"seven with ties descending", {2, 1, 2, 1, 2, 1, 2}, false, {0, 2, 4, 6, 1, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sorter sorter;
        sorter.m_Ascending = c.ascending;
        Index indx = {9, 9, 9, 9};
        sorter.IndexSort(c.values, indx);
        EXPECT_EQ(indx, c.expected);
    }
}

// Eight values take one partition step. Traced by hand: the median of
// three after exchanging positions 3 and 1 gives the partitioning key 1
// (index 3); the scan leaves the pieces (0, 1) and (4, 7), each then
// insertion-sorted. The equal keys 1 at indices 1, 3, 5, 7 come out reversed
// and the keys 2 at 0, 2, 4, 6 as 4, 2, 6, 0.
TEST(Sorter, EightValuesAreNotStable) {
    Sorter sorter;
    Index indx;
    sorter.IndexSort({2, 1, 2, 1, 2, 1, 2, 1}, indx);
    EXPECT_EQ(indx, (Index{7, 5, 3, 1, 4, 2, 6, 0}));
}

TEST(Sorter, Strings) {
    Sorter sorter;
    Index indx;
    sorter.IndexSortStrings({"b", "B", "a", "ab"}, indx);
    EXPECT_EQ(indx, (Index{1, 2, 3, 0}));  // "B", "a", "ab", "b"
    sorter.m_Ascending = false;
    sorter.IndexSortStrings({"b", "B", "a", "ab"}, indx);
    EXPECT_EQ(indx, (Index{0, 3, 2, 1}));
}

bool IsPermutation(const Index& indx) {
    Index sorted = indx;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] != static_cast<int>(i)) return false;
    }
    return true;
}

// Random vectors of many sizes and few distinct keys (many ties), both
// directions: indx is a permutation and orders the values.
TEST(Sorter, RandomVectorsAreOrdered) {
    std::mt19937 engine(42);
    for (int n : {0, 1, 2, 7, 8, 9, 15, 50, 333, 5000}) {
        for (int distinct : {1, 3, 1000}) {
            std::uniform_int_distribution<int> pick(0, distinct - 1);
            std::vector<double> values(static_cast<std::size_t>(n));
            for (double& value : values) value = pick(engine);
            for (bool ascending : {true, false}) {
                SCOPED_TRACE(testing::Message() << n << " values, " << distinct << " keys, "
                                                << (ascending ? "ascending" : "descending"));
                Sorter sorter;
                sorter.m_Ascending = ascending;
                Index indx;
                sorter.IndexSort(values, indx);
                ASSERT_EQ(indx.size(), values.size());
                EXPECT_TRUE(IsPermutation(indx));
                for (std::size_t i = 1; i < indx.size(); ++i) {
                    const double previous = values[indx[i - 1]];
                    const double current = values[indx[i]];
                    EXPECT_TRUE(ascending ? previous <= current : previous >= current) << i;
                }
            }
        }
    }
}

TEST(Sorter, RandomStringsAreOrdered) {
    std::mt19937 engine(7);
    std::uniform_int_distribution<int> letter(0, 3);
    std::vector<std::string> values(200);
    for (std::string& value : values) {
        for (int k = letter(engine); k >= 0; --k) value += static_cast<char>("aAbB"[letter(engine)]);
    }
    Sorter sorter;
    Index indx;
    sorter.IndexSortStrings(values, indx);
    EXPECT_TRUE(IsPermutation(indx));
    for (std::size_t i = 1; i < indx.size(); ++i) EXPECT_LE(values[indx[i - 1]], values[indx[i]]);
}

// NaN breaks the ordering; the sort must still stay inside the vector and
// give a permutation.
TEST(Sorter, NaNDoesNotBreakTheSort) {
    std::vector<double> values;
    for (int i = 0; i < 100; ++i) values.push_back(i % 3 == 0 ? std::nan("") : 100.0 - i);
    Sorter sorter;
    Index indx;
    sorter.IndexSort(values, indx);
    EXPECT_TRUE(IsPermutation(indx));
    sorter.Sort(values);
    EXPECT_EQ(values[0], 2.0);  // the smallest number (100 - 98) first, the NaN last
    EXPECT_TRUE(std::isnan(values.back()));
}

TEST(Sorter, SortValuesInPlace) {
    Sorter sorter;
    std::vector<double> values = {3, 1, 2};
    sorter.Sort(values);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3}));
    sorter.m_Ascending = false;
    sorter.Sort(values);
    EXPECT_EQ(values, (std::vector<double>{3, 2, 1}));
    std::vector<std::string> strings = {"b", "B", "a"};
    sorter.SortStrings(strings);
    EXPECT_EQ(strings, (std::vector<std::string>{"b", "a", "B"}));
}

TEST(Indexx, ReportsSuccess) {
    Index indx;
    std::string error;
    EXPECT_TRUE(indexx(std::vector<double>{2, 1}, indx, LessDouble, error));
    EXPECT_EQ(indx, (Index{1, 0}));
    EXPECT_TRUE(error.empty());
}

}  // namespace
