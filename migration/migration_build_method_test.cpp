/*
 * Exercises the registry of build methods, the default bootstraps and the input checks behind
 * them. The numerical tests build a curve from small hand-made rows and then query it through SF,
 * comparing the probabilities or rates it implies with the input. Small derived classes reach what
 * the public interface hides: one counts refinement passes, one exposes a protected bootstrap, one
 * spoils the refinement on purpose and one implements only what is mandatory. Expected messages
 * are compared in full, so rewording one in the library means changing it here too.
 */
#include "migration/migration_build_method.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <typeinfo>

#include "migration/constant_intensity.h"
#include "migration/hybrid_intensity.h"
#include "migration/kernel_regression.h"
#include "migration/migration_curve.h"
#include "migration/migration_queries.h"
#include "migration/migration_testing.h"
#include "migration/mod_rogers_castro_wilson.h"
#include "migration/ptopals.h"
#include "migration/pspline_smoothing.h"
#include "migration/rogers_castro.h"
#include "migration/rogers_castro7.h"
#include "migration/rogers_castro_wilson.h"
#include "migration/topals.h"
#include "store/contract_testing.h"

namespace {

using namespace migration_testing;

// A method that counts its refinement passes.
template <class Base>
class Counting : public Base {
public:
    // Counting works because the bootstrap calls this method virtually. The call is forwarded
    // unchanged, so the curve is the one Base would have built.
    bool RefineFromMP(const MigrationProbData& data, double openLifeExp, std::vector<double>& xend,
                      std::vector<double>& sf, double& openPersonYears, std::string& err) override {
        ++passes;
        return Base::RefineFromMP(data, openLifeExp, xend, sf, openPersonYears, err);
    }
    int passes = 0;
};

// Both curves, made fresh for each case.
struct Curve {
    const char* name;
    // A factory instead of an instance, so that no case inherits the built curve or remembered end
    // values of an earlier one.
    std::unique_ptr<MigrationBuildMethod> (*make)();
};
// Returns the base pointer type whatever the Method, which lets the address of each instantiation
// fit Curve::make.
template <class Method>
std::unique_ptr<MigrationBuildMethod> Make() {
    return std::make_unique<Method>();
}
const Curve kCurves[] = {
    {"CONSTANT_INTENSITY", &Make<ConstantIntensityMigrationBuildMethod>},
    {"HYBRID_INTENSITY", &Make<HybridIntensityMigrationBuildMethod>},
};

TEST(MigrationBuildMethod, BothCurvesAreRegistered) {
    for (const Curve& c : kCurves) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(CreateMigrationBuildMethod(c.name, {}), nullptr);
    }
    EXPECT_EQ(CreateMigrationBuildMethod("hybrid_intensity", {}), nullptr);
    // A number and a text together show that both kinds of value reach the new method, in their
    // order.
    const std::vector<PropertyValue> extraInfo{PropertyValue(3), PropertyValue("A=1")};
    EXPECT_EQ(CreateMigrationBuildMethod("HYBRID_INTENSITY", extraInfo)->GetExtraInfo(), extraInfo);
}

// The sixteen names a "BuildMethod" of a migration object may give, each
// with the class it creates. A name whose class has not been written yet is
// pending: it is not registered, and a migration object naming it fails
// with the unknown-BuildMethod message. Whoever registers one of them gives
// its row the class and drops the mark.
struct Registration {
    const char* name;
    // Pointing at the result of typeid is sound here: type_info objects live until the program
    // ends.
    const std::type_info* type;
    bool pending = false;
};
const Registration kRegistrations[] = {
    {"CONSTANT_INTENSITY", &typeid(ConstantIntensityMigrationBuildMethod)},
    {"HYBRID_INTENSITY", &typeid(HybridIntensityMigrationBuildMethod)},
    {"ROGERS_CASTRO", &typeid(RogersCastroMigrationBuildMethod)},
    {"ROGERS_CASTRO_WILSON", &typeid(RogersCastroWilsonMigrationBuildMethod)},
    {"OLD_SMOOTHED_ASMP", &typeid(PSplineMigrationBuildMethod)},
    {"ROGERS_CASTRO7", &typeid(RogersCastro7MigrationBuildMethod)},
    {"TOPALS", &typeid(TopalsMigrationBuildMethod)},
    {"STUDENT_TOPALS", &typeid(StudentTopalsMigrationBuildMethod)},
    {"OLD_BSPLINE_ASMP", &typeid(BSplineMigrationBuildMethod)},
    {"OLD_KERNEL_REGRESSION", &typeid(LPolyMigrationBuildMethod)},
    {"OLD_PTOPALS", &typeid(PTopalsMigrationBuildMethod)},
    {"PTOPALS", &typeid(PTopals2MigrationBuildMethod)},
    {"KERNEL_REGRESSION", &typeid(LPoly2MigrationBuildMethod)},
    {"SMOOTHED_ASMP", &typeid(PSpline2MigrationBuildMethod)},
    {"BSPLINE_ASMP", &typeid(BSpline2MigrationBuildMethod)},
    {"MOD_ROGERS_CASTRO_WILSON", &typeid(ModRogersCastroWilsonMigrationBuildMethod)},
};

TEST(MigrationBuildMethod, TheSixteenNamesCreateTheirClasses) {
    // Pins the size of the table itself. If a name vanished from both the registry and the table,
    // the two loops below would still agree with each other and only this line would fail.
    ASSERT_EQ(std::size(kRegistrations), 16u);
    for (const Registration& r : kRegistrations) {
        SCOPED_TRACE(r.name);
        const std::unique_ptr<MigrationBuildMethod> method = CreateMigrationBuildMethod(r.name, {});
        if (r.pending) {
            EXPECT_EQ(method, nullptr) << "registered: give the row its class and drop the pending mark";
            Store(AgeObject("pendingMethod", {0, 1}, {0.1, 0.1}, r.name));
            std::string err;
            double p = 0.0;
            EXPECT_FALSE(MigrationProb("pendingMethod", 0, 1, p, err));
            EXPECT_EQ(err, std::string("AsmpMigration::SetObj - Unknown BuildMethod ") + r.name);
            // The next pending row stores its object under the same handle, so this one is removed
            // first.
            ObjectPool::Instance().Delete("pendingMethod", "MIGRATION");
            continue;
        }
        ASSERT_NE(method, nullptr);
        // On a polymorphic object typeid gives the dynamic type and demands the exact class; a
        // dynamic_cast would also accept a class derived from it.
        EXPECT_EQ(typeid(*method), *r.type);
    }
    // Nothing else is registered (but the tests' own stand-ins).
    for (const std::string& name : RegisteredNames(MigrationBuildMethodRegistry())) {
        // The reverse direction: the loop above finds names that are missing, this one finds names
        // that were registered without a row in the table.
        if (contract_testing::IsTestOnly(name)) continue;
        bool listed = false;
        for (const Registration& r : kRegistrations) listed = listed || name == r.name;
        EXPECT_TRUE(listed) << name << " is registered but is none of the sixteen names";
    }
    // Names are matched exactly, case included.
    EXPECT_EQ(CreateMigrationBuildMethod("rogers_castro", {}), nullptr);
    const auto topals = CreateMigrationBuildMethod("TOPALS", {});
    const auto student = CreateMigrationBuildMethod("STUDENT_TOPALS", {});
    // If the two class names were aliases of one type, both of their rows in the table would still
    // pass; this comparison would not.
    EXPECT_NE(typeid(*topals), typeid(*student));
}

// Single years from age 0 with probabilities p_a = 0.01 + 0.002 a; with an
// open row after them when open.
MigrationProbData SingleYears(int years, bool open) {
    MigrationProbData data;
    for (int a = 0; a < years; ++a) {
        data.x.push_back(a);
        data.xend.push_back(a + 1);
        // For 30 years the values climb from 0.01 to 0.01 + 0.002 x 29 = 0.068, well inside the
        // accepted range [0, 1).
        data.value.push_back(0.01 + 0.002 * a);
    }
    if (open) {
        data.x.push_back(years);
        data.xend.push_back(kInf);
        data.value.push_back(1.0);
    }
    // Counted after the optional open row is added, so 30 years with an open row give n = 31, and
    // use gets the matching length.
    data.n = static_cast<std::uint32_t>(data.x.size());
    data.use.assign(data.n, 1.0);
    return data;
}

TEST(MigrationBuildMethod, ContiguousProbabilitiesFromZeroBuildAtOnce) {
    for (const bool open : {false, true}) {
        const MigrationProbData data = SingleYears(30, open);
        const std::unique_ptr<MigrationBuildMethod> methods[] = {
            std::make_unique<Counting<ConstantIntensityMigrationBuildMethod>>(),
            std::make_unique<Counting<HybridIntensityMigrationBuildMethod>>(),
        };
        for (const auto& method : methods) {
            SCOPED_TRACE(std::string(open ? "open " : "closed ") + typeid(*method).name());
            std::string err;
            // The 6.0 is the remaining time expected at the start of the open row; the closed data
            // have no row it could apply to.
            ASSERT_TRUE(method->BuildFromMP(data, 6.0, err)) << err;
            // S(e_i) is the running product of 1 - p_j.
            double product = 1.0;
            // Stops at the last single year even when an open row follows, since the 1.0 stored
            // there is not a probability to be reproduced.
            for (int a = 0; a < 30; ++a) {
                product *= 1.0 - data.value[a];
                double s = 0.0, ssf = 0.0;
                ASSERT_TRUE(method->SF(a + 1.0, s, ssf, err)) << err;
                // The tolerance scales with the product, which has fallen to about 0.30 by age 30.
                EXPECT_NEAR(s, product, 1e-13 * product);
                EXPECT_NEAR(IntervalProb(*method, a, a + 1.0), data.value[a], 1e-12);
            }
            // The two Counting instantiations have no common base that holds passes, so the
            // concrete type has to be recovered; exactly one of the casts succeeds.
            const auto* c = dynamic_cast<Counting<ConstantIntensityMigrationBuildMethod>*>(method.get());
            const auto* h = dynamic_cast<Counting<HybridIntensityMigrationBuildMethod>*>(method.get());
            // Zero passes shows that contiguous rows skipped refinement altogether, not merely
            // that they converged quickly.
            EXPECT_EQ(c != nullptr ? c->passes : h->passes, 0);
        }
    }
}

TEST(MigrationBuildMethod, GappedProbabilitiesAreReproduced) {
    // Five-year rows every ten years from age 15 (the rows between them were
    // left out), so every row but none of the gaps has data.
    MigrationProbData data;
    // Gives seven rows, [15, 20) to [75, 80), with probabilities peaking at 0.22 at age 25.
    // Nothing constrains the curve on [0, 15) or between the rows.
    for (int a = 15; a <= 75; a += 10) {
        data.x.push_back(a);
        data.xend.push_back(a + 5);
        data.value.push_back(0.02 + 0.2 * std::exp(-std::pow((a - 25.0) / 12.0, 2)));
    }
    data.n = static_cast<std::uint32_t>(data.x.size());
    data.use.assign(data.n, 1.0);
    for (const Curve& c : kCurves) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<MigrationBuildMethod> method = c.make();
        std::string err;
        ASSERT_TRUE(method->BuildFromMP(data, 0.0, err)) << err;
        for (std::uint32_t i = 0; i < data.n; ++i) {
            SCOPED_TRACE(data.x[i]);
            // Looser than the 1e-12 used for contiguous rows, because these values come out of an
            // iteration that stops once it is close enough.
            EXPECT_NEAR(IntervalProb(*method, data.x[i], data.xend[i]), data.value[i], 1e-6);
        }
    }
}

TEST(MigrationBuildMethod, FirstRowAfterZeroIsAGap) {
    // One row [15, 20) of probability 0.1: its constant intensity
    // m = -ln(0.9)/5 runs from age 0, so S(20) = exp(-20 m) = 0.9^4 at first;
    // the refinement then makes the row reproduce 0.1 on the hybrid curve too.
    MigrationProbData data = Rows({15}, {20}, {0.1});
    ConstantIntensityMigrationBuildMethod constant;
    std::vector<double> xend, sf;
    double openPersonYears = 0.0;
    std::string err;
    ASSERT_TRUE(constant.MPToSF(data, 0.0, xend, sf, openPersonYears, err));
    // 0.9^4 = 0.6561. With S(15) = 0.9^3 = 0.729 the row's own probability is 1 - 0.6561 / 0.729 =
    // 0.1, so on a constant intensity the first value already fits.
    EXPECT_NEAR(sf[0], std::pow(0.9, 4), 1e-15);
    Counting<HybridIntensityMigrationBuildMethod> hybrid;
    // These rows adjoin each other but begin at 15, not 0, which is enough to make the bootstrap
    // refine.
    ASSERT_TRUE(hybrid.BuildFromMP(Rows({15, 20}, {20, 30}, {0.1, 0.2}), 0.0, err)) << err;
    EXPECT_GT(hybrid.passes, 0);
    EXPECT_NEAR(IntervalProb(hybrid, 15, 20), 0.1, 1e-6);
    EXPECT_NEAR(IntervalProb(hybrid, 20, 30), 0.2, 1e-6);
}

TEST(MigrationBuildMethod, OpenRowsFromProbabilitiesAndRates) {
    ConstantIntensityMigrationBuildMethod method;
    std::vector<double> xend, sf;
    double openPersonYears = 0.0;
    std::string err;
    // Probabilities: S after [0, 10) is 0.8; the open row lives 0.8 x 7 years.
    ASSERT_TRUE(method.MPToSF(Rows({0, 10}, {10, kInf}, {0.2, 1.0}), 7.0, xend, sf, openPersonYears, err));
    // The open end carries the fraction 0; what is lived beyond age 10 is held by openPersonYears
    // alone.
    EXPECT_EQ(sf, (std::vector<double>{0.8, 0.0}));
    EXPECT_NEAR(openPersonYears, 5.6, 1e-15);
    // Rates: S = exp(-1) after [0, 10) at 0.1; the open row lives S / 0.25.
    ASSERT_TRUE(method.MRToSF(Rows({0, 10}, {10, kInf}, {0.1, 0.25}), xend, sf, openPersonYears, err));
    EXPECT_NEAR(sf[0], std::exp(-1.0), 1e-15);
    EXPECT_NEAR(openPersonYears, std::exp(-1.0) / 0.25, 1e-15);
}

TEST(MigrationBuildMethod, RateBootstrapReproducesRates) {
    // The default rate bootstrap on the hybrid curve, which overrides
    // BuildFromMR, reached by name.
    class Bootstrapped : public HybridIntensityMigrationBuildMethod {
    public:
        // BootstrapFromMR is protected, so a derived class has to open it up. Calling BuildFromMR
        // would run the hybrid curve's own override instead.
        bool Run(const MigrationRateData& data, std::string& err) { return BootstrapFromMR(data, err); }
    };
    Bootstrapped method;
    std::string err;
    // Covers an adjoining pair, gaps at [10, 15) and [20, 30), and an open row whose rate of 0.04
    // means 1 / 0.04 = 25 person-years for each person present at 30.
    const MigrationRateData data = Rows({0, 5, 15, 30}, {5, 10, 20, kInf}, {0.02, 0.05, 0.03, 0.04});
    ASSERT_TRUE(method.Run(data, err)) << err;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        SCOPED_TRACE(data.x[i]);
        double s0 = 0, t0 = 0, s1 = 0, t1 = 0;
        ASSERT_TRUE(method.SF(data.x[i], s0, t0, err));
        ASSERT_TRUE(method.SF(data.xend[i], s1, t1, err));
        // Migrations divided by person-years lived in the row. For the open row the end age is
        // +infinity, where SSF is the whole area under the curve, so the same formula serves. The
        // tolerance is relative to each rate.
        EXPECT_NEAR((s0 - s1) / (t1 - t0), data.value[i], 1e-5 * data.value[i]);
    }
}

// A curve whose refinement always moves its first end value (never
// converging), or makes it not a number.
class Restless : public ConstantIntensityMigrationBuildMethod {
public:
    explicit Restless(bool nan) : m_Nan(nan) {}
    bool RefineFromMP(const MigrationProbData&, double, std::vector<double>&, std::vector<double>& sf, double&,
                      std::string&) override {
        // Shrinking by 0.1% on every pass means that successive values never settle. The method
        // returns true either way, so the failure has to be noticed by the bootstrap and not
        // reported by the pass.
        sf[0] = m_Nan ? std::nan("") : sf[0] * 0.999;
        return true;
    }

private:
    bool m_Nan;
};

TEST(MigrationBuildMethod, BootstrapFailures) {
    // The row must start after age 0: contiguous data would never call the overridden pass, and
    // both builds would succeed. Its end age, 10, is the one named in the second message.
    const MigrationProbData gapped = Rows({5}, {10}, {0.1});
    std::string err;
    Restless restless(false);
    EXPECT_FALSE(restless.BuildFromMP(gapped, 0.0, err));
    EXPECT_EQ(err, "Err: Migration curve bootstrap failed to converge.");
    Restless nan(true);
    EXPECT_FALSE(nan.BuildFromMP(gapped, 0.0, err));
    EXPECT_EQ(err, "Err: Migration curve bootstrap gave a survival fraction that is not a number at age 10.");
}

struct BadData {
    const char* name;
    MigrationProbData data;
    const char* message;
};

TEST(MigrationBuildMethod, ProbabilityDataAreChecked) {
    MigrationProbData uneven = Rows({0, 1}, {1, 2}, {0.1, 0.1});
    // n stays 2 while use drops to one value, so the length check fails before any row is
    // examined.
    uneven.use.pop_back();
    // Each case breaks a single rule. In the last one the end ages 1 and 2 do ascend, so it is the
    // second row ending before its own start that is refused.
    const BadData cases[] = {
        {"sizes", uneven,
         "Err: MigrationBuildMethod::BuildFromMP: the data must hold 2 values in each of x, xend, use and value."},
        {"probability 1", Rows({0, 1}, {1, 2}, {1.0, 0.1}),
         "Err: MigrationBuildMethod::BuildFromMP: probability 1 of row 1 from age 0 must be at least 0 and below 1."},
        {"end before start", Rows({0, 3}, {1, 2}, {0.1, 0.1}),
         "Err: MigrationBuildMethod::BuildFromMP: row 2 from age 3 to age 2: start ages must be finite and 0 or "
         "more, each row must end after it starts, end ages must ascend, and only the last row may end at "
         "+infinity."},
    };
    for (const BadData& c : cases) {
        SCOPED_TRACE(c.name);
        HybridIntensityMigrationBuildMethod method;
        std::string err;
        EXPECT_FALSE(method.BuildFromMP(c.data, 0.0, err));
        // The message names the base class although a hybrid method is built, because the check
        // sits in the shared bootstrap.
        EXPECT_EQ(err, c.message);
    }
}

TEST(MigrationBuildMethod, DefaultParameterTablesFail) {
    class Bare : public MigrationBuildMethod {
    public:
        bool BuildFromSF(const std::vector<double>&, const std::vector<double>&, double, std::string&) override {
            return true;
        }
        // Claims to be built so that the failures below can only come from the default table
        // methods, which this class leaves alone, and not from a missing curve.
        bool IsBuilt() const override { return true; }
        std::string NotBuiltMessage() const override { return ""; }
        bool DoSF(double, double& S, double& SSF, std::string&) const override {
            S = 1.0;
            SSF = 0.0;
            return true;
        }
    };
    Bare method;
    PropertyTable table;
    std::string err;
    EXPECT_FALSE(method.GetParametersTable(table, err));
    EXPECT_EQ(err, "GetParametersTable not implemented for this buildmethod.");
    EXPECT_FALSE(method.SetParametersTable(table, err));
    EXPECT_EQ(err, "SetParametersTable not implemented for this buildmethod.");
}

}  // namespace
