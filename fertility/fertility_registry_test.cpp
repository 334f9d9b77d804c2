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

#include "fertility/calibrated_spline_fert.h"
#include "fertility/fertility.h"
#include "fertility/fertility_testing.h"
#include "fertility/ptopals_fert.h"
#include "fertility/smoothed_fert.h"

namespace {

using fertility_testing::FertObject;
using fertility_testing::Store;

struct NameCase {
    const char* name;
    const std::type_info* type;  // null: the class is still to come (below)
};

template <class Method>
constexpr const std::type_info* Is() {
    return &typeid(Method);
}

// The names in the order the library registers them.
const NameCase kNames[] = {
    {"CONSTANT_FERT", Is<ConstantFertBuildMethod>()},
    {"HFD", nullptr},
    {"HYBRID_FERT", Is<HybridFertBuildMethod>()},
    {"COALE_TRUSSELL", nullptr},
    {"OLD_GAMMA", Is<GammaFertBuildMethod>()},
    {"OLD_HADWIGER", Is<HadwigerFertBuildMethod>()},
    {"QUADRATIC_SPLINE", nullptr},
    {"CALIBRATED_SPLINE", Is<CalibratedSplineFertBuildMethod>()},
    {"BEERS", Is<BeersFertBuildMethod>()},
    {"HFC", Is<HFCFertBuildMethod>()},
    {"BRASS", nullptr},
    {"BETA", nullptr},
    {"GAMMA", Is<Gamma2FertBuildMethod>()},
    {"HADWIGER", Is<Hadwiger2FertBuildMethod>()},
    {"OLD_HADWIGER_MIX", Is<HadwigerMixFertBuildMethod>()},
    {"HADWIGER_MIX", Is<HadwigerMix2FertBuildMethod>()},
    {"PERISTERA_KOSTAKI", nullptr},
    {"KERNEL_REGRESSION", Is<LPolyFertBuildMethod>()},
    {"SVM", Is<SVMFertBuildMethod>()},
    {"SMOOTHED_ASFR", Is<PSplineFertBuildMethod>()},
    {"PTOPALS", Is<PTopalsFertBuildMethod>()},
    {"PERISTERA_KOSTAKI6", nullptr},
    {"WEIBULL_MIX", nullptr},
};

// Pending: the parametric laws being added beside these (HFD, COALE_TRUSSELL,
// QUADRATIC_SPLINE, BRASS, BETA, PERISTERA_KOSTAKI, PERISTERA_KOSTAKI6,
// WEIBULL_MIX) are not all registered yet; their rows above get their
// classes when they are. Until then a pending name need not be registered.
TEST(FertilityRegistry, EachNameCreatesItsClass) {
    std::vector<std::string> expected;
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        expected.push_back(c.name);
        const std::unique_ptr<FertBuildMethod> method = CreateFertBuildMethod(c.name);
        if (c.type == nullptr) continue;
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(typeid(*method), *c.type);
    }
    // Nothing else is registered, but the test programs' stand-ins.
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
