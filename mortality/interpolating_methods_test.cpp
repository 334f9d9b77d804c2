// Every interpolating method of this folder on the same death-rate fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "mortality/life_table_testing.h"
#include "mortality/mort_build_method.h"
#include "mortality/table_curves.h"

namespace {

using namespace mortality_testing;

double Rate(double age) { return 2e-4 + 3e-5 * std::exp(0.1 * age); }

// Rows from the given start ages, the last open; the infant rate 0.005.
MortData Fixture(const std::vector<double>& ages) {
    MortData d;
    for (std::size_t i = 0; i < ages.size(); ++i) {
        const bool open = i + 1 == ages.size();
        d.x.push_back(ages[i]);
        d.xend.push_back(open ? kInf : ages[i + 1]);
        d.use.push_back(1);
        d.value.push_back(i == 0 ? 0.005 : Rate(open ? ages[i] + 5 : (ages[i] + ages[i + 1]) / 2));
    }
    d.n = static_cast<std::uint32_t>(ages.size());
    return d;
}

MortData SingleYears() {
    std::vector<double> ages;
    for (int a = 0; a <= 100; ++a) ages.push_back(a);
    return Fixture(ages);
}

MortData Abridged() {
    std::vector<double> ages = {0, 1};
    for (int a = 5; a <= 85; a += 5) ages.push_back(a);
    return Fixture(ages);
}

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

struct MethodCase {
    const char* name;
    bool durations;      // takes a duration handle
    double rateTol;      // relative tolerance on each input rate
    bool mayRise;  // l may rise somewhere on these fixtures (see below)
    double openRateTol = 0;  // on the open interval's rate, when other than rateTol
};
// The interpolators reproduce each rate to the bootstrap's convergence
// (1e-7 on ln l, about 1e-5 on a rate) or their interval solvers; the
// smoother only approximately (it replaces every rate after age 0 by the
// smoothed single-year rate of a hybrid-force curve).
constexpr MethodCase kMethods[] = {
    {"LINEAR_SF", false, 1e-5, false},
    {"LINEAR_INVSF", false, 1e-5, false},
    // Within 5% except the single year 99 next to the open interval, 14%
    // above: the first curve's own tail beyond 100 bends the fitted line.
    {"SMOOTHED_ASDR", false, 0.15, false},
    {"QUADRATIC_FORCE", false, 1e-5, true},
    {"MOD_QUADRATIC_FORCE", false, 1e-5, false},
    {"CUBIC_SF", false, 1e-5, false},
    {"HERMITE_FORCE", true, 1e-6, false},
    {"HERMITE_SF", true, 1e-6, false},
    // The quintic pieces interpolate the bootstrap's survival nodes. The old
    // method's years beyond its last node come from its own Gompertz
    // extension to 110 and beyond, which meets the open rate within 1%.
    {"ELANDT_JOHNSON", false, 1e-5, false},
    {"OLD_ELANDT_JOHNSON", false, 1e-5, false, 1e-2},
};

double IntervalRate(const MortBuildMethod& m, double a, double b) {
    double s0, y0, s1, y1;
    std::string err;
    EXPECT_TRUE(m.SF(a, s0, y0, err) && m.SF(b, s1, y1, err)) << err;
    return (s0 - s1) / (y1 - y0);
}

TEST(InterpolatingMethods, BuildFromRatesAndReproduceThem) {
    struct FixtureCase { const char* name; MortData data; bool abridged; };
    const FixtureCase fixtures[] = {{"single years", SingleYears(), false}, {"abridged", Abridged(), true}};
    for (const FixtureCase& f : fixtures) {
        const std::string handle = StoreSeparationFactors(std::string("IMDur") + (f.abridged ? "A" : "S"), f.data);
        for (const MethodCase& c : kMethods) {
            SCOPED_TRACE(std::string(c.name) + " on " + f.name);
            std::vector<PropertyValue> extra;
            if (c.durations) extra.emplace_back(handle);
            auto m = CreateMortBuildMethod(c.name, extra);
            ASSERT_NE(m, nullptr);
            std::string err;
            ASSERT_TRUE(m->BuildFromDR(f.data, err)) << err;
            double s0 = 0, y0 = 0, sInf = 0, e0 = 0;
            ASSERT_TRUE(m->SF(0, s0, y0, err) && m->SF(kInf, sInf, e0, err)) << err;
            EXPECT_EQ(s0, 1.0);
            EXPECT_TRUE(std::isfinite(e0));
            EXPECT_GT(e0, 60);
            EXPECT_LT(e0, 85);
            for (std::uint32_t i = 0; i < f.data.n; ++i) {
                SCOPED_TRACE(f.data.x[i]);
                const bool open = std::isinf(f.data.xend[i]);
                const double tol = open && c.openRateTol > 0 ? c.openRateTol : c.rateTol;
                EXPECT_NEAR(IntervalRate(*m, f.data.x[i], f.data.xend[i]), f.data.value[i], tol * f.data.value[i]);
            }
            // l never rises, on a 0.1-year grid to 110. The cubic spline of
            // H in QUADRATIC_FORCE overshoots after the steep fall of the
            // force from the infant rate 0.005 to 0.0002 at age 1, so its
            // force dips below 0 between ages 1 and 3 on both fixtures (its
            // formula allows it); MOD_QUADRATIC_FORCE puts the childhood
            // part there and stays falling.
            if (c.mayRise) continue;
            double prev = 1.0;
            for (int k = 1; k <= 1100; ++k) {
                double s = 0, y = 0;
                ASSERT_TRUE(m->SF(k / 10.0, s, y, err)) << err;
                EXPECT_LE(s, prev + 1e-15) << "at age " << k / 10.0;
                prev = s;
            }
        }
        ObjectPool::Instance().Delete(handle, "RESULTS");
    }
}

// A small population: no deaths at several ages and a noisy old-age tail.
// Every method gives a usable curve or a message, never NaN as success.
TEST(InterpolatingMethods, SmallPopulationGivesACurveOrAMessage) {
    MortData d = SingleYears();
    for (int a = 3; a < 15; ++a) d.value[a] = 0.0;
    d.value[40] = 0.0;
    for (int a = 85; a < 100; ++a) d.value[a] *= (a % 2 ? 0.4 : 1.7);
    d.value[92] = 0.0;
    const std::string handle = StoreSeparationFactors("IMDurSmall", d);
    for (const MethodCase& c : kMethods) {
        SCOPED_TRACE(c.name);
        std::vector<PropertyValue> extra;
        if (c.durations) extra.emplace_back(handle);
        auto m = CreateMortBuildMethod(c.name, extra);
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
    ObjectPool::Instance().Delete(handle, "RESULTS");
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
TEST(InterpolatingMethods, DefaultLifeTableBuildMatchesTheTable) {
    struct Case { const char* name; double eTol; };
    const Case cases[] = {{"LINEAR_SF", 0.5},       {"LINEAR_INVSF", 0.5}, {"SMOOTHED_ASDR", 1.5},
                          {"QUADRATIC_FORCE", 1.5}, {"MOD_QUADRATIC_FORCE", 1.5}, {"CUBIC_SF", 1.25}};
    const KnownTable t = MakeKnownTable();
    for (const Case& c : cases) {
        for (const char* code : {"M", "Q", "L", "D"}) {
            SCOPED_TRACE(std::string(c.name) + " " + code);
            Object obj = KnownTableObject("IMLT", c.name, t);
            obj.SetProperty("LTFrequency", {PropertyValue(std::string(code))});
            LifeTableMortality curve;
            std::string err;
            ASSERT_TRUE(curve.SetObj(obj, err)) << err;
            double s0, y0, sInf, e0;
            ASSERT_TRUE(curve.GetSF(0, s0, y0, err) && curve.GetSF(kInf, sInf, e0, err)) << err;
            EXPECT_NEAR(e0, t.e[0], c.eTol);
            for (std::size_t i = 1; i < t.age.size(); ++i) {
                double s, y;
                ASSERT_TRUE(curve.GetSF(t.age[i], s, y, err)) << err;
                EXPECT_NEAR((e0 - y) / s, t.e[i], c.eTol) << "e at age " << t.age[i];
            }
        }
    }
}

}  // namespace
