// The contract every migration build method keeps, checked for each name in
// the registry on the same probabilities: S(0) = 1, S never rising (so no
// interval has a negative rate or a probability outside [0, 1]), a finite
// area under S, the data given back, the answers below 0 and for an age
// that is not a number, the parameter table read back where the method
// reads one, and a rebuild that fails leaving the curve as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "migration/migration_build_method.h"
#include "migration/migration_exceptions.h"
#include "migration/migration_testing.h"
#include "store/contract_testing.h"

namespace {

using namespace migration_testing;
using contract_testing::ExpectOneRowPerMethod;
using contract_testing::ExpectRefusedRebuildKeepsTheCurve;
using contract_testing::ExpectTableReadsBack;
using contract_testing::RowsOfRegistered;

// One row per registered method. A row needs the name and the relative
// tolerances within which the method gives back each row's probability on
// the single-year and the five-year fixture; set parameters = true when GetParametersTable ->
// SetParametersTable on a new method gives the same curve (a method whose
// definition lets S rise is listed in migration/migration_exceptions.h). A
// method that needs extra info to build gets it in extraInfo, the text after
// the colon of a build-method string (fiveYearExtraInfo, when given, in its
// place on the five-year fixture); the migration object "contractStandard",
// a "HYBRID_INTENSITY" curve of the single-year fixture, is there for it to
// name.
struct MethodRow {
    const char* name;
    double singleYearTol;
    double fiveYearTol;
    bool parameters = false;
    const char* extraInfo = nullptr;
    const char* fiveYearExtraInfo = nullptr;
};

constexpr MethodRow kMethods[] = {
    {.name = "CONSTANT_INTENSITY", .singleYearTol = 1e-12, .fiveYearTol = 1e-12, .parameters = true},
    {.name = "HYBRID_INTENSITY", .singleYearTol = 1e-8, .fiveYearTol = 1e-8, .parameters = true},
    // The thirteen-parameter schedule fitted to its own one-year values
    // meets them within 1e-6. On the eighteen five-year rows the default fit
    // stops far from the schedule: 13% off at 65-69, 4.6% at 60-64.
    {.name = "ROGERS_CASTRO", .singleYearTol = 1e-6, .fiveYearTol = 0.14, .parameters = true},
    // The modified Rogers-Castro-Wilson schedule's retirement bell is
    // symmetric, the fixtures' retirement peak skewed: 16% off at 51, 4.9%
    // at 65-69.
    // Without its retirement and elderly components the seven-parameter
    // schedule misses the fixtures' retirement peak: 72% off at 70, 69% at
    // 70-74.
    {.name = "ROGERS_CASTRO7", .singleYearTol = 0.72, .fiveYearTol = 0.7},
    // The Rogers-Castro-Wilson retirement bell is symmetric, the fixtures'
    // retirement peak skewed: 16% off at 51, 4.9% at 65-69.
    {.name = "ROGERS_CASTRO_WILSON", .singleYearTol = 0.17, .fiveYearTol = 0.05, .parameters = true},
    {.name = "MOD_ROGERS_CASTRO_WILSON", .singleYearTol = 0.17, .fiveYearTol = 0.05, .parameters = true},
    // The smoothers give back a smoothed curve, not the data: the default
    // rule-of-thumb bandwidth flattens the labour peak (12% at 17 on single
    // years). KERNEL_REGRESSION smooths the eighteen five-year probabilities
    // as values at their start ages (75% off at 45-49); OLD_KERNEL_REGRESSION
    // smooths its curve's single years (5.8% off at 15-19).
    {.name = "KERNEL_REGRESSION", .singleYearTol = 0.13, .fiveYearTol = 0.76},
    {.name = "OLD_KERNEL_REGRESSION", .singleYearTol = 0.11, .fiveYearTol = 0.06},
    // Fitted to the data with the schedule itself as standard.
    {.name = "TOPALS", .singleYearTol = 1e-7, .fiveYearTol = 1e-7, .extraInfo = "3000,\"contractStandard\""},
    {.name = "STUDENT_TOPALS", .singleYearTol = 1e-7, .fiveYearTol = 1e-7, .extraInfo = "3000,\"contractStandard\""},
    // Smoothers: the default fits miss the steep rise to the labour and the
    // retirement peaks most (on single years 38% off at 16 and 29% at 50 for
    // PTOPALS, 35% at 16 for OLD_PTOPALS, 1.2% at 52 for the P-spline forms;
    // on the five-year rows 17% at 65 for OLD_PTOPALS).
    {.name = "PTOPALS", .singleYearTol = 0.4, .fiveYearTol = 0.08},
    {.name = "OLD_PTOPALS", .singleYearTol = 0.36, .fiveYearTol = 0.18},
    // The default knots every 2 years carry 47 basis functions, more than
    // the eighteen five-year rows, which leave the automatic penalty's
    // criterion undefined: knots every 10 years there (37% off at 15).
    {.name = "SMOOTHED_ASMP", .singleYearTol = 0.012, .fiveYearTol = 0.37, .fiveYearExtraInfo = "\"KNOTSPACING=10\""},
    {.name = "BSPLINE_ASMP", .singleYearTol = 0.012, .fiveYearTol = 0.31, .fiveYearExtraInfo = "\"KNOTSPACING=10\""},
    {.name = "OLD_SMOOTHED_ASMP", .singleYearTol = 0.012, .fiveYearTol = 0.008},
    {.name = "OLD_BSPLINE_ASMP", .singleYearTol = 0.012, .fiveYearTol = 0.008},
};

// Rows [a, a + width) up to age 90 of the Rogers-Castro schedule with every
// component present (migration_testing::TrueParams).
MigrationProbData Schedule(double width) {
    RogersCastroModel model;
    std::vector<double> x, xend, q;
    for (double a = 0; a < 90; a += width) {
        x.push_back(a);
        xend.push_back(a + width);
        q.push_back(model.Prob(TrueParams(), a, width));
    }
    return Rows(x, xend, q);
}

std::unique_ptr<MigrationBuildMethod> Create(const MethodRow& row, bool fiveYears = false) {
    const char* extraInfo = fiveYears && row.fiveYearExtraInfo != nullptr ? row.fiveYearExtraInfo : row.extraInfo;
    if (extraInfo == nullptr) {
        auto method = CreateMigrationBuildMethod(row.name, {});
        EXPECT_NE(method, nullptr);
        return method;
    }
    if (!ObjectPool::Instance().Contains("contractStandard", "MIGRATION")) {
        const MigrationProbData years = Schedule(1);
        Store(AgeObject("contractStandard", years.x, years.value));
    }
    return MakeMethod(std::string(row.name) + ":" + extraInfo);
}

// Ages over the whole curve at which two curves are compared.
const std::vector<double> kProbeAges = {0.5, 1, 4.2, 17.5, 22, 40, 61.3, 85, 89.5, 95, 120, kInf};

TEST(MigrationContract, EveryRegisteredMethodHasARow) {
    ExpectOneRowPerMethod(RegisteredNames(MigrationBuildMethodRegistry()), kMethods);
}

TEST(MigrationContract, NoMethodNameIsRegisteredTwice) {
    EXPECT_TRUE(RegistryClashes().empty()) << DescribeRegistryClashes();
}

TEST(MigrationContract, BuildsFromProbabilitiesAndKeepsTheSharedProperties) {
    struct FixtureCase { const char* name; MigrationProbData data; bool fiveYears; };
    const FixtureCase fixtures[] = {{"single years", Schedule(1), false}, {"five-year rows", Schedule(5), true}};
    for (const FixtureCase& f : fixtures) {
        for (const MethodRow* row : RowsOfRegistered(RegisteredNames(MigrationBuildMethodRegistry()), kMethods)) {
            SCOPED_TRACE(std::string(row->name) + " on " + f.name);
            auto m = Create(*row, f.fiveYears);
            std::string err;
            ASSERT_TRUE(m->BuildFromMP(f.data, 0.0, err)) << err;
            EXPECT_TRUE(m->IsBuilt());

            double s = -1, ssf = -1;
            ASSERT_TRUE(m->SF(0, s, ssf, err)) << err;
            EXPECT_EQ(s, 1.0);
            EXPECT_EQ(ssf, 0.0);
            ASSERT_TRUE(m->SF(-1, s, ssf, err)) << err;
            EXPECT_EQ(s, 0.0);
            EXPECT_EQ(ssf, 0.0);
            ASSERT_TRUE(m->SF(kInf, s, ssf, err)) << err;
            EXPECT_TRUE(std::isfinite(ssf));
            EXPECT_GT(ssf, 0.0);
            EXPECT_FALSE(m->SF(std::nan(""), s, ssf, err));
            EXPECT_EQ(err, "Err: Age is not a number in the migration curve.");

            for (std::uint32_t i = 0; i < f.data.n; ++i) {
                SCOPED_TRACE(f.data.x[i]);
                const double q = f.data.value[i];
                EXPECT_NEAR(IntervalProb(*m, f.data.x[i], f.data.xend[i]), q,
                            (f.fiveYears ? row->fiveYearTol : row->singleYearTol) * q);
            }

            // S in [0, 1] never rises and SSF never falls, on a 0.1-year grid to 120.
            double prevS = 1.0, prevSSF = 0.0;
            for (int k = 1; k <= 1200; ++k) {
                ASSERT_TRUE(m->SF(k / 10.0, s, ssf, err)) << err;
                EXPECT_GE(s, 0.0) << "at age " << k / 10.0;
                EXPECT_GE(ssf, prevSSF) << "at age " << k / 10.0;
                if (!BreaksAnywhere(MigrationMayRise(row->name))) {
                    EXPECT_LE(s, prevS) << "at age " << k / 10.0;
                }
                prevS = s;
                prevSSF = ssf;
            }
        }
    }
}

TEST(MigrationContract, ParameterTablesReadBackIntoTheSameCurve) {
    const MigrationProbData data = Schedule(1);
    for (const MethodRow* row : RowsOfRegistered(RegisteredNames(MigrationBuildMethodRegistry()), kMethods)) {
        SCOPED_TRACE(row->name);
        auto built = Create(*row);
        std::string err;
        ASSERT_TRUE(built->BuildFromMP(data, 0.0, err)) << err;
        auto fresh = Create(*row);
        ExpectTableReadsBack(row->parameters, *built, *fresh, &MigrationBuildMethod::SF, kProbeAges);
    }
}

// Records a build may refuse: a probability that is not a number, one above
// 1, end ages out of order, a vector shorter than the count, and no rows. A
// refused rebuild leaves the curve of the earlier build; a rebuild that is
// accepted is not judged here.
TEST(MigrationContract, ARefusedRebuildLeavesTheCurve) {
    const MigrationProbData good = Schedule(1);
    struct Bad { const char* what; MigrationProbData data; };
    std::vector<Bad> bad;
    bad.push_back({"probability not a number", good});
    bad.back().data.value[30] = std::nan("");
    bad.push_back({"probability above 1", good});
    bad.back().data.value[30] = 1.5;
    bad.push_back({"end ages out of order", good});
    bad.back().data.xend[30] = 20.0;
    bad.push_back({"short vector", good});
    bad.back().data.use.pop_back();
    bad.push_back({"no rows", MigrationProbData{}});
    for (const MethodRow* row : RowsOfRegistered(RegisteredNames(MigrationBuildMethodRegistry()), kMethods)) {
        for (const Bad& b : bad) {
            SCOPED_TRACE(std::string(row->name) + ", " + b.what);
            auto m = Create(*row);
            std::string err;
            ASSERT_TRUE(m->BuildFromMP(good, 0.0, err)) << err;
            ExpectRefusedRebuildKeepsTheCurve(*m, &MigrationBuildMethod::SF, kProbeAges,
                                              [&](MigrationBuildMethod& method, std::string& message) {
                                                  return method.BuildFromMP(b.data, 0.0, message);
                                              });
        }
    }
}

}  // namespace
