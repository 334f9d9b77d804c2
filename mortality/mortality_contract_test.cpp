// The contract every mortality build method keeps, checked for each name in
// the registry on the same death-rate fixtures: l(0) = 1, l never rising, a
// finite e0, the data given back, the answers below birth and for an age
// that is not a number, the parameter table read back into a new method,
// and a rebuild that fails leaving the curve as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "mortality/calibration_data_testing.h"
#include "mortality/constant_force.h"
#include "mortality/life_table_testing.h"
#include "mortality/mort_build_method.h"
#include "mortality/mort_exceptions.h"
#include "mortality/table_curves.h"
#include "store/build_method.h"
#include "store/contract_testing.h"

namespace {

using namespace mortality_testing;
using contract_testing::ExpectOneRowPerMethod;
using contract_testing::ExpectRefusedRebuildKeepsTheCurve;
using contract_testing::ExpectTableReadsBack;
using contract_testing::RowsOfRegistered;

// One row per registered method. A row needs the name and the relative
// tolerance within which the method gives back each row's death rate on both
// fixtures; add extraInfo when the method needs some ("$DURATIONS" stands for
// the handle of the fixture's separation factors, "$CSDATA" for its
// calibration data, "$STANDARD" for a constant-force curve of the fixture's
// own rates), parameters = true when
// GetParametersTable -> SetParametersTable on a new method gives the same
// curve. A method whose definition lets l rise is listed, with the reason,
// in mortality/mort_exceptions.h; one that may rise only between its nodes
// keeps l falling on these smooth fixtures. lifeTableTol > 0 also builds the method
// from a life table through each frequency code and compares e(x) within
// that many years.
struct MethodRow {
    const char* name;
    double rateTol;
    const char* extraInfo = "";
    bool parameters = false;
    double openRateTol = 0;  // on the open row's rate; 0 is rateTol
    double lifeTableTol = 0;
};

// The interpolators reproduce each rate to the bootstrap's convergence
// (1e-7 on ln l, about 1e-5 on a rate), their interval solvers or exactly;
// the smoothers and the law only approximately (measured largest relative
// deviations in the comments). Life-table tolerances: each method's distance
// from the step-force curve that made the table (see LifeTableBuild below).
constexpr MethodRow kMethods[] = {
    {.name = "CONSTANT_FORCE", .rateTol = 1e-11, .parameters = true},
    {.name = "HYBRID_FORCE", .rateTol = 5e-8, .parameters = true},
    {.name = "LINEAR_SF", .rateTol = 1e-5, .lifeTableTol = 0.5},
    {.name = "LINEAR_INVSF", .rateTol = 1e-5, .lifeTableTol = 0.5},
    {.name = "QUADRATIC_FORCE", .rateTol = 1e-5, .parameters = true, .lifeTableTol = 1.5},
    {.name = "MOD_QUADRATIC_FORCE", .rateTol = 1e-5, .lifeTableTol = 1.5},
    {.name = "CUBIC_SF", .rateTol = 1e-5, .lifeTableTol = 1.25},
    {.name = "HERMITE_FORCE", .rateTol = 1e-6, .extraInfo = "$DURATIONS"},
    {.name = "HERMITE_SF", .rateTol = 1e-6, .extraInfo = "$DURATIONS"},
    // The quintic pieces interpolate the bootstrap's survival nodes. The old
    // method's years beyond its last node come from its own Gompertz
    // extension to 110 and beyond, which meets the open rate within 1%.
    {.name = "ELANDT_JOHNSON", .rateTol = 1e-5},
    {.name = "OLD_ELANDT_JOHNSON", .rateTol = 1e-5, .openRateTol = 1e-2},
    // Within 5% except the single year 99 next to the open interval, 14%
    // above: the first curve's own tail beyond 100 bends the fitted line.
    {.name = "SMOOTHED_ASDR", .rateTol = 0.15, .lifeTableTol = 1.5},
    // The smoothers fit every one-year value from age 0, so the infant rate
    // 0.005 lifts the smoothed rate of age 1 (0.00023) by 179% (kernel) and
    // 117% (SVM) on single years, 49% and 2.5% on the abridged rows.
    {.name = "KERNEL_REGRESSION", .rateTol = 1.8},
    {.name = "SVM", .rateTol = 1.2},
    // The eight-parameter law meets these rates within 31% (age 5 of the
    // abridged rows; 19% at 99 on single years).
    {.name = "HELIGMAN_POLLARD", .rateTol = 0.32, .parameters = true},
    // The eight-parameter law within 12% (age 99 on single years; 4% on the
    // abridged rows); its curve ends at 100, so the open row from 100 lies
    // on the force's straight line beyond, 41% below the data.
    {.name = "HELIGMAN_POLLARD8", .rateTol = 0.12, .openRateTol = 0.42},
    // The Nidi law within 31% (age 1, where A / (B + x) cannot fall as fast
    // as the fixture from 0.005 at birth to Makeham at 1; 4.4% abridged).
    {.name = "NIDI", .rateTol = 0.31},
    // The calibrated splines smooth under their penalty, on the grid 1 ..
    // 110 of the fixture's calibration data ("$CSDATA"), with a flat
    // exposure of 100000: within 7% but for the single years 98 and 99 next
    // to the open row, whose rate (1.09) the model carries over 100 .. 110
    // (19.6% above at 99).
    {.name = "CALIBRATED_SPLINE", .rateTol = 0.2, .extraInfo = "100000,$CSDATA"},
    {.name = "MALE_CALIBRATED_SPLINE", .rateTol = 0.2, .extraInfo = "100000,$CSDATA"},
    {.name = "FEMALE_CALIBRATED_SPLINE", .rateTol = 0.2, .extraInfo = "100000,$CSDATA"},
    {.name = "MOD_CALIBRATED_SPLINE", .rateTol = 0.2, .extraInfo = "100000,$CSDATA"},
    {.name = "MALE_MOD_CALIBRATED_SPLINE", .rateTol = 0.2, .extraInfo = "100000,$CSDATA"},
    {.name = "FEMALE_MOD_CALIBRATED_SPLINE", .rateTol = 0.2, .extraInfo = "100000,$CSDATA"},
    // Against a standard of the fixture's own rates the deviation is 0 but
    // for the open row. TOPALS fits ages 0 .. 99 and meets the open row from
    // 100 with its curve's continuation of the force of age 99: 9.5% below
    // that row's rate, which lifts its last weights and the rates of ages
    // 92 .. 99 by up to 5% (single years; 0.2% on the abridged rows).
    // PTOPALS caps one-year rates at 1 in its fit, below the open row's 1.09
    // on single years; the penalty 1e6 keeps the deviation nearly constant,
    // and that row lifts it by 1.4% at every age. (BIC takes 8e17 here,
    // after 59 fits; at 100 the coefficients beyond age 100 drift, and the
    // open row's rate comes out 116% high.)
    // The law's childhood component cannot fall from the infant rate 0.005
    // to 0.00023 within a year: on single years 222% above at age 1 (80% at
    // 2, 42% on the open row, within 23% from age 3 on); within 14% on the
    // abridged rows.
    {.name = "CARRIERE", .rateTol = 2.25, .parameters = true},
    // On a standard of the fixture's own rates the line is the identity and
    // the curve a hybrid-force one through the standard's survival at whole
    // ages: its years within a year of steep survival differ from those of
    // the constant force, by 2% at 99 (force 1), 0.5% below 98, 0.13% on the
    // abridged rows.
    {.name = "BRASS", .rateTol = 0.025, .extraInfo = "$STANDARD", .parameters = true},
    // The spread methods pass through their nodes, so the rate bootstrap
    // meets every rate to its convergence (1.4e-6 at most here).
    {.name = "ABS_SPREAD", .rateTol = 1e-5, .extraInfo = "$STANDARD"},
    {.name = "ADJUSTED_HELIGMAN_POLLARD8", .rateTol = 1e-5},
    {.name = "TOPALS", .rateTol = 0.06, .extraInfo = "3000,$STANDARD", .openRateTol = 0.1},
    {.name = "PTOPALS", .rateTol = 0.015, .extraInfo = "3000,$STANDARD,\"PENALTY=1e6\""},
};

// Gompertz-Makeham rates after the infant rate 0.005, by single year to an
// open row from 100 and by the abridged ages to an open row from 85.
MortData SingleYears() { return RateRows(SingleAges(100), 0.005, MakehamRate); }
MortData Abridged() { return RateRows(AbridgedAges(), 0.005, MakehamRate); }

// A "RESULTS" object of separation factors at the rows' ages: half the
// interval for closed rows, 1/m (the expectation of life) for the open row.
std::string StoreSeparationFactors(const std::string& name, const MortData& d) {
    std::vector<double> a;
    for (std::uint32_t i = 0; i < d.n; ++i) {
        a.push_back(std::isfinite(d.xend[i]) ? (d.xend[i] - d.x[i]) / 2 : 1 / d.value[i]);
    }
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "RESULTS";
    obj.m_Subtables.At("SeparationFactors").At("Age") = Numbers(d.x);
    obj.m_Subtables.At("SeparationFactors").At("SeparationFactor") = Numbers(a);
    Store(obj);
    return name;
}

// Calibration data for the calibrated splines: cubic B-splines on 0, 10,
// .., 110, the grid 1 .. 110 (beyond the open row's start at 100).
std::string StoreCalibrationData(const std::string& name) {
    cs_testing::StoreCSData(name, {.breakpointCount = 12, .omega = 110});
    return name;
}

// The stored objects a row's extra info may name, one set per fixture.
struct Handles {
    std::string durations;
    std::string csdata;
    std::string standard;
};

// A "MORTALITY" object of the fixture's rates, built by CONSTANT_FORCE.
std::string StoreStandard(const std::string& name, const MortData& d) {
    Store(DeathRatesObject(name, d.x, d.value));
    return name;
}

Handles StoreHandles(const std::string& prefix, const MortData& d) {
    return {StoreSeparationFactors(prefix + "Dur", d), StoreCalibrationData(prefix + "CS"),
            StoreStandard(prefix + "Std", d)};
}

void DeleteHandles(const Handles& h) {
    ObjectPool::Instance().Delete(h.durations, "RESULTS");
    ObjectPool::Instance().Delete(h.csdata, "RESULTS");
    ObjectPool::Instance().Delete(h.standard, "MORTALITY");
}

// A new method of the row with its extra info, placeholders replaced.
std::unique_ptr<MortBuildMethod> Create(const MethodRow& row, const Handles& handles) {
    std::string extra = row.extraInfo;
    for (const auto& [placeholder, handle] : {std::pair<std::string, std::string>{"$DURATIONS", handles.durations},
                                              std::pair<std::string, std::string>{"$CSDATA", handles.csdata},
                                              std::pair<std::string, std::string>{"$STANDARD", handles.standard}}) {
        for (std::size_t at = extra.find(placeholder); at != std::string::npos; at = extra.find(placeholder)) {
            extra.replace(at, placeholder.size(), "\"" + handle + "\"");
        }
    }
    std::string name, err;
    std::vector<PropertyValue> elements;
    EXPECT_TRUE(ParseBuildMethod(std::string(row.name) + (extra.empty() ? "" : ":" + extra), name, elements, err))
        << err;
    auto method = CreateMortBuildMethod(row.name, elements);
    EXPECT_NE(method, nullptr);
    return method;
}

double IntervalRate(const MortBuildMethod& m, double a, double b) {
    double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
    std::string err;
    EXPECT_TRUE(m.SF(a, s0, y0, err) && m.SF(b, s1, y1, err)) << err;
    return (s0 - s1) / (y1 - y0);
}

// Ages over the whole curve at which two curves are compared.
const std::vector<double> kProbeAges = {0.5, 1, 2.5, 10.3, 40, 64.9, 85, 99.5, 100, 107.25, kInf};

TEST(MortalityContract, EveryRegisteredMethodHasARow) {
    ExpectOneRowPerMethod(RegisteredNames(MortBuildMethodRegistry()), kMethods);
}

// The library's 29 mortality build methods, each by its exact name (tests
// register stand-ins of their own, so the names are looked up, not counted).
TEST(MortalityContract, EveryMethodOfTheLibraryIsRegistered) {
    constexpr const char* kNames[] = {
        "CONSTANT_FORCE", "QUADRATIC_FORCE", "HYBRID_FORCE", "HELIGMAN_POLLARD", "SMOOTHED_ASDR",
        "CALIBRATED_SPLINE", "MALE_CALIBRATED_SPLINE", "FEMALE_CALIBRATED_SPLINE", "HELIGMAN_POLLARD8",
        "ADJUSTED_HELIGMAN_POLLARD8", "NIDI", "OLD_ELANDT_JOHNSON", "CUBIC_SF", "ELANDT_JOHNSON",
        "MOD_QUADRATIC_FORCE", "LINEAR_SF", "LINEAR_INVSF", "HERMITE_SF", "HERMITE_FORCE", "TOPALS", "BRASS",
        "ABS_SPREAD", "SVM", "KERNEL_REGRESSION", "PTOPALS", "CARRIERE", "MOD_CALIBRATED_SPLINE",
        "MALE_MOD_CALIBRATED_SPLINE", "FEMALE_MOD_CALIBRATED_SPLINE",
    };
    static_assert(std::size(kNames) == 29);
    for (const char* name : kNames) EXPECT_TRUE(IsRegistered(MortBuildMethodRegistry(), name)) << name;
    // Names are matched exactly.
    EXPECT_FALSE(IsRegistered(MortBuildMethodRegistry(), "constant_force"));
    EXPECT_FALSE(IsRegistered(MortBuildMethodRegistry(), "CONSTANT_FORCE "));
}

TEST(MortalityContract, NoMethodNameIsRegisteredTwice) {
    EXPECT_TRUE(RegistryClashes().empty()) << DescribeRegistryClashes();
}

TEST(MortalityContract, BuildsFromRatesAndKeepsTheSharedProperties) {
    struct FixtureCase { const char* name; MortData data; };
    const FixtureCase fixtures[] = {{"single years", SingleYears()}, {"abridged", Abridged()}};
    for (const FixtureCase& f : fixtures) {
        const Handles handles = StoreHandles(std::string("Ctr") + f.name, f.data);
        for (const MethodRow* row : RowsOfRegistered(RegisteredNames(MortBuildMethodRegistry()), kMethods)) {
            const MethodRow& c = *row;
            SCOPED_TRACE(std::string(c.name) + " on " + f.name);
            auto m = Create(c, handles);
            ASSERT_NE(m, nullptr);
            std::string err;
            ASSERT_TRUE(m->BuildFromDR(f.data, err)) << err;
            EXPECT_TRUE(m->IsBuilt());

            double s0 = -1, y0 = -1, sInf = -1, e0 = -1;
            ASSERT_TRUE(m->SF(0, s0, y0, err) && m->SF(kInf, sInf, e0, err)) << err;
            EXPECT_EQ(s0, 1.0);
            EXPECT_EQ(y0, 0.0);
            EXPECT_EQ(sInf, 0.0);
            EXPECT_TRUE(std::isfinite(e0));
            EXPECT_GT(e0, 60);
            EXPECT_LT(e0, 85);

            for (std::uint32_t i = 0; i < f.data.n; ++i) {
                SCOPED_TRACE(f.data.x[i]);
                const bool open = std::isinf(f.data.xend[i]);
                const double tol = open && c.openRateTol > 0 ? c.openRateTol : c.rateTol;
                EXPECT_NEAR(IntervalRate(*m, f.data.x[i], f.data.xend[i]), f.data.value[i], tol * f.data.value[i]);
            }

            // Below birth nobody is alive and nobody has lived; an age that
            // is not a number is refused.
            double s = -1, y = -1;
            EXPECT_TRUE(m->SF(-1, s, y, err));
            EXPECT_EQ(s, 0.0);
            EXPECT_EQ(y, 0.0);
            EXPECT_FALSE(m->SF(std::nan(""), s, y, err));
            EXPECT_EQ(err, "Err: Age is not a number.");

            // l in [0, 1] never rises and the years never fall, on a 0.1-year grid to 110.
            double prevS = 1.0, prevY = 0.0;
            for (int k = 1; k <= 1100; ++k) {
                ASSERT_TRUE(m->SF(k / 10.0, s, y, err)) << err;
                EXPECT_GE(s, 0.0) << "at age " << k / 10.0;
                EXPECT_GE(y, prevY) << "at age " << k / 10.0;
                if (!BreaksAnywhere(MortMayRise(c.name))) {
                    EXPECT_LE(s, prevS + 1e-15) << "at age " << k / 10.0;
                }
                prevS = s;
                prevY = y;
            }
        }
        DeleteHandles(handles);
    }
}

// A method whose parameter table reads back gives the same curve from it;
// any other refuses a table.
TEST(MortalityContract, ParameterTablesReadBackIntoTheSameCurve) {
    const MortData data = SingleYears();
    const Handles handles = StoreHandles("CtrTable", data);
    for (const MethodRow* row : RowsOfRegistered(RegisteredNames(MortBuildMethodRegistry()), kMethods)) {
        SCOPED_TRACE(row->name);
        auto built = Create(*row, handles);
        std::string err;
        ASSERT_TRUE(built->BuildFromDR(data, err)) << err;
        auto fresh = Create(*row, handles);
        ExpectTableReadsBack(row->parameters, *built, *fresh, &MortBuildMethod::SF, kProbeAges);
    }
    DeleteHandles(handles);
}

// Records a build may refuse: a rate that is not a number, a negative rate,
// a zero open rate (infinite years), a row that starts inside the one
// before, and no rows. A refused rebuild leaves the curve of the earlier
// build; a rebuild that is accepted is not judged here.
TEST(MortalityContract, ARefusedRebuildLeavesTheCurve) {
    const MortData good = SingleYears();
    struct Bad { const char* what; MortData data; };
    std::vector<Bad> bad;
    bad.push_back({"rate not a number", good});
    bad.back().data.value[50] = std::nan("");
    bad.push_back({"negative rate", good});
    bad.back().data.value[50] = -0.01;
    bad.push_back({"zero open rate", good});
    bad.back().data.value[100] = 0.0;
    bad.push_back({"overlapping rows", good});
    bad.back().data.x[50] = 49.5;
    bad.push_back({"no rows", MortData{}});
    const Handles handles = StoreHandles("CtrRebuild", good);
    for (const MethodRow* row : RowsOfRegistered(RegisteredNames(MortBuildMethodRegistry()), kMethods)) {
        for (const Bad& b : bad) {
            SCOPED_TRACE(std::string(row->name) + ", " + b.what);
            auto m = Create(*row, handles);
            std::string err;
            ASSERT_TRUE(m->BuildFromDR(good, err)) << err;
            ExpectRefusedRebuildKeepsTheCurve(*m, &MortBuildMethod::SF, kProbeAges,
                                              [&](MortBuildMethod& method, std::string& message) {
                                                  return method.BuildFromDR(b.data, message);
                                              });
        }
    }
    DeleteHandles(handles);
}

// The single-year fixture is steep: l is about 1.3e-3 at 100 and 2e-8 at
// 110, where the cumulative years no longer resolve a year. The smoothers
// that read one-year rates off their raw curve build on it and keep the
// fixture's expectation of life (its constant-force value, exact for the
// rates) within 0.05 years.
TEST(MortalityContract, SmoothersBuildOnASteepSingleYearTable) {
    const MortData d = SingleYears();
    ConstantForceMortBuildMethod exact;
    std::string err;
    ASSERT_TRUE(exact.BuildFromDR(d, err)) << err;
    double s = 0, e0 = 0;
    ASSERT_TRUE(exact.SF(kInf, s, e0, err)) << err;
    for (const char* name : {"SMOOTHED_ASDR", "KERNEL_REGRESSION", "SVM"}) {
        SCOPED_TRACE(name);
        auto m = CreateMortBuildMethod(name, {});
        ASSERT_TRUE(m->BuildFromDR(d, err)) << err;
        double l110 = 0, y = 0, e = 0;
        ASSERT_TRUE(m->SF(110, l110, y, err) && m->SF(kInf, s, e, err)) << err;
        EXPECT_LT(l110, 1e-6);
        EXPECT_NEAR(e, e0, 0.05);
    }
}

// A small population: no deaths at several ages and a noisy old-age tail.
// Every method gives a usable curve or a message, never NaN as success.
TEST(MortalityContract, SmallPopulationGivesACurveOrAMessage) {
    MortData d = SingleYears();
    for (int a = 3; a < 15; ++a) d.value[a] = 0.0;
    d.value[40] = 0.0;
    for (int a = 85; a < 100; ++a) d.value[a] *= (a % 2 ? 0.4 : 1.7);
    d.value[92] = 0.0;
    const Handles handles = StoreHandles("CtrSmall", d);
    for (const MethodRow* row : RowsOfRegistered(RegisteredNames(MortBuildMethodRegistry()), kMethods)) {
        SCOPED_TRACE(row->name);
        auto m = Create(*row, handles);
        std::string err;
        if (!m->BuildFromDR(d, err)) {
            EXPECT_FALSE(err.empty());
            continue;
        }
        for (int k = 0; k <= 1200; ++k) {
            double s = 0, y = 0;
            if (!m->SF(k / 10.0, s, y, err)) {
                EXPECT_FALSE(err.empty());
                break;
            }
            ASSERT_TRUE(std::isfinite(s) && std::isfinite(y)) << "at age " << k / 10.0;
        }
        double s = 0, e0 = 0;
        if (m->SF(kInf, s, e0, err)) {
            EXPECT_TRUE(std::isfinite(e0));
        } else {
            EXPECT_FALSE(err.empty());
        }
    }
    DeleteHandles(handles);
}

// The default build from a life table: each frequency code of the
// consistent table goes to the method's rate, probability or survival
// build; life expectancy at every age of the table matches its e column.
// The tolerance (years) is each method's distance from the step-force curve
// that made the table: the methods pass through its l at the nodes but not
// its steps in force between them (0.002 over [20, 40), 0.008, 0.03, then
// 0.1 open). Measured largest deviations: 0.45 for the linear methods, 1.2
// for CUBIC_SF and 1.4 for the force splines and the smoother, all through
// the survival-fraction routes (the rate route is within 0.25 and 0.85).
TEST(MortalityContract, DefaultLifeTableBuildMatchesTheTable) {
    const KnownTable t = MakeKnownTable();
    for (const MethodRow* row : RowsOfRegistered(RegisteredNames(MortBuildMethodRegistry()), kMethods)) {
        if (row->lifeTableTol == 0) continue;
        for (const char* code : {"M", "Q", "L", "D"}) {
            SCOPED_TRACE(std::string(row->name) + " " + code);
            Object obj = KnownTableObject("CtrLT", row->name, t);
            obj.SetProperty("LTFrequency", {PropertyValue(std::string(code))});
            LifeTableMortality curve;
            std::string err;
            ASSERT_TRUE(curve.SetObj(obj, err)) << err;
            double s0, y0, sInf, e0;
            ASSERT_TRUE(curve.GetSF(0, s0, y0, err) && curve.GetSF(kInf, sInf, e0, err)) << err;
            EXPECT_NEAR(e0, t.e[0], row->lifeTableTol);
            for (std::size_t i = 1; i < t.age.size(); ++i) {
                double s, y;
                ASSERT_TRUE(curve.GetSF(t.age[i], s, y, err)) << err;
                EXPECT_NEAR((e0 - y) / s, t.e[i], row->lifeTableTol) << "e at age " << t.age[i];
            }
        }
    }
}

// Two answers of one age to the bit (l and the years).
void ExpectSameBits(const SurvivalPoint& pair, const SurvivalPoint& single) {
    EXPECT_EQ(std::memcmp(&pair, &single, sizeof(SurvivalPoint)), 0)
        << "pair " << pair.sf << ", " << pair.cumYears << "; single " << single.sf << ", " << single.cumYears;
}

// SFPair(x0, x1) answers as SF(x0) and then SF(x1): the same numbers to the
// bit, and the message of the first query that fails; before a build too.
// The ages cover birth, below it, an age that is not a number, nodes of
// both fixtures, ages between them, the last finite node, beyond it and
// +infinity, in every order.
TEST(MortalityContract, TwoAgeQueryAnswersAsTwoOneAgeQueries) {
    const std::vector<double> ages = {-1,  0,   0.5,   1,      4.9,  5,           10, 47.3,
                                      85,  99,  100,   100.5,  107.25, kInf, std::nan("")};
    struct FixtureCase { const char* name; MortData data; };
    const FixtureCase fixtures[] = {{"single years", SingleYears()}, {"abridged", Abridged()}};
    for (const FixtureCase& f : fixtures) {
        const Handles handles = StoreHandles(std::string("CtrPair") + f.name, f.data);
        for (const MethodRow* row : RowsOfRegistered(RegisteredNames(MortBuildMethodRegistry()), kMethods)) {
            auto m = Create(*row, handles);
            ASSERT_NE(m, nullptr);
            for (const bool built : {false, true}) {
                SCOPED_TRACE(std::string(row->name) + " on " + f.name + (built ? ", built" : ", not built"));
                std::string err;
                if (built) {
                    ASSERT_TRUE(m->BuildFromDR(f.data, err)) << err;
                }
                for (const double x0 : ages) {
                    for (const double x1 : ages) {
                        SCOPED_TRACE(testing::Message() << "ages " << x0 << ", " << x1);
                        SurvivalPoint pair0, pair1, single0, single1;
                        std::string pairErr, singleErr;
                        const bool pairOk = m->SFPair(x0, x1, pair0, pair1, pairErr);
                        const bool firstOk = m->SF(x0, single0.sf, single0.cumYears, singleErr);
                        const bool bothOk = firstOk && m->SF(x1, single1.sf, single1.cumYears, singleErr);
                        EXPECT_EQ(pairOk, bothOk);
                        EXPECT_EQ(pairErr, singleErr);
                        if (firstOk) ExpectSameBits(pair0, single0);
                        if (bothOk) ExpectSameBits(pair1, single1);
                    }
                }
            }
        }
        DeleteHandles(handles);
    }
}

}  // namespace
