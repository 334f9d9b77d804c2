#include "population/five_year_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "numeric/beers.h"
#include "population/pcurve_testing.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
using pcurve_testing::Rows;

// A density given by the antiderivative of its polynomial, integrated
// exactly over [a, b).
using Antiderivative = std::function<double(double)>;

std::vector<double> Integrals(const Antiderivative& F, int count, double width) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i) out.push_back(F(width * (i + 1)) - F(width * i));
    return out;
}

// 3 - x/2 + x^2/7 - x^3/50, and the same plus x^4/3000, and two lower
// degrees: antiderivatives in closed form.
double Cubic(double x) { return 3 * x - x * x / 4 + x * x * x / 21 - x * x * x * x / 200; }
double Quartic(double x) { return Cubic(x) + std::pow(x, 5) / 15000; }
double Linear(double x) { return 40 * x + 0.75 * x * x; }
double Quadratic(double x) { return Linear(x) + x * x * x / 21; }

// The largest difference of a split from the exact single-year integrals,
// relative to the largest single year.
double SplitError(bool (*split)(const std::vector<double>&, std::vector<double>&, std::string&),
                  const Antiderivative& F, int groups) {
    const std::vector<double> fiveYear = Integrals(F, groups, 5.0);
    const std::vector<double> exact = Integrals(F, 5 * groups, 1.0);
    std::vector<double> singles;
    std::string err;
    EXPECT_TRUE(split(fiveYear, singles, err)) << err;
    EXPECT_EQ(singles.size(), exact.size());
    double scale = 0.0, worst = 0.0;
    for (std::size_t i = 0; i < exact.size() && i < singles.size(); ++i) {
        scale = std::max(scale, std::abs(exact[i]));
        worst = std::max(worst, std::abs(singles[i] - exact[i]));
    }
    return worst / scale;
}

struct SplitCase {
    const char* name;
    bool (*split)(const std::vector<double>&, std::vector<double>&, std::string&);
    double (*F)(double);
    bool exact;
};
// Sprague's fifth differences are exact up to cubic densities, Karup-King's
// third differences up to linear ones.
const SplitCase kSplits[] = {
    {"Sprague, cubic", SplitSprague, Cubic, true},
    {"Sprague, quartic", SplitSprague, Quartic, false},
    {"Karup-King, linear", SplitKarupKing, Linear, true},
    {"Karup-King, quadratic", SplitKarupKing, Quadratic, false},
};

TEST(SplitFiveYearGroups, ExactUpToTheirDegree) {
    for (const SplitCase& c : kSplits) {
        for (int groups : {5, 6, 7, 9}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(groups) + " groups");
            const double error = SplitError(c.split, c.F, groups);
            if (c.exact) {
                EXPECT_LT(error, 1e-12);
            } else {
                EXPECT_GT(error, 1e-6);
            }
        }
    }
}

TEST(SplitFiveYearGroups, EveryGroupsFiveYearsSumToItsTotal) {
    const std::vector<double> heaped = {900, 300, 1200, 250, 800, 820, 40, 700, 0, 650};
    for (auto split : {SplitSprague, SplitKarupKing}) {
        for (int groups : {5, 6, 7, 9}) {
            SCOPED_TRACE(groups);
            const std::vector<double> fiveYear(heaped.begin(), heaped.begin() + groups);
            std::vector<double> singles;
            std::string err;
            ASSERT_TRUE(split(fiveYear, singles, err)) << err;
            for (int g = 0; g < groups; ++g) {
                double sum = 0;
                for (int r = 0; r < 5; ++r) sum += singles[5 * g + r];
                EXPECT_NEAR(sum, fiveYear[g], 1e-12 * 1200);
            }
        }
    }
}

// Below the least number of groups, and an unknown code.
TEST(SplitFiveYears, MessagesOfTheFourSplits) {
    struct Case { int code; std::size_t groups; const char* message; };
    const Case cases[] = {
        {kSpragueSplit, 4, "Sprague: Must have at least five groups"},
        {kBeersSplit, 4, "Beers: Must have at least five groups"},
        {kKarupKingSplit, 2, "Karup-King: Must have at least three groups"},
        {kModBeersSplit, 4, "ModBeers: Must have at least five groups"},
        {4, 9, "Unknown method code:4"},
        {-1, 9, "Unknown method code:-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        PCurveData singles;
        std::string err;
        EXPECT_FALSE(SplitFiveYears(std::vector<double>(c.groups, 100.0), 10.0, singles, err, c.code));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(singles.m_N, 0);
    }
}

// Groups 500 x 4, 40, 500 x 3: Sprague's middle panel gives years 21-23 of
// the group of 40 as -1440/625, -10640/625 and -1440/625 (by hand from the
// panel rows), and 19260/625 = 30.816 to years 20 and 24. The split keeps
// the two positive years, scaled back to the group's 40.
TEST(SplitFiveYears, NegativeYearsBecomeZeroAndTheGroupKeepsItsTotal) {
    const std::vector<double> groups = {500, 500, 500, 500, 40, 500, 500, 500};
    std::vector<double> raw;
    std::string err;
    ASSERT_TRUE(SplitSprague(groups, raw, err)) << err;
    EXPECT_NEAR(raw[21], -2.304, 1e-12);
    EXPECT_NEAR(raw[22], -17.024, 1e-12);
    EXPECT_NEAR(raw[23], -2.304, 1e-12);
    EXPECT_NEAR(raw[20], 30.816, 1e-12);

    // The modified Beers multipliers smooth: their five years of a group sum
    // to the group's total only over all groups together.
    for (int code : {kSpragueSplit, kBeersSplit, kKarupKingSplit, kModBeersSplit}) {
        SCOPED_TRACE(code);
        double groupBefore = 40.0;
        if (code == kModBeersSplit) {
            std::vector<double> years;
            ASSERT_TRUE(ModBeersInterpolate(groups, years, err)) << err;
            groupBefore = years[20] + years[21] + years[22] + years[23] + years[24];
        }
        PCurveData singles;
        ASSERT_TRUE(SplitFiveYears(groups, 100.0, singles, err, code)) << err;
        ASSERT_EQ(singles.m_N, 41);
        double total = 0;
        for (int i = 0; i < 40; ++i) {
            EXPECT_GE(singles.m_Number[i], 0.0) << "year " << i;
            total += singles.m_Number[i];
        }
        double group = 0;
        for (int i = 20; i < 25; ++i) group += singles.m_Number[i];
        EXPECT_NEAR(group, groupBefore, 1e-12);
        EXPECT_NEAR(total, 3540.0, 1e-10);
        EXPECT_EQ(singles.m_X[40], 40.0);
        EXPECT_EQ(singles.m_Xend[40], kInf);
        EXPECT_EQ(singles.m_Number[40], 100.0);
    }
    PCurveData singles;
    ASSERT_TRUE(SplitFiveYears(groups, 100.0, singles, err, kSpragueSplit)) << err;
    EXPECT_NEAR(singles.m_Number[20], 20.0, 1e-12);
    EXPECT_EQ(singles.m_Number[22], 0.0);
    EXPECT_NEAR(singles.m_Number[24], 20.0, 1e-12);
}

// A group whose total is not positive (a smoother can leave one) gives five
// zeros, whatever the multipliers make of its neighbours.
TEST(SplitFiveYears, AGroupWithoutPersonsGivesZeros) {
    for (double empty : {0.0, -30.0}) {
        SCOPED_TRACE(empty);
        const std::vector<double> groups = {500, 500, 500, empty, 500, 500, 500};
        PCurveData singles;
        std::string err;
        ASSERT_TRUE(SplitFiveYears(groups, 0.0, singles, err, kSpragueSplit)) << err;
        for (int i = 15; i < 20; ++i) EXPECT_EQ(singles.m_Number[i], 0.0) << "year " << i;
        for (int i = 0; i < 35; ++i) EXPECT_GE(singles.m_Number[i], 0.0) << "year " << i;
    }
}

PCurveData SingleYears(int count, double perYear, double open) {
    std::vector<double> x, xend, n;
    for (int a = 0; a < count; ++a) {
        x.push_back(a);
        xend.push_back(a + 1);
        n.push_back(perYear);
    }
    x.push_back(count);
    xend.push_back(kInf);
    n.push_back(open);
    return Rows(x, xend, n);
}

// The edge cases of the abridging: the groups, the open remainder and the
// whole population, or the message.
TEST(AbridgeFiveYears, GroupsRemainderAndMessages) {
    struct Case {
        const char* name;
        PCurveData data;
        const char* message;  // null: builds
        std::size_t groups;
        double openNumber;
        double total;
    };
    PCurveData emptyMiddle = SingleYears(100, 10, 300);
    for (int a = 60; a < 65; ++a) emptyMiddle.m_Number[a] = 0;
    PCurveData emptySecond = SingleYears(100, 10, 300);
    for (int a = 10; a < 15; ++a) emptySecond.m_Number[a] = 0;
    PCurveData emptyFirst = SingleYears(100, 10, 300);
    for (int a = 0; a < 5; ++a) emptyFirst.m_Number[a] = 0;
    const Case cases[] = {
        {"single years 0-99, open from 100", SingleYears(100, 10, 300), nullptr, 20, 300, 1300},
        // The persons aged 85-86 join the remainder.
        {"open row from 87", SingleYears(87, 10, 50), nullptr, 17, 70, 920},
        // The empty 60-64 and 10-14 groups are kept with the groups after them.
        {"empty 60-64", emptyMiddle, nullptr, 20, 300, 1250},
        {"empty 10-14", emptySecond, nullptr, 20, 300, 1250},
        {"empty 0-4", emptyFirst, "No positive 5-year intervals", 0, 0, 0},
        {"data from age 5", Rows({5, 10, 20}, {10, 20, kInf}, {50, 100, 300}), "No positive 5-year intervals", 0,
         0, 0},
        {"last row below 5", Rows({0, 2, 4.5}, {2, 4.5, kInf}, {50, 100, 300}),
         "AbridgeFiveYears: max must be at least 5", 0, 0, 0},
        {"no rows", PCurveData{}, "Preprocessing Error: Empty pcurve", 0, 0, 0},
        // -2e19 groups below 0 overflowed an int.
        {"last row at -1e20", Rows({-1e20}, {kInf}, {50}), "AbridgeFiveYears: max must be at least 5", 0, 0, 0},
        {"last row at 1e9", Rows({0, 1e9}, {1e9, kInf}, {50, 10}),
         "Err: The last row of the population data starts at age 1e+09; the graduation methods take data "
         "starting at most at age 1000.",
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> groups;
        double openNumber = -1, total = -1;
        std::string err;
        const bool ok = AbridgeFiveYears(c.data, groups, openNumber, total, err);
        if (c.message != nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(err, c.message);
            continue;
        }
        ASSERT_TRUE(ok) << err;
        EXPECT_EQ(groups.size(), c.groups);
        EXPECT_NEAR(openNumber, c.openNumber, 1e-9);
        EXPECT_NEAR(total, c.total, 1e-9);
        double sum = openNumber;
        for (double g : groups) sum += g;
        EXPECT_NEAR(sum, total, 1e-9);
    }
}

// The mended case: an empty 60-64 group is kept as 0, and the groups after
// it hold their persons.
TEST(AbridgeFiveYears, AnEmptyGroupInTheMiddleKeepsTheLaterGroups) {
    PCurveData data = SingleYears(100, 10, 300);
    for (int a = 60; a < 65; ++a) data.m_Number[a] = 0;
    std::vector<double> groups;
    double openNumber = 0, total = 0;
    std::string err;
    ASSERT_TRUE(AbridgeFiveYears(data, groups, openNumber, total, err)) << err;
    ASSERT_EQ(groups.size(), 20u);
    for (std::size_t g = 0; g < groups.size(); ++g) EXPECT_NEAR(groups[g], g == 12 ? 0.0 : 50.0, 1e-9) << g;
}

}  // namespace
