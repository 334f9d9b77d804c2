#include "store/typed_pool.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The typed object of the tests: the generic object's "Value" and a serial
// number of its build, so that a test can tell a cached object from a new one.
struct Toy {
    double value = 0.0;
    int build = 0;
};

Object ToyObject(const std::string& name, const std::string& type, double value) {
    Object o;
    o.m_Name = name;
    o.m_Type = type;
    o.SetProperty("Value", {PropertyValue(value)});
    return o;
}

// A pool over its own object type (each test uses a new one, so that the one
// store carries nothing from test to test). hook runs inside every build
// before it reads the object; a "Fail" property fails the build, and so does
// a "Needs" property naming an object of the type that the store lacks.
class ToyPool {
public:
    explicit ToyPool(const std::string& type, TypedPool<Toy>::Message reentered = {})
        : m_Pool(TypedPool<Toy>::Traits{
              .type = type,
              .build = [this](const Object& object, std::string& err) { return Build(object, err); },
              .absentHandle =
                  [](const std::string& handle) { return "Err: Toy object " + handle + " does not exist in the pool."; },
              .unknownName = [](const std::string& name) { return "Err: " + name + " does not exist in the toy pool"; },
              .notStored = {},
              .reentered = std::move(reentered),
              .changedDuringBuild = {},
          }) {}

    TypedPool<Toy>& Pool() { return m_Pool; }
    int builds = 0;
    std::function<void(const Object&)> hook;

private:
    std::unique_ptr<Toy> Build(const Object& object, std::string& err) {
        ++builds;
        if (hook) hook(object);
        if (object.HasProperty("Fail")) {
            err = "toy build failed for " + object.m_Name;
            return nullptr;
        }
        if (object.HasProperty("Needs")) {
            const std::string needed = object.m_Body.Find("Needs")->front().ToString();
            if (ObjectPool::Instance().Find(needed, object.m_Type) == nullptr) {
                err = "toy " + object.m_Name + " needs " + needed;
                return nullptr;
            }
        }
        auto toy = std::make_unique<Toy>();
        toy->value = object.m_Body.Find("Value")->front().GetDouble();
        toy->build = builds;
        return toy;
    }

    TypedPool<Toy> m_Pool;
};

class RecordingDependant final : public PoolObserver {
public:
    void PoolObjectChanged(const std::string& name, bool removed) override {
        notices.push_back(name + (removed ? " removed" : " stored"));
    }
    std::vector<std::string> notices;
};

TEST(TypedPool, KnowsTheNamesStoredBeforeAndAfterItsCreation) {
    const std::string type = "TOYSEED";
    ObjectPool& store = ObjectPool::Instance();
    store.Add("Before", type, ToyObject("Before", type, 1.0));
    ToyPool toys(type);
    EXPECT_TRUE(toys.Pool().Contains("Before"));
    EXPECT_TRUE(toys.Pool().Contains("Before:7"));  // the counter of a handle is ignored
    EXPECT_FALSE(toys.Pool().Contains("before"));   // names are case-sensitive
    EXPECT_FALSE(toys.Pool().Contains("After"));
    store.Add("After", type, ToyObject("After", type, 2.0));
    EXPECT_TRUE(toys.Pool().Contains("After"));
    EXPECT_EQ(toys.builds, 0);  // nothing is built before it is asked for
    store.Delete("Before", type);
    store.Delete("After", type);
}

TEST(TypedPool, BuildsOnceAndRebuildsAfterTheObjectIsStoredAgain) {
    const std::string type = "TOYCACHE";
    ObjectPool& store = ObjectPool::Instance();
    ToyPool toys(type);
    store.Add("A", type, ToyObject("A", type, 1.5));
    std::string err;
    const Toy* first = toys.Pool().Find("A:0", err);
    ASSERT_NE(first, nullptr) << err;
    EXPECT_EQ(first->value, 1.5);
    EXPECT_EQ(toys.Pool().Get("A", err), first);
    EXPECT_EQ(toys.builds, 1);

    store.Add("A", type, ToyObject("A", type, 2.5));
    const Toy* second = toys.Pool().Get("A", err);
    ASSERT_NE(second, nullptr) << err;
    EXPECT_EQ(second->value, 2.5);
    EXPECT_EQ(second->build, 2);

    store.Delete("A", type);
    EXPECT_FALSE(toys.Pool().Contains("A"));
    EXPECT_EQ(toys.Pool().Find("A:1", err), nullptr);
    EXPECT_EQ(err, "Err: Toy object A:1 does not exist in the pool.");
    EXPECT_EQ(toys.Pool().Get("A", err), nullptr);
    EXPECT_EQ(err, "Err: A does not exist in the toy pool");
}

TEST(TypedPool, IgnoresNoticesOfOtherTypesAndFollowsTypeCase) {
    const std::string type = "TOYTYPES";
    ToyPool toys(type);
    toys.Pool().ObjectChanged("Other", "TOYELSE", false);
    EXPECT_FALSE(toys.Pool().Contains("Other"));
    toys.Pool().ObjectChanged("Lower", "toytypes", false);
    EXPECT_TRUE(toys.Pool().Contains("Lower"));
}

// A failed build answers every later request with its message at once, and
// is forgotten when the store changes in any way: the object itself, or an
// object of another name or type that the build may have read.
TEST(TypedPool, FailedBuildIsRememberedUntilTheStoreChanges) {
    const std::string type = "TOYFAIL";
    ObjectPool& store = ObjectPool::Instance();
    ToyPool toys(type);
    Object bad = ToyObject("B", type, 1.0);
    bad.SetProperty("Fail", {PropertyValue(1)});
    store.Add("B", type, bad);
    std::string err;
    EXPECT_EQ(toys.Pool().Get("B", err), nullptr);
    EXPECT_EQ(err, "toy build failed for B");
    err.clear();
    EXPECT_EQ(toys.Pool().Find("B:0", err), nullptr);
    EXPECT_EQ(err, "toy build failed for B");
    EXPECT_EQ(toys.builds, 1);

    store.Add("Elsewhere", "TOYFAILOTHER", ToyObject("Elsewhere", "TOYFAILOTHER", 0.0));
    EXPECT_EQ(toys.Pool().Get("B", err), nullptr);
    EXPECT_EQ(err, "toy build failed for B");
    EXPECT_EQ(toys.builds, 2);
    store.Delete("Elsewhere", "TOYFAILOTHER");

    store.Add("B", type, ToyObject("B", type, 3.0));
    const Toy* built = toys.Pool().Get("B", err);
    ASSERT_NE(built, nullptr) << err;
    EXPECT_EQ(built->value, 3.0);
    EXPECT_EQ(toys.builds, 3);
    store.Delete("B", type);
}

// A build that fails for want of another object fails at once from then on,
// and builds as soon as that object is stored.
TEST(TypedPool, RememberedFailureGoesWhenAMissingObjectAppears) {
    const std::string type = "TOYMISSING";
    ObjectPool& store = ObjectPool::Instance();
    ToyPool toys(type);
    Object needs = ToyObject("Needs", type, 1.0);
    needs.SetProperty("Needs", {PropertyValue(std::string("Standard"))});
    store.Add("Needs", type, needs);
    std::string err;
    EXPECT_EQ(toys.Pool().Get("Needs", err), nullptr);
    EXPECT_EQ(toys.Pool().Get("Needs", err), nullptr);
    EXPECT_EQ(err, "toy Needs needs Standard");
    EXPECT_EQ(toys.builds, 1);
    store.Add("Standard", type, ToyObject("Standard", type, 0.0));
    const Toy* built = toys.Pool().Get("Needs", err);
    ASSERT_NE(built, nullptr) << err;
    EXPECT_EQ(built->value, 1.0);
    EXPECT_EQ(toys.builds, 2);
    store.Delete("Standard", type);
    store.Delete("Needs", type);
}

// A build during which something counted as a change (a file read, an object
// stored, a request refused because its object was being built) may have
// seen what will not hold: its failure is not remembered.
TEST(TypedPool, FailureOfABuildThatSawAChangeIsNotRemembered) {
    const std::string type = "TOYMOVED";
    ObjectPool& store = ObjectPool::Instance();
    ToyPool toys(type);
    Object bad = ToyObject("F", type, 1.0);
    bad.SetProperty("Fail", {PropertyValue(1)});
    store.Add("F", type, bad);
    toys.hook = [&](const Object&) { store.CountChange(); };
    std::string err;
    EXPECT_EQ(toys.Pool().Get("F", err), nullptr);
    EXPECT_EQ(toys.Pool().Get("F", err), nullptr);
    EXPECT_EQ(err, "toy build failed for F");
    EXPECT_EQ(toys.builds, 2);
    store.Delete("F", type);
}

// The last object found answers the next request for its name without a
// search; a notice from the store drops it before any object goes.
TEST(TypedPool, LastLookupFollowsTheStore) {
    const std::string type = "TOYLAST";
    ObjectPool& store = ObjectPool::Instance();
    ToyPool toys(type);
    store.Add("L", type, ToyObject("L", type, 1.0));
    store.Add("M", type, ToyObject("M", type, 2.0));
    std::string err;
    const Toy* l = toys.Pool().Find("L:0", err);
    ASSERT_NE(l, nullptr) << err;
    EXPECT_EQ(toys.Pool().Find("L:5", err), l);
    EXPECT_EQ(toys.Pool().Find("M", err)->value, 2.0);
    EXPECT_EQ(toys.Pool().Find("L", err), l);
    EXPECT_EQ(toys.Pool().Find("Lx", err), nullptr);  // a longer name is another name
    EXPECT_EQ(err, "Err: Toy object Lx does not exist in the pool.");

    store.Add("L", type, ToyObject("L", type, 3.0));
    const Toy* again = toys.Pool().Find("L", err);
    ASSERT_NE(again, nullptr) << err;
    EXPECT_EQ(again->value, 3.0);
    store.Delete("L", type);
    EXPECT_EQ(toys.Pool().Find("L:1", err), nullptr);
    EXPECT_EQ(err, "Err: Toy object L:1 does not exist in the pool.");
    store.Delete("M", type);
}

// The store can report a name it does not hold; the pool then knows the name
// but has nothing to build from.
TEST(TypedPool, KnownNameWithoutStoredObjectGivesTheNotStoredMessage) {
    const std::string type = "TOYGHOST";
    ToyPool toys(type);
    ObjectPool::Instance().NotifyObservers("Ghost", type, false);
    ASSERT_TRUE(toys.Pool().Contains("Ghost"));
    std::string err;
    EXPECT_EQ(toys.Pool().Get("Ghost:3", err), nullptr);
    EXPECT_EQ(err, "Err: Object Ghost of type TOYGHOST does not exist in the pool.");
    EXPECT_EQ(toys.builds, 0);
}

TEST(TypedPool, PassesEveryNoticeOnToItsDependantsOnce) {
    const std::string type = "TOYDEPS";
    ObjectPool& store = ObjectPool::Instance();
    ToyPool toys(type);
    RecordingDependant dependant;
    toys.Pool().AddObserver(&dependant);
    toys.Pool().AddObserver(&dependant);  // held once
    store.Add("D", type, ToyObject("D", type, 1.0));
    store.Add("D", type, ToyObject("D", type, 2.0));
    store.Delete("D", type);
    toys.Pool().RemoveObserver(&dependant);
    store.Add("D", type, ToyObject("D", type, 3.0));
    EXPECT_EQ(dependant.notices, (std::vector<std::string>{"D stored", "D stored", "D removed"}));
    store.Delete("D", type);
}

// Without the guard a build that asks for its own name recursed without end.
TEST(TypedPool, RequestForANameBeingBuiltFailsAndTheMarkGoesWithTheBuild) {
    const std::string type = "TOYLOOP";
    ObjectPool& store = ObjectPool::Instance();
    ToyPool toys(type);
    store.Add("Self", type, ToyObject("Self", type, 1.0));
    store.Add("Other", type, ToyObject("Other", type, 2.0));
    std::string inner;
    const Toy* other = nullptr;
    toys.hook = [&](const Object& object) {
        if (object.m_Name != "Self") return;
        std::string err;
        EXPECT_EQ(toys.Pool().Get("Self", err), nullptr);
        inner = err;
        other = toys.Pool().Get("Other", err);  // another name builds meanwhile
    };
    std::string err;
    const Toy* self = toys.Pool().Get("Self", err);
    ASSERT_NE(self, nullptr) << err;
    EXPECT_EQ(inner, "Err: Object Self of type TOYLOOP was requested while it is being built: it refers to "
                     "itself, directly or through other objects.");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->value, 2.0);
    EXPECT_EQ(toys.Pool().Get("Other", err), other);

    // After the build the name is no longer marked: a rebuild asks again and
    // meets the guard again, rather than a mark left behind.
    store.Add("Self", type, ToyObject("Self", type, 5.0));
    inner.clear();
    self = toys.Pool().Get("Self", err);
    ASSERT_NE(self, nullptr) << err;
    EXPECT_EQ(self->value, 5.0);
    EXPECT_FALSE(inner.empty());
    store.Delete("Self", type);
    store.Delete("Other", type);
}

// A pool may word the guard's message itself.
TEST(TypedPool, ReentryMessageMayBeThePoolsOwn) {
    const std::string type = "TOYOWNLOOP";
    ObjectPool& store = ObjectPool::Instance();
    ToyPool toys(type, [](const std::string& name) { return "Err: toy " + name + " names itself"; });
    store.Add("Self", type, ToyObject("Self", type, 1.0));
    std::string inner;
    toys.hook = [&](const Object&) { toys.Pool().Get("Self:0", inner); };
    std::string err;
    ASSERT_NE(toys.Pool().Get("Self", err), nullptr) << err;
    EXPECT_EQ(inner, "Err: toy Self names itself");
    store.Delete("Self", type);
}

TEST(TypedPool, MarkIsClearedAfterAFailedBuild) {
    const std::string type = "TOYMARK";
    ObjectPool& store = ObjectPool::Instance();
    ToyPool toys(type);
    Object bad = ToyObject("M", type, 1.0);
    bad.SetProperty("Fail", {PropertyValue(1)});
    store.Add("M", type, bad);
    std::string err;
    EXPECT_EQ(toys.Pool().Get("M", err), nullptr);
    store.CountChange();  // forget the failure, so that the next request builds
    EXPECT_EQ(toys.Pool().Get("M", err), nullptr);
    EXPECT_EQ(err, "toy build failed for M");  // built again, not refused as being built
    EXPECT_EQ(toys.builds, 2);
    store.Delete("M", type);
}

// A build that stores its own object again or deletes it would otherwise
// cache an object that no longer matches the store (or one nobody can reach).
TEST(TypedPool, ChangeOfTheObjectDuringItsBuildDiscardsTheBuild) {
    const std::string type = "TOYCHANGE";
    ObjectPool& store = ObjectPool::Instance();
    ToyPool toys(type);
    store.Add("C", type, ToyObject("C", type, 1.0));
    bool deleteIt = false;
    toys.hook = [&](const Object&) {
        if (toys.builds != 1) return;
        if (deleteIt) {
            store.Delete("C", type);
        } else {
            store.Add("C", type, ToyObject("C", type, 9.0));
        }
    };
    std::string err;
    EXPECT_EQ(toys.Pool().Get("C", err), nullptr);
    EXPECT_EQ(err, "Err: Object C of type TOYCHANGE was stored again or deleted while it was being built.");
    const Toy* again = toys.Pool().Get("C", err);
    ASSERT_NE(again, nullptr) << err;
    EXPECT_EQ(again->value, 9.0);

    store.Add("C", type, ToyObject("C", type, 1.0));
    toys.builds = 0;
    deleteIt = true;
    EXPECT_EQ(toys.Pool().Get("C", err), nullptr);
    EXPECT_EQ(err, "Err: Object C of type TOYCHANGE was stored again or deleted while it was being built.");
    EXPECT_FALSE(toys.Pool().Contains("C"));
}

TEST(TypedPool, LeavesTheStoreWhenDestroyed) {
    const std::string type = "TOYLEAVE";
    ObjectPool& store = ObjectPool::Instance();
    {
        ToyPool toys(type);
    }
    // A notice after the pool is gone reaches no dangling observer.
    store.Add("L", type, ToyObject("L", type, 1.0));
    store.Delete("L", type);
    SUCCEED();
}

}  // namespace
