#include "population/graduation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "population/pcurve_testing.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
using pcurve_testing::At;
using pcurve_testing::FiveYearRows;
using pcurve_testing::Rows;
const auto Build = pcurve_testing::BuildFromText;

using Smoothing = bool (*)(const std::vector<double>&, std::vector<double>&, std::string&);

// Five-year groups 0-4, 5-9, ... of a density given by its antiderivative.
std::vector<double> Groups(double (*F)(double), int count) {
    std::vector<double> out;
    for (int g = 0; g < count; ++g) out.push_back(F(5.0 * g + 5.0) - F(5.0 * g));
    return out;
}

// Antiderivatives of densities positive over ages 0-60: 40 + 1.5x, then
// + x^2/7, then + x^2/7 - x^3/500, then + x^4/40000; and 1000 e^(0.03x).
double Linear(double x) { return 40 * x + 0.75 * x * x; }
double Quadratic(double x) { return Linear(x) + x * x * x / 21; }
double Cubic(double x) { return Quadratic(x) - x * x * x * x / 2000; }
double Quartic(double x) { return Cubic(x) + std::pow(x, 5) / 200000; }
double Exponential(double x) { return 1000 / 0.03 * std::exp(0.03 * x); }

// The largest change a smoothing makes, relative to the largest group.
double Change(Smoothing smooth, const std::vector<double>& groups) {
    std::vector<double> smoothed;
    std::string err;
    EXPECT_TRUE(smooth(groups, smoothed, err)) << err;
    EXPECT_EQ(smoothed.size(), groups.size());
    double scale = 0, worst = 0;
    for (std::size_t g = 0; g < groups.size() && g < smoothed.size(); ++g) {
        scale = std::max(scale, std::abs(groups[g]));
        worst = std::max(worst, std::abs(smoothed[g] - groups[g]));
    }
    return worst / scale;
}

// Each formula leaves the groups of its own family of densities as they
// are, and changes those of the next degree.
struct ReproductionCase {
    const char* name;
    Smoothing smooth;
    double (*F)(double);
    bool exact;
};
const ReproductionCase kReproductions[] = {
    {"ARRIAGA, linear", SmoothArriaga, Linear, true},
    {"ARRIAGA, quadratic", SmoothArriaga, Quadratic, false},
    {"MOD_ARRIAGA, linear", SmoothModArriaga, Linear, true},
    {"MOD_ARRIAGA, quadratic", SmoothModArriaga, Quadratic, false},
    {"KARUP_KING_NEWTON, quadratic", SmoothKarupKingNewton, Quadratic, true},
    {"KARUP_KING_NEWTON, cubic", SmoothKarupKingNewton, Cubic, false},
    {"UNITED_NATIONS, cubic", SmoothUnitedNations, Cubic, true},
    {"UNITED_NATIONS, quartic", SmoothUnitedNations, Quartic, false},
    {"CARRIER_FARRAG, exponential", SmoothCarrierFarrag, Exponential, true},
    {"CARRIER_FARRAG, quadratic", SmoothCarrierFarrag, Quadratic, false},
};

TEST(FiveYearSmoothing, ReproducesItsFamilyOfDensities) {
    for (const ReproductionCase& c : kReproductions) {
        for (int count : {7, 9, 12}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " groups");
            const double change = Change(c.smooth, Groups(c.F, count));
            if (c.exact) {
                EXPECT_LT(change, 1e-14);
            } else {
                EXPECT_GT(change, 1e-7);
            }
        }
    }
}

// Strong's (1, 2, 1)/4 average of ten-year totals, scaled to their inner
// total, keeps linear totals (before the halves are rounded).
TEST(FiveYearSmoothing, StrongKeepsLinearTenYearTotals) {
    for (int count : {6, 9, 12}) {
        SCOPED_TRACE(count);
        const std::vector<double> groups = Groups(Linear, count);
        const std::vector<double> s = StrongTenYearTotals(groups);
        ASSERT_EQ(s.size(), static_cast<std::size_t>(count / 2));
        for (std::size_t k = 0; k < s.size(); ++k) {
            const double t = groups[2 * k] + groups[2 * k + 1];
            EXPECT_NEAR(s[k], t, 1e-14 * t) << k;
        }
    }
    // A quadratic is averaged: the inner totals move, their sum does not.
    const std::vector<double> groups = Groups(Quadratic, 10);
    const std::vector<double> s = StrongTenYearTotals(groups);
    double t = 0, sum = 0;
    for (int k = 1; k < 4; ++k) {
        t += groups[2 * k] + groups[2 * k + 1];
        sum += s[k];
    }
    EXPECT_GT(std::abs(s[1] - groups[2] - groups[3]), 1.0);
    EXPECT_NEAR(sum, t, 1e-12 * t);
}

// The edge cases of the smoothing steps: the groups they give, or their
// message.
TEST(FiveYearSmoothing, EdgeCases) {
    struct Case {
        const char* name;
        Smoothing smooth;
        std::vector<double> groups;
        std::vector<double> expected;  // empty: fails with message
        const char* message;
    };
    const std::vector<double> heaped = {900, 300, 1200, 250, 800, 820, 40, 700, 650};
    const Case cases[] = {
        {"ARRIAGA keeps six equal groups", SmoothArriaga, std::vector<double>(6, 100.0),
         std::vector<double>(6, 100.0), nullptr},
        // Pairs (2,3) and (4,5) move: (2,3) to 1450/2 + (1200 - 1620)/16 =
        // 698.75 in its younger half, (4,5) to 810 + (1450 - 740)/16 = 854.375.
        {"KARUP_KING_NEWTON keeps groups 0, 1 and 6-8", SmoothKarupKingNewton, heaped,
         {900, 300, 698.75, 751.25, 854.375, 765.625, 40, 700, 650}, nullptr},
        // (2,3): 1450 / (1 + (1200/1620)^(1/4)) in the older half.
        {"CARRIER_FARRAG keeps groups 0, 1 and 6-8", SmoothCarrierFarrag, heaped,
         {900, 300, 1450 - 1450 / (1 + std::pow(1200.0 / 1620, 0.25)), 1450 / (1 + std::pow(1200.0 / 1620, 0.25)),
          1620 - 1620 / (1 + std::pow(1450.0 / 740, 0.25)), 1620 / (1 + std::pow(1450.0 / 740, 0.25)), 40, 700,
          650},
         nullptr},
        {"CARRIER_FARRAG beside an empty ten-year group", SmoothCarrierFarrag, {0, 0, 300, 100, 0, 0, 200, 50},
         {0, 0, 300, 100, 0, 0, 200, 50}, nullptr},
        // Equal ten-year totals of 201 put 100.5 in every computed half, which
        // rounds down to 100; 201.02 puts 100.51 there, which rounds up.
        {"STRONG rounds 100.5 down", SmoothStrong, {100, 101, 100, 101, 100, 101}, {101, 100, 101, 100, 100, 101},
         nullptr},
        {"STRONG rounds 100.51 up", SmoothStrong, {100, 101.02, 100, 101.02, 100, 101.02},
         {100.02, 101, 100.02, 101, 101, 100.02}, nullptr},
        {"UNITED_NATIONS keeps four groups", SmoothUnitedNations, {900, 300, 1200, 250}, {900, 300, 1200, 250},
         nullptr},
        {"ARRIAGA with five groups", SmoothArriaga, std::vector<double>(5, 100.0), {},
         "Arriaga: Must have at least six groups"},
        {"MOD_ARRIAGA with six groups", SmoothModArriaga, std::vector<double>(6, 100.0), {},
         "ModArriaga: Must have at least seven groups"},
        {"STRONG with five groups", SmoothStrong, std::vector<double>(5, 100.0), {},
         "Strong: Must have at least six groups"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> smoothed;
        std::string err;
        const bool ok = c.smooth(c.groups, smoothed, err);
        if (c.message != nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(err, c.message);
            continue;
        }
        ASSERT_TRUE(ok) << err;
        ASSERT_EQ(smoothed.size(), c.expected.size());
        for (std::size_t g = 0; g < smoothed.size(); ++g) EXPECT_NEAR(smoothed[g], c.expected[g], 1e-12) << g;
    }
}

double Total(const PCurveData& data) {
    double total = 0;
    for (double n : data.m_Number) total += n;
    return total;
}

// Single years 0 .. count - 1 of number(age), then an open row.
PCurveData SingleYearRows(int count, double (*number)(int), double open) {
    std::vector<double> x, xend, n;
    for (int a = 0; a < count; ++a) {
        x.push_back(a);
        xend.push_back(a + 1);
        n.push_back(number(a));
    }
    x.push_back(count);
    xend.push_back(kInf);
    n.push_back(open);
    return Rows(x, xend, n);
}

// The 18 five-year groups 0-4 ... 80-84, 85+ of the examples and benchmarks.
PCurveData EighteenGroups() {
    return FiveYearRows({6210, 6490, 6700, 6930, 7350, 7160, 6720, 6340, 6510, 6780, 6620, 6150, 5540, 4720, 3980,
                         3100, 2150, 2010});
}

TEST(Graduation, UnbuiltMethodsSayWhy) {
    struct Case { const char* name; const char* message; };
    const Case cases[] = {
        {"SPRAGUE", "PCurve has not been built"},       {"ARRIAGA", "PCurve not yet built"},
        {"MOD_ARRIAGA", "PCurve not yet built"},        {"KARUP_KING_NEWTON", "PCurve not yet built"},
        {"CARRIER_FARRAG", "PCurve not yet built"},     {"STRONG", "PCurve not yet built"},
        {"UNITED_NATIONS", "PCurve not yet built"},     {"FEENEY", "PCurve has not been built"},
        {"WEIGHTED_AVERAGE", "PCurve has not been built"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto method = CreatePCurveBuildMethod(c.name);
        ASSERT_NE(method, nullptr);
        EXPECT_FALSE(method->IsBuilt());
        double density = -1, cumulative = -1;
        std::string err;
        EXPECT_FALSE(method->GetNumber(10, density, cumulative, err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(density, -1);
        EXPECT_FALSE(method->GetParametersTable(*std::make_unique<PropertyTable>(), err));
        EXPECT_EQ(err, "GetParametersTable not implemented for this buildmethod.");
    }
}

// The methods that keep the whole population keep it on the 18 groups; Feeney
// converges on them within its default 20 passes.
TEST(Graduation, TotalKeepingMethodsKeepTheTotalOfEighteenGroups) {
    const PCurveData data = EighteenGroups();
    ASSERT_EQ(Total(data), 101460.0);
    for (const char* name : {"SPRAGUE", "ARRIAGA", "MOD_ARRIAGA", "KARUP_KING_NEWTON", "CARRIER_FARRAG", "STRONG",
                             "FEENEY"}) {
        SCOPED_TRACE(name);
        std::string err;
        const auto method = Build(name, data, err);
        ASSERT_NE(method, nullptr) << err;
        EXPECT_NEAR(At(*method, kInf).cumulative, 101460.0, 1e-9 * 101460.0);
        // Nobody below 0; the curve's years hold persons all the way up.
        EXPECT_EQ(At(*method, 0).cumulative, 0.0);
        for (int a = 0; a < 100; ++a) EXPECT_GT(At(*method, a + 0.5).density, 0.0) << a;
    }
    std::string err;
    FeeneyPCurveBuildMethod feeney;
    ASSERT_TRUE(feeney.BuildFromNumbers(data, err)) << err;
    EXPECT_GE(feeney.Passes(), 1);
    EXPECT_LE(feeney.Passes(), 20);
}

// Groups 500 x 4, 40, 500 x 3 and 100 from 40: Sprague's negative years
// 21-23 would leave 3561.632 persons in the kept years; the curve holds the
// 3640 there are, with the group of 40 in its place.
TEST(Graduation, SpragueKeepsTheTotalAcrossNegativeYears) {
    std::string err;
    const auto method = Build("SPRAGUE", FiveYearRows({500, 500, 500, 500, 40, 500, 500, 500, 100}), err);
    ASSERT_NE(method, nullptr) << err;
    EXPECT_NEAR(At(*method, kInf).cumulative, 3640.0, 1e-9 * 3640);
    EXPECT_NEAR(At(*method, 25).cumulative - At(*method, 20).cumulative, 40.0, 1e-6);
    EXPECT_NEAR(At(*method, 40).cumulative, 3540.0, 1e-6);
}

// An empty five-year group in the middle is kept: the groups after it keep
// their persons instead of joining an exponential tail from the empty group
// (or, for 10-14, failing with too few groups for the split).
TEST(Graduation, AnEmptyGroupKeepsTheLaterGroups) {
    for (int emptyFrom : {60, 10}) {
        PCurveData data = SingleYearRows(100, [](int) { return 10.0; }, 300);
        for (int a = emptyFrom; a < emptyFrom + 5; ++a) data.m_Number[a] = 0;
        for (const char* name : {"SPRAGUE", "ARRIAGA", "KARUP_KING_NEWTON", "CARRIER_FARRAG", "STRONG", "FEENEY"}) {
            SCOPED_TRACE(std::string(name) + ", empty from " + std::to_string(emptyFrom));
            std::string err;
            const auto m = Build(name, data, err);
            if (std::string(name) == "FEENEY") {
                // Feeney divides by the persons in the four-year spans: its
                // groups still end at the empty one.
                ASSERT_EQ(m == nullptr, emptyFrom == 10) << err;
                continue;
            }
            ASSERT_NE(m, nullptr) << err;
            EXPECT_NEAR(At(*m, kInf).cumulative, 1250.0, 1e-9 * 1250);
            EXPECT_NEAR(At(*m, 100).cumulative, 950.0, 1e-6);
        }
        // SPRAGUE moves nobody between groups: every group end but the one
        // after the empty group holds (the first year after the empty group
        // takes in its span).
        std::string err;
        const auto m = Build("SPRAGUE", data, err);
        ASSERT_NE(m, nullptr) << err;
        for (int end = 5; end <= 100; end += 5) {
            if (end == emptyFrom + 5) continue;
            const double expected = 10.0 * end - (end > emptyFrom ? 50.0 : 0.0);
            EXPECT_NEAR(At(*m, end).cumulative, expected, 1e-6) << "below " << end;
        }
    }
}

// A smoothed group that comes out negative gives no single years: the curve
// holds the positive groups and the remainder, and nothing more.
TEST(Graduation, ANegativeSmoothedGroupNeverReachesTheCurve) {
    const std::vector<double> groups = {1000, 1000, 1000, 0, 0, 0, 1000, 1000, 1000, 500};
    std::vector<double> smoothed;
    std::string err;
    ASSERT_TRUE(SmoothUnitedNations(std::vector<double>(groups.begin(), groups.end() - 1), smoothed, err));
    double kept = 500;
    bool negative = false;
    for (double g : smoothed) {
        negative = negative || g < 0;
        if (g > 0) kept += g;
    }
    ASSERT_TRUE(negative);  // group 4: (-1000 - 1000)/16
    const auto method = Build("UNITED_NATIONS", FiveYearRows(groups), err);
    ASSERT_NE(method, nullptr) << err;
    EXPECT_NEAR(At(*method, kInf).cumulative, kept, 1e-9 * kept);
}

TEST(Graduation, FiveYearMethodsPassTheirStepsMessagesOn) {
    struct Case { const char* name; PCurveData data; const char* message; };
    const Case cases[] = {
        {"ARRIAGA", FiveYearRows({500, 500, 500, 500, 500, 100}), "Arriaga: Must have at least six groups"},
        {"MOD_ARRIAGA", FiveYearRows({500, 500, 500, 500, 500, 500, 100}),
         "ModArriaga: Must have at least seven groups"},
        {"STRONG", FiveYearRows({500, 500, 500, 500, 500, 100}), "Strong: Must have at least six groups"},
        {"SPRAGUE", FiveYearRows({500, 500, 500, 500, 100}), "Sprague: Must have at least five groups"},
        {"UNITED_NATIONS", FiveYearRows({500, 500, 500, 500, 100}), "Sprague: Must have at least five groups"},
        {"KARUP_KING_NEWTON", FiveYearRows({500, 500, 100}), "Karup-King: Must have at least three groups"},
        {"CARRIER_FARRAG", Rows({5, 10}, {10, kInf}, {50, 100}), "No positive 5-year intervals"},
        {"SPRAGUE", Rows({0, 2}, {2, kInf}, {50, 100}), "AbridgeFiveYears: max must be at least 5"},
        {"SPRAGUE", PCurveData{}, "Preprocessing Error: Empty pcurve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_EQ(Build(c.name, c.data, err), nullptr);
        EXPECT_EQ(err, c.message);
    }
}

double Uniform(int) { return 100.0; }
// 200 at the ages ending in 0 or 5, 75 at the others: every five-year group
// holds 500, heaped on its first year.
double Heaped(int age) { return age % 5 == 0 ? 200.0 : 75.0; }

TEST(Feeney, ExtraInfoAndDataMessages) {
    struct Case { const char* text; PCurveData data; const char* message; };
    const PCurveData uniform = SingleYearRows(60, Uniform, 500);
    PCurveData emptySpanFirst = uniform;
    for (int a = 1; a < 5; ++a) emptySpanFirst.m_Number[a] = 0;
    const Case cases[] = {
        {"FEENEY:\"MAXITS=0\"", uniform, "MaxIts <= 0"},
        {"FEENEY:\"MAXITS=-3\"", uniform, "MaxIts <= 0"},
        {"FEENEY:\"MAXITS=2.5\"", uniform, "Problem coverting MaxIts to an integer"},
        {"FEENEY:\"MAXITS=many\"", uniform, "Problem coverting MaxIts to an integer"},
        {"FEENEY:\"ABSTOL=small\"", uniform, "Problem coverting AbsTol to a float"},
        {"FEENEY:\"ABSTOL=0\"", uniform, "AbsTol <= 0"},
        {"FEENEY:\"TOL=1e-5\"", uniform, "Unknown parameter in extra info element TOL=1e-5"},
        // Written without quotes the element is empty.
        {"FEENEY:MAXITS=5", uniform, "Problem parsing extra info element:"},
        {"FEENEY:\"MAXITS=1\"", SingleYearRows(60, Heaped, 500), "Feeney iteration failed to converge"},
        {"FEENEY", Rows({0, 3}, {3, kInf}, {50, 100}), "Feeney: max must be at least 5"},
        // -2e19 spans below 0 overflowed an int.
        {"FEENEY", Rows({-1e20}, {kInf}, {50}), "Feeney: max must be at least 5"},
        {"FEENEY", emptySpanFirst, "No positive 5-year intervals"},
        {"FEENEY", PCurveData{}, "Preprocessing Error: Empty pcurve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        EXPECT_EQ(Build(c.text, c.data, err), nullptr);
        EXPECT_EQ(err, c.message);
    }
}

// Uniform single years need no redistribution (every m_j is 1 in the first
// pass) and the groups keep their totals.
TEST(Feeney, UniformYearsConvergeInTheFirstPass) {
    FeeneyPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(SingleYearRows(60, Uniform, 500), err)) << err;
    EXPECT_EQ(method.Passes(), 1);
    for (int end = 5; end <= 60; end += 5) EXPECT_NEAR(At(method, end).cumulative, 100.0 * end, 1e-6) << end;
    EXPECT_NEAR(At(method, kInf).cumulative, 6500.0, 1e-9 * 6500);
}

// Heaping on the ages ending in 0 and 5 is taken out: each of those years
// ends near a fifth of its group, and the whole population is kept.
TEST(Feeney, HeapedYearsAreRedistributed) {
    const auto method = std::make_unique<FeeneyPCurveBuildMethod>();
    method->m_ExtraInfo = {PropertyValue("MAXITS=50")};
    std::string err;
    ASSERT_TRUE(method->BuildFromNumbers(SingleYearRows(60, Heaped, 500), err)) << err;
    EXPECT_GT(method->Passes(), 1);
    for (int age = 10; age <= 45; age += 5) {
        SCOPED_TRACE(age);
        const double year = At(*method, age + 1).cumulative - At(*method, age).cumulative;
        EXPECT_NEAR(year, 100.0, 5.0);
    }
    EXPECT_NEAR(At(*method, kInf).cumulative, 6500.0, 1e-9 * 6500);
}

// Nobody aged 31-34 ends the groups at 30: everyone from 30 on is one open
// remainder, with an exponential tail from 30.
TEST(Feeney, AnEmptyFourYearSpanEndsTheGroups) {
    PCurveData data = SingleYearRows(60, Uniform, 500);
    for (int a = 31; a < 35; ++a) data.m_Number[a] = 0;
    FeeneyPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(data, err)) << err;
    EXPECT_NEAR(At(method, 30).cumulative, 3000.0, 1e-6);
    EXPECT_NEAR(At(method, kInf).cumulative - At(method, 30).cumulative, 3100.0, 1e-6);
    // The data hold 100 persons aged 30-34; the tail from 30 spreads the
    // remainder's 3100 with its density at 30 (about 100 a year).
    EXPECT_GT(At(method, 35).cumulative - At(method, 30).cumulative, 400.0);
}

TEST(WeightedAverage, ExtraInfoAndDataMessages) {
    struct Case { const char* text; PCurveData data; const char* message; };
    const PCurveData data = SingleYearRows(60, Uniform, 500);
    const Case cases[] = {
        {"WEIGHTED_AVERAGE:\"WEIGHTS1=1|1\"", data, "Weights1 must have three elements"},
        {"WEIGHTED_AVERAGE:\"WEIGHTS2=1|1|1\"", data, "Weights2 must have five elements"},
        {"WEIGHTED_AVERAGE:\"WEIGHTS3=1|1|1\"", data, "Weights3 must have seven elements"},
        {"WEIGHTED_AVERAGE:\"WEIGHTS4=1|1|1\"", data, "Weights4 must have nine elements2"},
        {"WEIGHTED_AVERAGE:\"WEIGHTS5=1|1|1\"", data, "Weights5 must have eleven elements"},
        {"WEIGHTED_AVERAGE:\"WEIGHTS2=1|2|x3|2|1\"", data, "Problem converting weight x3 to a float"},
        {"WEIGHTED_AVERAGE:\"WEIGHTS1=\"", data, "No weights specified in string "},
        {"WEIGHTED_AVERAGE:\"WEIGHTS1=1|-2|1\"", data, "Weights sum to zero in string 1|-2|1"},
        {"WEIGHTED_AVERAGE:\"WEIGHTS6=1|1|1\"", data, "Unknown parameter in extra info element WEIGHTS6=1|1|1"},
        {"WEIGHTED_AVERAGE", Rows({0, 0.5}, {0.5, kInf}, {50, 100}), "Empty age vector"},
        {"WEIGHTED_AVERAGE", Rows({-1e19}, {kInf}, {50}), "Empty age vector"},
        {"WEIGHTED_AVERAGE", PCurveData{}, "Empty pcurve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        EXPECT_EQ(Build(c.text, c.data, err), nullptr);
        EXPECT_EQ(err, c.message);
    }
}

// The persons of one year in the single years of the built curve.
double Year(const PCurveBuildMethod& method, int age) {
    return At(method, age + 1).cumulative - At(method, age).cumulative;
}

// A spike of 2500 at age 50 on 100 a year shows the weights: by default 1, 2,
// 3, 4, 5, 4, 3, 2, 1 over 25 on ages 46-54, nothing on 45 and 55.
TEST(WeightedAverage, DefaultInteriorWeights) {
    std::string err;
    const auto method = Build("WEIGHTED_AVERAGE", SingleYearRows(100, [](int a) { return a == 50 ? 2600.0 : 100.0; },
                                                                1000),
                              err);
    ASSERT_NE(method, nullptr) << err;
    const double weights[] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0};
    for (int k = 0; k < 11; ++k) EXPECT_NEAR(Year(*method, 45 + k), 100.0 + 100.0 * weights[k], 1e-6) << 45 + k;
}

// Near the ends the spans narrow: a spike of 3000 at age 1 reaches age 1
// through set 1 (1, 2, 1)/4 and age 2 through set 2 (1, 2, 3, 2, 1)/9; age 0,
// an end, keeps its own.
TEST(WeightedAverage, WeightsNearTheEnds) {
    struct Case { const char* text; double age0, age1, age2; };
    const Case cases[] = {
        {"WEIGHTED_AVERAGE", 100, 100 + 3000 * 0.5, 100 + 3000 * 2.0 / 9},
        {"WEIGHTED_AVERAGE:\"WEIGHTS1=1|1|1\"", 100, 100 + 3000.0 / 3, 100 + 3000 * 2.0 / 9},
        // A negative sum normalises as any other.
        {"WEIGHTED_AVERAGE:\"WEIGHTS1=-1|-2|-1\"", 100, 100 + 3000 * 0.5, 100 + 3000 * 2.0 / 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        const auto method =
            Build(c.text, SingleYearRows(100, [](int a) { return a == 1 ? 3100.0 : 100.0; }, 1000), err);
        ASSERT_NE(method, nullptr) << err;
        EXPECT_NEAR(Year(*method, 0), c.age0, 1e-6);
        EXPECT_NEAR(Year(*method, 1), c.age1, 1e-6);
        EXPECT_NEAR(Year(*method, 2), c.age2, 1e-6);
    }
}

// Symmetric weights keep a linear run of years; the open row from 60 is
// spread to 110 by the step curve, so its 8500 put 170 = 50 + 2 x 60 in year
// 60 as well, and the rest follows in the tail.
TEST(WeightedAverage, KeepsLinearYears) {
    std::string err;
    const auto method =
        Build("WEIGHTED_AVERAGE", SingleYearRows(60, [](int a) { return 50.0 + 2.0 * a; }, 8500), err);
    ASSERT_NE(method, nullptr) << err;
    for (int a = 0; a <= 60; ++a) EXPECT_NEAR(Year(*method, a), 50.0 + 2.0 * a, 1e-6) << a;
    EXPECT_NEAR(At(*method, kInf).cumulative, 50 * 60 + 60 * 59 + 8500, 1e-6);
}

}  // namespace
