/*
 * Checks how the mortality pool looks up, builds, keeps and drops curves by storing objects and
 * asking for them by handle. The build methods registered here make a build read another object,
 * fail, or replace its own object midway, which brings out the pool's handling of cycles, failures
 * and changes. The object store and the pool are shared by the cases, so each case uses object
 * names of its own. Rate covers requests that must succeed and FailureOf those that must fail.
 */
#include "mortality/mortality_pool.h"

#include <gtest/gtest.h>

#include "mortality/constant_force.h"
#include "mortality/measures.h"
#include "mortality/testing.h"

namespace {

using namespace mortality_testing;

// A method that, like a method with a standard curve, reads another
// mortality object by the handle in its first extra-info element while it
// builds.
class StandardReadingMethod : public ConstantForceMortBuildMethod {
public:
    bool DoBuildFromDR(const MortData& data, std::string& err) override {
        // Tested before the handle is read, because element 0 may be absent or may be a number.
        if (m_ExtraInfo.empty() || !m_ExtraInfo[0].IsString()) {
            err = "Err: no standard handle";
            return false;
        }
        double rate = 0.0;
        // The rate itself is dropped. The call matters because it asks the pool for the named
        // object during this build, and its message is passed on unchanged when that fails.
        if (!DeathRate(m_ExtraInfo[0].GetString(), 0.0, 1.0, rate, err)) return false;
        return ConstantForceMortBuildMethod::DoBuildFromDR(data, err);
    }
};
// The constant exists for its initialiser, which registers the name before the tests run.
const bool kReadsStandard = RegisterMortBuildMethod<StandardReadingMethod>("TEST_READS_STANDARD");

// A method whose every build fails, counting the attempts.
int g_FailedBuilds = 0;
class FailingMethod : public ConstantForceMortBuildMethod {
public:
    bool DoBuildFromDR(const MortData& /*data*/, std::string& err) override {
        // Counted before the failure is returned, so a test can tell a new build attempt from a
        // remembered answer.
        ++g_FailedBuilds;
        err = "Err: this build always fails";
        return false;
    }
};
const bool kFails = RegisterMortBuildMethod<FailingMethod>("TEST_FAILS");

// A method that replaces its own object in the store while it builds.
class SelfReplacingMethod : public ConstantForceMortBuildMethod {
public:
    bool DoBuildFromDR(const MortData& data, std::string& err) override {
        // The object in the store is now a new one with hazard 0.07, while this build goes on with
        // the data of the old one.
        Store(ConstantHazardObject(m_ExtraInfo.at(0).GetString(), 0.07, 2));
        return ConstantForceMortBuildMethod::DoBuildFromDR(data, err);
    }
};
const bool kReplaces = RegisterMortBuildMethod<SelfReplacingMethod>("TEST_REPLACES_ITSELF");

// The quotes make the handle a string element, which StandardReadingMethod insists on.
std::string Reading(const std::string& standard) { return "TEST_READS_STANDARD:\"" + standard + "\""; }

// Starts from -1, which no expected rate equals, so a failed request also shows up in the caller's
// comparison.
double Rate(const std::string& handle, double x = 0.0) {
    double rate = -1.0;
    std::string err;
    EXPECT_TRUE(DeathRate(handle, x, 1.0, rate, err)) << err;
    return rate;
}

// Expects a null curve and returns the message, starting from an empty err so that no earlier text
// can pass for it.
std::string FailureOf(const std::string& handle) {
    std::string err;
    EXPECT_EQ(GetMortality(handle, err), nullptr);
    return err;
}

TEST(MortalityPool, FindsStoredObjectsByNameOrHandle) {
    MortalityPool::Instance();  // the pool exists before the object is stored
    Store(ConstantHazardObject("Life1", 0.02, 5));
    std::string err;
    const Mortality* byName = GetMortality("Life1", err);
    ASSERT_NE(byName, nullptr) << err;
    EXPECT_EQ(GetMortality("Life1:3", err), byName);  // the counter does not matter
    // Names are case-sensitive: "life1" does not find "Life1".
    EXPECT_EQ(FailureOf("life1"), "Err: Mortality object life1 does not exist in the pool.");
    EXPECT_EQ(FailureOf("Nobody:2"), "Err: Mortality object Nobody:2 does not exist in the pool.");
    std::string direct;
    // Get words its message with the bare name, unlike GetMortality, which quotes the whole
    // handle.
    EXPECT_EQ(MortalityPool::Instance().Get("Nobody", direct), nullptr);
    EXPECT_EQ(direct, "Err: Nobody does not exist in the mortality pool");
}

// The first Rate call makes the pool build and keep a curve. Without it the second check could not
// show that a kept curve is dropped when its object is replaced.
TEST(MortalityPool, ReplacingAnObjectRebuildsItsCurve) {
    Store(ConstantHazardObject("PoolReplace", 0.01, 3));
    EXPECT_NEAR(Rate("PoolReplace"), 0.01, 1e-15);
    Store(ConstantHazardObject("PoolReplace", 0.03, 3));
    EXPECT_NEAR(Rate("PoolReplace"), 0.03, 1e-15);
}

TEST(MortalityPool, DeletedObjectsAndOtherTypesAreUnknown) {
    Store(ConstantHazardObject("PoolDelete", 0.01, 3));
    EXPECT_NEAR(Rate("PoolDelete"), 0.01, 1e-15);
    // The curve has been built by now, so this also shows that a kept curve does not outlive its
    // object.
    ObjectPool::Instance().Delete("PoolDelete", "MORTALITY");
    EXPECT_EQ(FailureOf("PoolDelete:0"), "Err: Mortality object PoolDelete:0 does not exist in the pool.");
    Object other;
    other.m_Name = "PoolOther";
    other.m_Type = "RESULTS";
    ObjectPool::Instance().Add(other.m_Name, other.m_Type, other);
    EXPECT_EQ(FailureOf("PoolOther"), "Err: Mortality object PoolOther does not exist in the pool.");
}

// A failed build answers again with its message, without building again,
// until the store changes.
TEST(MortalityPool, FailedBuildIsRememberedUntilTheStoreChanges) {
    Store(DeathRatesObject("PoolFails", {0, 1}, {0.1, 0.2}, "TEST_FAILS"));
    // The counter is global, so the test compares against its value here instead of against 0.
    const int before = g_FailedBuilds;
    EXPECT_EQ(FailureOf("PoolFails"), "Err: this build always fails");
    EXPECT_EQ(FailureOf("PoolFails:0"), "Err: this build always fails");
    EXPECT_EQ(g_FailedBuilds, before + 1);
    // Storing a sound object under the same name has to clear the remembered failure.
    Store(ConstantHazardObject("PoolFails", 0.05, 3));
    EXPECT_NEAR(Rate("PoolFails"), 0.05, 1e-15);
}

TEST(MortalityPool, ObjectNamingItselfAsStandardFailsInsteadOfRecursing) {
    const std::string message =
        "Err: Mortality object PoolSelf is needed while it is being built: it names itself, directly or through "
        "other objects, as a standard or reference.";
    Store(DeathRatesObject("PoolSelf", {0, 1}, {0.1, 0.2}, Reading("PoolSelf")));
    EXPECT_EQ(FailureOf("PoolSelf"), message);
    EXPECT_EQ(FailureOf("PoolSelf:0"), message);  // tried again, same answer
    // The mark went with the failed build: the object builds once it is sound.
    Store(ConstantHazardObject("PoolSelf", 0.04, 3));
    EXPECT_NEAR(Rate("PoolSelf"), 0.04, 1e-15);
}

// A request for A builds A, which asks for B, which asks for A again. That inner request fails,
// and its message travels back through both builds, so it names the object asked for first.
TEST(MortalityPool, CycleOfStandardsFailsNamingTheObjectAskedFor) {
    Store(DeathRatesObject("PoolCycleA", {0, 1}, {0.1, 0.2}, Reading("PoolCycleB")));
    Store(DeathRatesObject("PoolCycleB", {0, 1}, {0.3, 0.4}, Reading("PoolCycleA")));
    EXPECT_NE(FailureOf("PoolCycleA").find("Err: Mortality object PoolCycleA is needed while it is being built"),
              std::string::npos);
    EXPECT_NE(FailureOf("PoolCycleB").find("Err: Mortality object PoolCycleB is needed while it is being built"),
              std::string::npos);
    // With a sound standard, A builds and reads B once, and B stays built.
    Store(DeathRatesObject("PoolCycleB", {0, 1}, {0.3, 0.4}));
    EXPECT_NEAR(Rate("PoolCycleA"), 0.1, 1e-15);
    std::string err;
    const Mortality* b = GetMortality("PoolCycleB", err);
    ASSERT_NE(b, nullptr) << err;
    EXPECT_EQ(GetMortality("PoolCycleB", err), b);
}

TEST(MortalityPool, CurveOfAnObjectReplacedDuringItsBuildIsNotKept) {
    Store(DeathRatesObject("PoolMoving", {0, 1}, {0.1, 0.2}, "TEST_REPLACES_ITSELF:\"PoolMoving\""));
    // The build itself succeeds here; it is the pool that refuses the curve, since it belongs to
    // an object no longer in the store.
    EXPECT_EQ(FailureOf("PoolMoving"), "Err: Mortality object PoolMoving changed while it was being built.");
    EXPECT_NEAR(Rate("PoolMoving"), 0.07, 1e-15);  // the next request builds the new object
}

class CountingObserver final : public MortalityObserver {
public:
    void MortalityChanged(const std::string& name, bool removed) override {
        events.push_back(name + (removed ? " removed" : " stored"));
    }
    std::vector<std::string> events;
};

TEST(MortalityPool, PassesStoreNoticesToItsObserversOnce) {
    CountingObserver observer;
    MortalityPool& pool = MortalityPool::Instance();
    pool.AddObserver(&observer);
    pool.AddObserver(&observer);  // held once
    Store(ConstantHazardObject("PoolObserved", 0.01, 2));
    ObjectPool::Instance().Delete("PoolObserved", "MORTALITY");
    // The pool does not own its observers and lives longer than this local one, so it has to be
    // removed before the test ends. The Store that follows must then add no event.
    pool.RemoveObserver(&observer);
    Store(ConstantHazardObject("PoolObserved", 0.01, 2));
    EXPECT_EQ(observer.events, (std::vector<std::string>{"PoolObserved stored", "PoolObserved removed"}));
    ObjectPool::Instance().Delete("PoolObserved", "MORTALITY");
}

}  // namespace
