/*
 * Tests the shared parts of the population build methods: parsing the method text, creating
 * methods by name, the base class defaults and the exponential tail. Most tests walk a table of
 * cases, with SCOPED_TRACE naming the row that failed. The tail tests first derive a rate with
 * OpenTailRate and then feed it to TailNumber, so the two functions are checked against each other
 * as well as against fixed numbers.
 */
#include "population/pcurve_build_method.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "population/density_interpolants.h"
#include "population/graduation.h"
#include "population/hybrid_exponential.h"
#include "population/pclm.h"

namespace {

struct ParseCase {
    const char* text;
    bool ok;
    const char* name;  // or the message
    std::size_t elements;
};
// A trailing colon yields no elements, while the quoted MAXITS=50 and the bare 5 count as two.
constexpr ParseCase kParses[] = {
    {"SPRAGUE", true, "SPRAGUE", 0},
    {"SPRAGUE:", true, "SPRAGUE", 0},
    {"sprague", true, "sprague", 0},  // parsed as written; the registry decides
    {"FEENEY:\"MAXITS=50\",5", true, "FEENEY", 2},
    {"A:B:C", false, "Problem parsing BuildMethod", 0},
    {"", false, "Problem parsing BuildMethod", 0},
};

TEST(ParsePCurveBuildMethod, SplitsNameAndExtraInfo) {
    for (const ParseCase& c : kParses) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        // A marker value, so the failing rows can show that name is not written on an error.
        std::string name = "unchanged";
        std::vector<PropertyValue> extraInfo;
        std::string err;
        ASSERT_EQ(ParsePCurveBuildMethod(c.text, name, extraInfo, err), c.ok);
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(extraInfo.size(), c.elements);
        } else {
            EXPECT_EQ(err, c.name);
            EXPECT_EQ(name, "unchanged");
        }
    }
}

// Each registered name creates its own class ("PCLM2015" the single-age
// model, "PCLM" the B-spline one).
template <class Method>
bool Creates(const char* name) {
    const std::unique_ptr<PCurveBuildMethod> method = CreatePCurveBuildMethod(name);
    // The cast gives null both for an unregistered name and for a method of another class, so
    // either makes the result false.
    return dynamic_cast<const Method*>(method.get()) != nullptr;
}

TEST(PCurveBuildMethodRegistry, CreatesTheRegisteredMethodsByExactName) {
    // Each row pairs a name with the Creates instantiation for its expected class, which lets one
    // loop test different types.
    struct Case { const char* name; bool (*creates)(const char*); };
    const Case cases[] = {
        {"CONSTANT_DENSITY", Creates<ConstantDensityPCurveBuildMethod>},
        {"QUADRATIC_DENSITY", Creates<QuadraticDensityPCurveBuildMethod>},
        {"HYBRID_DENSITY", Creates<HybridDensityPCurveBuildMethod>},
        {"HYBRID_EXPONENTIAL", Creates<HybridExponentialPCurveBuildMethod>},
        {"FEENEY", Creates<FeeneyPCurveBuildMethod>},
        {"SPRAGUE", Creates<SpraguePCurveBuildMethod>},
        {"WEIGHTED_AVERAGE", Creates<WeightedAveragePCurveBuildMethod>},
        {"CARRIER_FARRAG", Creates<CarrierFarragPCurveBuildMethod>},
        {"KARUP_KING_NEWTON", Creates<KarupKingNewtonPCurveBuildMethod>},
        {"ARRIAGA", Creates<ArriagaPCurveBuildMethod>},
        {"MOD_ARRIAGA", Creates<ModArriagaPCurveBuildMethod>},
        {"UNITED_NATIONS", Creates<UnitedNationsPCurveBuildMethod>},
        {"STRONG", Creates<StrongPCurveBuildMethod>},
        {"PCLM2015", Creates<PclmPCurveBuildMethod>},
        {"PCLM", Creates<Pclm2PCurveBuildMethod>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsRegistered(PCurveBuildMethodRegistry(), c.name));
        EXPECT_TRUE(c.creates(c.name));
    }
    // The two similar names must not share a class. The lower-case name and the trailing space
    // then show that lookup neither folds case nor trims.
    EXPECT_FALSE(Creates<Pclm2PCurveBuildMethod>("PCLM2015"));
    EXPECT_EQ(CreatePCurveBuildMethod("constant_density"), nullptr);
    EXPECT_EQ(CreatePCurveBuildMethod("CONSTANT_DENSITY "), nullptr);
}

// A method that keeps the defaults of the base.
class Bare final : public PCurveBuildMethod {
public:
    // These overrides succeed without doing anything; the parameter-table functions are left to
    // the base, whose messages the next test reads.
    bool IsBuilt() const override { return true; }
    std::string NotBuiltMessage() const override { return ""; }
    bool DoBuildFromNumbers(const PCurveData&, std::string&) override { return true; }
    bool DoGetNumber(double, double&, double&, std::string&) const override { return true; }
};

TEST(PCurveBuildMethod, DefaultsFailWithTheirMessages) {
    Bare bare;
    PropertyTable table;
    std::string err;
    EXPECT_FALSE(bare.GetParametersTable(table, err));
    EXPECT_EQ(err, "GetParametersTable not implemented for this buildmethod.");
    EXPECT_FALSE(bare.SetParametersTable(table, err));
    EXPECT_EQ(err, "SetParametersTable not implemented for this buildmethod.");
    // GetExtraInfo must hand back the elements just as they were stored in m_ExtraInfo.
    bare.m_ExtraInfo = {PropertyValue(5)};
    EXPECT_EQ(bare.GetExtraInfo(), bare.m_ExtraInfo);
}

// The tail rule shared by the methods with an exponential tail.
struct TailCase { double density; double number; bool ok; double rate; double tailDensity; const char* message; };
// The first row works out as 40 / 200 = 0.2. The two sign rows put the negative value on either
// side, since the rule looks at the product.
constexpr TailCase kTails[] = {
    {40.0, 200.0, true, 0.2, 40.0, ""},
    {0.0, 0.0, true, 1.0, 0.0, ""},
    {5.0, 0.0, true, 1.0, 0.0, ""},  // nobody in the tail: no tail at all
    {0.0, 10.0, false, 0, 0, "Zero density in tail"},
    {-2.0, 10.0, false, 0, 0, "Impossible exponential tail"},
    {2.0, -10.0, false, 0, 0, "Impossible exponential tail"},
};

TEST(OpenTailRate, FollowsTheTailRule) {
    for (const TailCase& c : kTails) {
        SCOPED_TRACE("density " + std::to_string(c.density) + " number " + std::to_string(c.number));
        // A copy, because OpenTailRate may set the density to 0, as it does for 5 with nobody in
        // the tail.
        double density = c.density;
        // No accepted row expects -1, so a rate left unwritten would fail the comparison.
        double rate = -1.0;
        std::string err;
        ASSERT_EQ(OpenTailRate(density, c.number, rate, err), c.ok);
        if (!c.ok) {
            EXPECT_EQ(err, c.message);
            continue;
        }
        // Rate and density are both checked because their quotient is the tail's number: 40 / 0.2
        // = 200.
        EXPECT_DOUBLE_EQ(rate, c.rate);
        EXPECT_DOUBLE_EQ(density, c.tailDensity);
        // The tail holds exactly the number.
        EXPECT_NEAR(TailNumber(density, rate, std::numeric_limits<double>::infinity()), c.number, 1e-12);
    }
}

// At d = 1e-9 the exponent is -2e-10, so 1 minus the rounded exponential would keep only about six
// digits. The tolerance of 1e-22 on a value near 4e-8 demands more than fourteen.
TEST(TailNumber, KeepsDigitsForShortSpans) {
    // 40 (1 - e^(-0.2 d)) / 0.2 = 40 d (1 - 0.1 d + ...) for small d.
    EXPECT_NEAR(TailNumber(40.0, 0.2, 1e-9), 40e-9 * (1 - 1e-10), 1e-22);
    // The exponent is 0.2 times 5, so the density has fallen to 1/e of its start, about 14.7.
    EXPECT_NEAR(TailDensity(40.0, 0.2, 5.0), 40.0 * std::exp(-1.0), 1e-12);
}

}  // namespace
