// The fertility build methods by name: the 23 names each create their own
// class (old and new forms of one law are different classes), and names are
// matched exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "fertility/fertility.h"
#include "fertility/fertility_testing.h"

namespace {

using fertility_testing::FertObject;
using fertility_testing::Store;

struct NameCase {
    const char* name;
    const std::type_info* type;
};

template <class Method>
constexpr const std::type_info* Is() {
    return &typeid(Method);
}

// The names in the order the library registers them.
const NameCase kNames[] = {
    {"CONSTANT_FERT", Is<ConstantFertBuildMethod>()},
    {"HFD", Is<QuadraticFertBuildMethod>()},
    {"HYBRID_FERT", Is<HybridFertBuildMethod>()},
    {"COALE_TRUSSELL", Is<CoaleTrussellFertBuildMethod>()},
    {"OLD_GAMMA", Is<GammaFertBuildMethod>()},
    {"OLD_HADWIGER", Is<HadwigerFertBuildMethod>()},
    {"QUADRATIC_SPLINE", Is<QuadraticSplineFertBuildMethod>()},
    {"CALIBRATED_SPLINE", Is<CalibratedSplineFertBuildMethod>()},
    {"BEERS", Is<BeersFertBuildMethod>()},
    {"HFC", Is<HFCFertBuildMethod>()},
    {"BRASS", Is<BrassFertBuildMethod>()},
    {"BETA", Is<BetaFertBuildMethod>()},
    {"GAMMA", Is<Gamma2FertBuildMethod>()},
    {"HADWIGER", Is<Hadwiger2FertBuildMethod>()},
    {"OLD_HADWIGER_MIX", Is<HadwigerMixFertBuildMethod>()},
    {"HADWIGER_MIX", Is<HadwigerMix2FertBuildMethod>()},
    {"PERISTERA_KOSTAKI", Is<PeristeraKostakiFertBuildMethod>()},
    {"KERNEL_REGRESSION", Is<LPolyFertBuildMethod>()},
    {"SVM", Is<SVMFertBuildMethod>()},
    {"SMOOTHED_ASFR", Is<PSplineFertBuildMethod>()},
    {"PTOPALS", Is<PTopalsFertBuildMethod>()},
    {"PERISTERA_KOSTAKI6", Is<PeristeraKostaki6FertBuildMethod>()},
    {"WEIBULL_MIX", Is<WeibullMixFertBuildMethod>()},
};

static_assert(std::size(kNames) == 23);

// Exactly these names are registered (but the test programs' stand-ins),
// each creating its class.
TEST(FertilityRegistry, EachNameCreatesItsClass) {
    std::vector<std::string> expected;
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        expected.push_back(c.name);
        const std::unique_ptr<FertBuildMethod> method = CreateFertBuildMethod(c.name);
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(typeid(*method), *c.type);
    }
    for (const std::string& name : RegisteredNames(FertBuildMethodRegistry())) {
        if (name.rfind("TEST_", 0) == 0) continue;
        EXPECT_NE(std::find(expected.begin(), expected.end(), name), expected.end()) << name;
    }
}

// Names are matched exactly: a registered name in lower case is unknown to
// the fertility object.
TEST(FertilityRegistry, LowerCaseNamesAreUnknown) {
    for (const NameCase& c : kNames) {
        std::string lower = c.name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        SCOPED_TRACE(lower);
        Store(FertObject("RegistryLower", {15, 20, 25}, {0.1, 0.1, 0}, lower));
        double total = 0;
        std::string err;
        EXPECT_FALSE(TotalFertRate("RegistryLower", total, err));
        EXPECT_EQ(err, "Unknown BuildMethod " + lower);
    }
}

}  // namespace
