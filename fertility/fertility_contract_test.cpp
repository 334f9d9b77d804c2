// The contract every fertility build method keeps, checked for each name in
// the registry on the same rates: F gives back the births of the rows, f
// integrates to them, is never negative and F never falls, no births are
// counted below the first row (below age 0 for a fitted law), an age that is not a number is refused, the
// parameter table reads back where the method reads one, and a rebuild that
// fails leaves the curve as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fertility/fert_build_method.h"
#include "fertility/fert_exceptions.h"
#include "fertility/fertility_testing.h"
#include "store/contract_testing.h"

namespace {

using namespace fertility_testing;
using contract_testing::ExpectOneRowPerMethod;
using contract_testing::ExpectRefusedRebuildKeepsTheCurve;
using contract_testing::ExpectTableReadsBack;
using contract_testing::MidpointIntegral;
using contract_testing::RowsOfRegistered;

// The standard of the relational methods: the five-year rows as a
// HYBRID_FERT curve.
constexpr const char* kStandard = "ContractStandard";

// One row per registered method. A row needs the name and the tolerance, as
// a share of the total fertility rate, within which F gives back the births
// below the end of each row of the five-year and the single-year fixture
// (a method that regroups the rows only meets the single years at its own
// group ends). Set parameters = true when GetParametersTable ->
// SetParametersTable on a new method gives the same curve. A method whose
// definition lets f dip below 0 is listed, with the reason, in
// fertility/fert_exceptions.h.
struct MethodRow {
    const char* name;
    double fiveYearTol;
    double singleYearTol;
    bool parameters = false;
    // A reason when the method's curve may have births below the first row
    // (a law fitted to the rows): then only f(-1) = 0 and F(-1) below 1e-8
    // of the total are asked of it.
    const char* birthsBelowRows = nullptr;
    // The method's extra info (the standard of a relational model, starts
    // near the fixtures where the defaults are far from them).
    const char* extraInfo[6] = {};
};

constexpr MethodRow kMethods[] = {
    {.name = "CONSTANT_FERT", .fiveYearTol = 1e-14, .singleYearTol = 1e-14},
    {.name = "HYBRID_FERT", .fiveYearTol = 1e-14, .singleYearTol = 1e-14},
    // Beers' subdivision keeps each five-year total from 15 on; the births
    // below a single year's end within a group move by up to 0.63% of the
    // total (age 21). Its repair of
    // negative single years covers only the outer ends of the first and the
    // last group with births, so a negative year next to the last group
    // stays (44 on the five-year rows: -0.00035).
    {.name = "BEERS", .fiveYearTol = 1e-14, .singleYearTol = 7e-3},
    // The laws take the bell shape of the fixtures only roughly: the births
    // below a row's end, and the total, are within a few per cent of the
    // total (mixtures: a few per mille). Fitted curves have births below
    // their first row.
    {.name = "GAMMA", .fiveYearTol = 2e-2, .singleYearTol = 2.5e-2, .parameters = true,
     .birthsBelowRows = "a gamma law fitted to the rows"},
    {.name = "OLD_GAMMA", .fiveYearTol = 2e-2, .singleYearTol = 2.5e-2, .parameters = true,
     .birthsBelowRows = "a gamma law fitted to the smoothed rows"},
    {.name = "HADWIGER", .fiveYearTol = 3e-2, .singleYearTol = 3.5e-2, .parameters = true,
     .birthsBelowRows = "a Hadwiger law fitted to the rows"},
    {.name = "OLD_HADWIGER", .fiveYearTol = 3e-2, .singleYearTol = 3.5e-2, .parameters = true,
     .birthsBelowRows = "a Hadwiger law fitted to the smoothed rows"},
    {.name = "OLD_HADWIGER_MIX", .fiveYearTol = 2e-3, .singleYearTol = 5e-3, .parameters = true,
     .birthsBelowRows = "two Hadwiger curves from age 0 fitted to the rows"},
    {.name = "HADWIGER_MIX", .fiveYearTol = 2e-3, .singleYearTol = 5e-3, .parameters = true,
     .birthsBelowRows = "two Hadwiger curves from age 0 fitted to the rows"},
    // Seven five-year rows do not pin down two humps: both Peristera-Kostaki
    // fits end with a narrow marital hump near 30 there (the six-parameter
    // one 5% short of the total).
    {.name = "PERISTERA_KOSTAKI", .fiveYearTol = 2e-3, .singleYearTol = 3e-3, .parameters = true,
     .birthsBelowRows = "two Gaussian humps fitted to the rows"},
    {.name = "PERISTERA_KOSTAKI6", .fiveYearTol = 6e-2, .singleYearTol = 3e-3, .parameters = true,
     .birthsBelowRows = "two Gaussian humps fitted to the rows"},
    // The defaults peak near 6 and 17: from there the first component
    // leaves the rows' ages, where nothing holds its total.
    {.name = "WEIBULL_MIX", .fiveYearTol = 6e-3, .singleYearTol = 2e-2, .parameters = true,
     .birthsBelowRows = "two Weibull densities from age 0 fitted to the rows",
     .extraInfo = {"R1=0.3", "ALPHA1=0.045", "BETA1=4", "R2=1.1", "ALPHA2=0.033", "BETA2=6"}},
    {.name = "BETA", .fiveYearTol = 2e-2, .singleYearTol = 5e-3, .parameters = true,
     .birthsBelowRows = "a beta density fitted to the rows"},
    {.name = "QUADRATIC_SPLINE", .fiveYearTol = 6e-3, .singleYearTol = 8e-3, .parameters = true,
     .birthsBelowRows = "a quadratic spline fitted to the rows"},
    {.name = "COALE_TRUSSELL", .fiveYearTol = 5e-2, .singleYearTol = 5e-2, .parameters = true,
     .birthsBelowRows = "a marriage and fertility model fitted to the smoothed rows"},
    // HFD meets the cumulative rates at the inner nodes, and 1 - sigma(12)
    // short at the last.
    {.name = "HFD", .fiveYearTol = 1e-5, .singleYearTol = 1e-5,
     .birthsBelowRows = "below the first node F is SFRMax / (1 + e^20)"},
    {.name = "BRASS", .fiveYearTol = 4e-2, .singleYearTol = 6e-2, .parameters = true,
     .birthsBelowRows = "the standard's schedule from its first node, 15", .extraInfo = {kStandard}},
    // The smoothers give each row the smoothed rate at its start age, not
    // its mean, and PTOPALS takes five scoring steps: the births below a
    // row's end are within 3.3% of the total (KERNEL_REGRESSION, bandwidth
    // 4), 1.8% (SMOOTHED_ASFR on five-year rows), 0.23% (SVM), 0.17%
    // (PTOPALS).
    // The rule-of-thumb bandwidth of a local cubic needs more than seven
    // rows: a fixed one.
    {.name = "KERNEL_REGRESSION", .fiveYearTol = 4e-2, .singleYearTol = 4e-2, .extraInfo = {"BANDWIDTH=4"}},
    {.name = "SVM", .fiveYearTol = 3e-3, .singleYearTol = 3e-3},
    // Seven rows leave the criterion of the penalty no degrees of freedom
    // on 18 basis functions: a fixed penalty.
    {.name = "SMOOTHED_ASFR", .fiveYearTol = 2e-2, .singleYearTol = 6e-3, .extraInfo = {"PENALTY=1"}},
    {.name = "PTOPALS", .fiveYearTol = 2e-3, .singleYearTol = 2e-3},
    // Seven quadratic B-splines on 10 .. 55 under a small ridge (the test
    // program's "DefaultCSData"): within 0.03% of the total on five-year
    // rows, 0.28% on single years.
    {.name = "CALIBRATED_SPLINE", .fiveYearTol = 4e-4, .singleYearTol = 3e-3,
     .birthsBelowRows = "a spline over the calibration ages fitted to the rows"},
    {.name = "HFC", .fiveYearTol = 4e-4, .singleYearTol = 3e-3,
     .birthsBelowRows = "the calibrated spline's shape by single years from 12"},
};

// A bell-shaped schedule peaking near 28 (total about 1.4 births per woman).
double Schedule(double age) { return 0.12 * std::exp(-std::pow((age - 28.0) / 6.5, 2)); }

FertData Rows(double first, double last, double width) {
    FertData d;
    for (double a = first; a < last; a += width) {
        d.x.push_back(a);
        d.xend.push_back(a + width);
        d.use.push_back(1.0);
        d.fr.push_back(Schedule(a + width / 2));
    }
    d.n = static_cast<int>(d.x.size());
    return d;
}

FertData FiveYears() { return Rows(15, 50, 5); }
FertData SingleYears() { return Rows(15, 50, 1); }

double Total(const FertData& d) {
    double total = 0;
    for (int i = 0; i < d.n; ++i) total += d.fr[i] * (d.xend[i] - d.x[i]);
    return total;
}

// The standard of the relational methods (kStandard), stored for the whole
// test program.
class StandardEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { Store(FertObject(kStandard, FiveYearAges(), FiveYearRates(), "HYBRID_FERT")); }
    void TearDown() override { ObjectPool::Instance().Delete(kStandard, "FERTILITY"); }
};
const auto* const kStandardEnvironment = ::testing::AddGlobalTestEnvironment(new StandardEnvironment);
// The calibration data of "CALIBRATED_SPLINE" and "HFC" under their
// default name, for the whole test program: quadratic B-splines on 10, 15,
// .., 55 (each breakpoint once: 7 functions), a small ridge on the means of
// the nine five-year calibration intervals.
class CSDataEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        Object obj;
        obj.m_Name = "DefaultCSData";
        obj.m_Type = "RESULTS";
        obj.SetProperty("ResultsType", {PropertyValue("CSDATA")});
        std::vector<double> ages;
        for (int a = 10; a <= 55; a += 5) ages.push_back(a);
        obj.m_Subtables.At("BSplineKnots").At("COLUMN0000") = Numbers(ages);
        obj.m_Subtables.At("Age").At("COLUMN0000") = Numbers(ages);
        for (std::size_t t = 0; t + 1 < ages.size(); ++t) {
            std::vector<double> column(ages.size() - 1, 0.0);
            column[t] = 1e-6;
            obj.m_Subtables.At("ShapeMatrix").At("COLUMN000" + std::to_string(t)) = Numbers(column);
        }
        Store(obj);
    }
    void TearDown() override { ObjectPool::Instance().Delete("DefaultCSData", "RESULTS"); }
};
const auto* const kCSDataEnvironment = ::testing::AddGlobalTestEnvironment(new CSDataEnvironment);

std::unique_ptr<FertBuildMethod> Create(const MethodRow& row) {
    auto method = CreateFertBuildMethod(row.name);
    EXPECT_NE(method, nullptr);
    for (const char* element : row.extraInfo) {
        if (method != nullptr && element != nullptr) method->m_ExtraInfo.emplace_back(element);
    }
    return method;
}

// Ages over the whole curve at which two curves are compared.
const std::vector<double> kProbeAges = {14, 15.5, 19.99, 22.5, 28, 33.3, 41, 49.5, 52, kInf};

TEST(FertilityContract, EveryRegisteredMethodHasARow) {
    ExpectOneRowPerMethod(RegisteredNames(FertBuildMethodRegistry()), kMethods);
}

TEST(FertilityContract, NoMethodNameIsRegisteredTwice) {
    EXPECT_TRUE(RegistryClashes().empty()) << DescribeRegistryClashes();
}

TEST(FertilityContract, BuildsFromRatesAndKeepsTheSharedProperties) {
    struct FixtureCase { const char* name; FertData data; bool singleYears; };
    const FixtureCase fixtures[] = {{"five-year rows", FiveYears(), false}, {"single years", SingleYears(), true}};
    for (const FixtureCase& fx : fixtures) {
        const double total = Total(fx.data);
        for (const MethodRow* row : RowsOfRegistered(RegisteredNames(FertBuildMethodRegistry()), kMethods)) {
            SCOPED_TRACE(std::string(row->name) + " on " + fx.name);
            const double tol = (fx.singleYears ? row->singleYearTol : row->fiveYearTol) * total;
            auto m = Create(*row);
            std::string err;
            ASSERT_TRUE(m->BuildFromFR(fx.data, err)) << err;
            EXPECT_TRUE(m->IsBuilt());

            double f = -1, F = -1;
            ASSERT_TRUE(m->GetFR(kInf, f, F, err)) << err;
            EXPECT_EQ(f, 0.0);
            EXPECT_NEAR(F, total, tol);
            for (double below : {-1.0, 14.0}) {
                if (row->birthsBelowRows != nullptr && below > -1.0) continue;
                ASSERT_TRUE(m->GetFR(below, f, F, err)) << err;
                EXPECT_EQ(f, 0.0) << "at age " << below;
                if (row->birthsBelowRows != nullptr) {
                    EXPECT_LE(std::abs(F), 1e-8 * total) << "at age " << below;
                } else {
                    EXPECT_EQ(F, 0.0) << "at age " << below;
                }
            }
            EXPECT_FALSE(m->GetFR(std::nan(""), f, F, err));
            EXPECT_EQ(err, "Err: Age is not a number in the fertility curve.");

            // Births below each row's end, and f integrated over each row
            // against F's rise there.
            double births = 0;
            for (int i = 0; i < fx.data.n; ++i) {
                SCOPED_TRACE(fx.data.x[i]);
                births += fx.data.fr[i] * (fx.data.xend[i] - fx.data.x[i]);
                double f0 = 0, F0 = 0;
                ASSERT_TRUE(m->GetFR(fx.data.x[i], f0, F0, err) && m->GetFR(fx.data.xend[i], f, F, err)) << err;
                EXPECT_NEAR(F, births, tol);
                EXPECT_NEAR(MidpointIntegral(*m, &FertBuildMethod::GetFR, fx.data.x[i], fx.data.xend[i]), F - F0,
                            1e-6 * total);
            }

            // f is never negative and F never falls, on a 0.1-year grid 10 to 60.
            double prev = 0;
            for (int k = 100; k <= 600; ++k) {
                ASSERT_TRUE(m->GetFR(k / 10.0, f, F, err)) << err;
                if (!BreaksAnywhere(FertMayGoNegative(row->name))) {
                    EXPECT_GE(f, 0.0) << "at age " << k / 10.0;
                    EXPECT_GE(F, prev) << "at age " << k / 10.0;
                }
                prev = F;
            }
        }
    }
}

TEST(FertilityContract, ParameterTablesReadBackIntoTheSameCurve) {
    const FertData data = FiveYears();
    for (const MethodRow* row : RowsOfRegistered(RegisteredNames(FertBuildMethodRegistry()), kMethods)) {
        SCOPED_TRACE(row->name);
        auto built = Create(*row);
        std::string err;
        ASSERT_TRUE(built->BuildFromFR(data, err)) << err;
        auto fresh = Create(*row);
        ExpectTableReadsBack(row->parameters, *built, *fresh, &FertBuildMethod::GetFR, kProbeAges);
    }
}

// Records a build may refuse: a rate that is not a number, a row that ends
// where it starts, a vector shorter than the count, and no rows. A refused
// rebuild leaves the curve of the earlier build; a rebuild that is accepted
// is not judged here.
TEST(FertilityContract, ARefusedRebuildLeavesTheCurve) {
    const FertData good = FiveYears();
    struct Bad { const char* what; FertData data; };
    std::vector<Bad> bad;
    bad.push_back({"rate not a number", good});
    bad.back().data.fr[3] = std::nan("");
    bad.push_back({"empty row", good});
    bad.back().data.xend[3] = bad.back().data.x[3];
    bad.push_back({"short vector", good});
    bad.back().data.use.pop_back();
    bad.push_back({"no rows", FertData{}});
    for (const MethodRow* row : RowsOfRegistered(RegisteredNames(FertBuildMethodRegistry()), kMethods)) {
        for (const Bad& b : bad) {
            SCOPED_TRACE(std::string(row->name) + ", " + b.what);
            auto m = Create(*row);
            std::string err;
            ASSERT_TRUE(m->BuildFromFR(good, err)) << err;
            ExpectRefusedRebuildKeepsTheCurve(*m, &FertBuildMethod::GetFR, kProbeAges,
                                              [&](FertBuildMethod& method, std::string& message) {
                                                  return method.BuildFromFR(b.data, message);
                                              });
        }
    }
}

}  // namespace
