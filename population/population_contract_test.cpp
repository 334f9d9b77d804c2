// The contract every population build method keeps, checked for each name
// in the registry on the same grouped numbers: N gives back each group's
// total, the density integrates to it, is never negative and N never
// falls, nobody is counted below the first age, an age that is not a number
// is refused, the parameter table reads back where the method reads one, and
// a rebuild that fails leaves the curve as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "population/pcurve_build_method.h"
#include "population/pcurve_exceptions.h"
#include "population/pcurve_testing.h"
#include "store/contract_testing.h"

namespace {

using contract_testing::ExpectOneRowPerMethod;
using contract_testing::ExpectRefusedRebuildKeepsTheCurve;
using contract_testing::ExpectTableReadsBack;
using contract_testing::MidpointIntegral;
using contract_testing::RowsOfRegistered;
using pcurve_testing::Rows;

constexpr double kInf = std::numeric_limits<double>::infinity();

// One row per registered method. A row needs the name and the relative
// tolerance within which N gives back each group's total on both fixtures;
// set parameters = true when GetParametersTable -> SetParametersTable on a
// new method gives the same curve (a method whose definition lets the
// density dip below 0 is listed in population/pcurve_exceptions.h). A method that
// smooths moves persons between groups: give the reason in smooths and the
// tolerance (relative to the whole population) within which N still gives
// back the persons below each group's end; totalTol then bounds the whole
// population only, and the density integrates over each group to the
// curve's own number there.
struct MethodRow {
    const char* name;
    double totalTol;
    bool parameters = false;
    const char* smooths = nullptr;
    double groupTol = 0.0;
};

constexpr MethodRow kMethods[] = {
    {.name = "CONSTANT_DENSITY", .totalTol = 1e-12},
    {.name = "HYBRID_DENSITY", .totalTol = 1e-12},
    {.name = "QUADRATIC_DENSITY", .totalTol = 1e-12},
    // Each interior curvature is solved by bisection on a closed-form
    // content accurate to about 1e-9 of the group's number.
    {.name = "HYBRID_EXPONENTIAL", .totalTol = 1e-9},
    // The graduation methods: their final curve holds their single years
    // exactly, so the whole population is kept to rounding where the method
    // keeps it. The group tolerances are about twice the largest deviation
    // at a group end on the two fixtures, whose 1.4-fold step at ages 20-30
    // the smoothers spread into the neighbouring groups.
    {.name = "SPRAGUE", .totalTol = 1e-12, .smooths = "single years are grouped by five and split again",
     .groupTol = 5e-3},
    {.name = "ARRIAGA", .totalTol = 1e-12, .smooths = "ten-year groups are split again", .groupTol = 1e-2},
    {.name = "MOD_ARRIAGA", .totalTol = 1e-12, .smooths = "ten-year groups are split again", .groupTol = 2.5e-2},
    {.name = "KARUP_KING_NEWTON", .totalTol = 1e-12, .smooths = "ten-year groups are split again",
     .groupTol = 1e-2},
    {.name = "CARRIER_FARRAG", .totalTol = 1e-12, .smooths = "ten-year groups are split again", .groupTol = 1e-2},
    {.name = "STRONG", .totalTol = 1e-12, .smooths = "ten-year groups are smoothed and split again",
     .groupTol = 2.5e-2},
    // The (-1, 4, 10, 4, -1)/16 average keeps cubic groups only: 1.3e-6 off here.
    {.name = "UNITED_NATIONS", .totalTol = 1e-5, .smooths = "five-year groups are averaged", .groupTol = 1e-2},
    {.name = "FEENEY", .totalTol = 1e-12, .smooths = "heaping at ages 5j is moved into the years between",
     .groupTol = 1.5e-2},
    // Moving averages near the open row and the remainder above the last
    // start age change the whole population: 9.6e-4 off here.
    {.name = "WEIGHTED_AVERAGE", .totalTol = 2e-3, .smooths = "single years are averaged", .groupTol = 1e-2},
    // The converged Poisson fit keeps the whole population; five Newton steps
    // come within 2.1e-9 of it here.
    {.name = "PCLM", .totalTol = 1e-12, .smooths = "a penalised fit of smooth single years", .groupTol = 1e-2},
    {.name = "PCLM2015", .totalTol = 1e-8, .smooths = "a penalised fit of smooth single years", .groupTol = 1e-2},
};

// Persons by age: a population that shrinks with age, a baby boom at 20 to
// 30 and a thin open group from 85.
double Density(double age) { return 1000.0 * std::exp(-0.015 * age) * (age >= 20 && age < 30 ? 1.4 : 1.0); }

PCurveData Groups(const std::vector<double>& starts) {
    std::vector<double> ends, numbers;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const bool open = i + 1 == starts.size();
        ends.push_back(open ? kInf : starts[i + 1]);
        // The mid-point rule on each year of the group; the open group holds
        // 15 years at its start density.
        double number = 0;
        const double last = open ? starts[i] + 15 : starts[i + 1];
        for (double a = starts[i]; a < last; ++a) number += Density(a + 0.5);
        numbers.push_back(number);
    }
    return Rows(starts, ends, numbers);
}

PCurveData FiveYearGroups() {
    std::vector<double> starts;
    for (int a = 0; a <= 85; a += 5) starts.push_back(a);
    return Groups(starts);
}

PCurveData SingleYears() {
    std::vector<double> starts;
    for (int a = 0; a <= 85; ++a) starts.push_back(a);
    return Groups(starts);
}

std::unique_ptr<PCurveBuildMethod> Create(const MethodRow& row) {
    auto method = CreatePCurveBuildMethod(row.name);
    EXPECT_NE(method, nullptr);
    return method;
}

// Ages over the whole curve at which two curves are compared.
const std::vector<double> kProbeAges = {0.5, 4.9, 20, 27.3, 60, 84.5, 86, 99, kInf};

TEST(PopulationContract, EveryRegisteredMethodHasARow) {
    ExpectOneRowPerMethod(RegisteredNames(PCurveBuildMethodRegistry()), kMethods);
}

TEST(PopulationContract, NoMethodNameIsRegisteredTwice) {
    EXPECT_TRUE(RegistryClashes().empty()) << DescribeRegistryClashes();
}

TEST(PopulationContract, BuildsFromGroupsAndKeepsTheSharedProperties) {
    struct FixtureCase { const char* name; PCurveData data; };
    const FixtureCase fixtures[] = {{"five-year groups", FiveYearGroups()}, {"single years", SingleYears()}};
    for (const FixtureCase& f : fixtures) {
        double total = 0;
        for (double n : f.data.m_Number) total += n;
        for (const MethodRow* row : RowsOfRegistered(RegisteredNames(PCurveBuildMethodRegistry()), kMethods)) {
            SCOPED_TRACE(std::string(row->name) + " on " + f.name);
            auto m = Create(*row);
            std::string err;
            ASSERT_TRUE(m->BuildFromNumbers(f.data, err)) << err;
            EXPECT_TRUE(m->IsBuilt());

            double d = -1, below = -1;
            ASSERT_TRUE(m->GetNumber(kInf, d, below, err)) << err;
            EXPECT_NEAR(below, total, row->totalTol * total);
            ASSERT_TRUE(m->GetNumber(-1, d, below, err)) << err;
            EXPECT_EQ(d, 0.0);
            EXPECT_EQ(below, 0.0);
            EXPECT_FALSE(m->GetNumber(std::nan(""), d, below, err));
            EXPECT_EQ(err, "Err: Age is not a number in the population curve.");

            // Each closed group: N gives back its total, and so does the
            // integral of the density over it.
            double cumulative = 0;
            double belowStart = 0;
            const double groupTol = row->smooths != nullptr ? row->groupTol : row->totalTol;
            for (int i = 0; i < f.data.m_N; ++i) {
                SCOPED_TRACE(f.data.m_X[i]);
                cumulative += f.data.m_Number[i];
                if (std::isinf(f.data.m_Xend[i])) continue;
                ASSERT_TRUE(m->GetNumber(f.data.m_Xend[i], d, below, err)) << err;
                EXPECT_NEAR(below, cumulative, groupTol * total);
                const double number = row->smooths != nullptr ? below - belowStart : f.data.m_Number[i];
                EXPECT_NEAR(MidpointIntegral(*m, &PCurveBuildMethod::GetNumber, f.data.m_X[i], f.data.m_Xend[i]),
                            number, 1e-6 * number);
                belowStart = below;
            }

            // The density is never negative and N never falls, on a 0.1-year grid to 120.
            double prev = 0;
            for (int k = 0; k <= 1200; ++k) {
                ASSERT_TRUE(m->GetNumber(k / 10.0, d, below, err)) << err;
                if (!BreaksAnywhere(PCurveMayGoNegative(row->name))) {
                    EXPECT_GE(d, 0.0) << "at age " << k / 10.0;
                    EXPECT_GE(below, prev) << "at age " << k / 10.0;
                }
                prev = below;
            }
        }
    }
}

TEST(PopulationContract, ParameterTablesReadBackIntoTheSameCurve) {
    const PCurveData data = FiveYearGroups();
    for (const MethodRow* row : RowsOfRegistered(RegisteredNames(PCurveBuildMethodRegistry()), kMethods)) {
        SCOPED_TRACE(row->name);
        auto built = Create(*row);
        std::string err;
        ASSERT_TRUE(built->BuildFromNumbers(data, err)) << err;
        auto fresh = Create(*row);
        ExpectTableReadsBack(row->parameters, *built, *fresh, &PCurveBuildMethod::GetNumber, kProbeAges);
    }
}

// Records a build may refuse: a number that is not a number, a negative
// number, rows out of order, a vector shorter than the count, and no rows.
// A refused rebuild leaves the curve of the earlier build; a rebuild that is
// accepted is not judged here.
TEST(PopulationContract, ARefusedRebuildLeavesTheCurve) {
    const PCurveData good = FiveYearGroups();
    struct Bad { const char* what; PCurveData data; };
    std::vector<Bad> bad;
    bad.push_back({"number not a number", good});
    bad.back().data.m_Number[5] = std::nan("");
    bad.push_back({"negative number", good});
    bad.back().data.m_Number[5] = -100.0;
    bad.push_back({"rows out of order", good});
    bad.back().data.m_X[5] = 3.0;
    bad.push_back({"short vector", good});
    bad.back().data.m_Use.pop_back();
    bad.push_back({"no rows", PCurveData{}});
    for (const MethodRow* row : RowsOfRegistered(RegisteredNames(PCurveBuildMethodRegistry()), kMethods)) {
        for (const Bad& b : bad) {
            SCOPED_TRACE(std::string(row->name) + ", " + b.what);
            auto m = Create(*row);
            std::string err;
            ASSERT_TRUE(m->BuildFromNumbers(good, err)) << err;
            ExpectRefusedRebuildKeepsTheCurve(*m, &PCurveBuildMethod::GetNumber, kProbeAges,
                                              [&](PCurveBuildMethod& method, std::string& message) {
                                                  return method.BuildFromNumbers(b.data, message);
                                              });
        }
    }
}

}  // namespace
