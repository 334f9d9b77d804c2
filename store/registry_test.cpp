/*
 * Tests the shared object pool and the registries that create objects by name. The pool tests work
 * on one instance, so an object that a test leaves there is still present for later ones, and
 * local observers have to be removed before they go out of scope. The registry tests use two small
 * class families, one in a plain registry and one behind MethodFamily, whose classes are
 * registered while the namespace-scope constants are initialised. Clash records are shared between
 * registries, so the tests look at the newest entry or at the change in their number.
 */
#include <gtest/gtest.h>

#include "store/store.h"

namespace {

// An observer that writes down every notice it gets, with what Get returns
// at that moment.
class RecordingObserver final : public ObjectObserver {
public:
    struct Notice { std::string name; std::string type; bool removed; bool present; };
    void ObjectChanged(std::string name, std::string type, bool removed) override {
        // Asks the pool from within the notice, so present shows whether the pool had already
        // changed when it called the observer.
        notices.push_back({name, type, removed, ObjectPool::Instance().Contains(name, type)});
    }
    std::vector<Notice> notices;
};

// Builds an object with one property but does not store it; the caller passes it to Add.
Object MakeObject(const std::string& name, const std::string& type) {
    Object o;
    o.m_Name = name;
    o.m_Type = type;
    o.SetProperty("Population", {PropertyValue("Total")});
    return o;
}

// Each test uses its own type so that the one registry does not carry state
// from test to test.
TEST(ObjectPool, HandlesCountReplacementsAndRestartAfterDelete) {
    ObjectPool& pool = ObjectPool::Instance();
    const std::string type = "HANDLES";
    // The number after the colon counts replacements: the first store gives 0 and storing the same
    // name again gives 1.
    EXPECT_EQ(pool.Add("M1", type, MakeObject("M1", type)), "M1:0");
    EXPECT_EQ(pool.Add("M1", type, MakeObject("M1", type)), "M1:1");
    // A handle is accepted in place of a name. Its suffix is dropped, so "M1:1" replaces M1 and
    // the count moves on to 2.
    EXPECT_EQ(pool.Add("M1:1", type, MakeObject("M1", type)), "M1:2");
    // The suffix need not match the current count: "M1:7" still finds M1 and reports 2.
    EXPECT_EQ(pool.GetCounter("M1:7", type), 2);
    EXPECT_EQ(pool.Delete("M1:2", type), 1);
    // A count of -1 means that no such object is stored, which is why the next Add starts again at
    // 0.
    EXPECT_EQ(pool.GetCounter("M1", type), -1);
    EXPECT_EQ(pool.Add("M1", type, MakeObject("M1", type)), "M1:0");
}

TEST(ObjectPool, TypesIgnoreCaseNamesDoNot) {
    ObjectPool& pool = ObjectPool::Instance();
    pool.Add("M1", "CASETYPE", MakeObject("M1", "CASETYPE"));
    EXPECT_TRUE(pool.Contains("M1", "casetype"));
    EXPECT_FALSE(pool.Contains("m1", "CASETYPE"));
    // Three lenient lookups in one line: the name carries a handle suffix, the type has another
    // case, and the property key "population" finds "Population".
    EXPECT_EQ((*pool.Get("M1:0", "CaseType").m_Body.Find("population"))[0].GetString(), "Total");
    EXPECT_EQ(pool.Find("M1", "CASETYPE")->m_Name, "M1");
    // Find reports an unknown name or type with a null pointer, so its result needs a check before
    // use.
    EXPECT_EQ(pool.Find("m1", "CASETYPE"), nullptr);
    EXPECT_EQ(pool.Find("M1", "NEVERNAMED"), nullptr);
}

TEST(ObjectPool, ListsNamesByByteOrderAndTypesIgnoringCase) {
    ObjectPool& pool = ObjectPool::Instance();
    pool.Add("a", "ORDER_B", Object{});
    pool.Add("B", "ORDER_B", Object{});
    pool.Add("x", "order_a", Object{});
    // In byte order 'B' (66) comes before 'a' (97), although "a" was stored first.
    EXPECT_EQ(pool.ListNames("ORDER_B"), (std::vector<std::string>{"B", "a"}));
    const std::vector<std::string> types = pool.ListTypes();
    // The pool may hold types from other tests, so only the relative position of these two is
    // checked.
    const auto a = std::find(types.begin(), types.end(), "order_a");
    const auto b = std::find(types.begin(), types.end(), "ORDER_B");
    ASSERT_NE(a, types.end());
    ASSERT_NE(b, types.end());
    // Plain byte order would put "ORDER_B" first, as 'O' (79) is below 'o' (111); ignoring case,
    // the A decides before the B.
    EXPECT_LT(a, b);
    // Asking for the names of an empty type makes it a listed type.
    EXPECT_TRUE(pool.ListNames("EMPTYTYPE").empty());
    const std::vector<std::string> after = pool.ListTypes();
    EXPECT_NE(std::find(after.begin(), after.end(), "EMPTYTYPE"), after.end());
    // Counters and observers alone do not.
    pool.GetCounter("x", "COUNTERONLY");
    const std::vector<std::string> last = pool.ListTypes();
    EXPECT_EQ(std::find(last.begin(), last.end(), "COUNTERONLY"), last.end());
}

// Forgetting the empty types keeps every object, its counter and the
// spelling of its type, and the observers of a forgotten type.
TEST(ObjectPool, ForgetsTypesThatHoldNoObject) {
    ObjectPool& pool = ObjectPool::Instance();
    RecordingObserver observer;
    pool.AddObserver("FORGOTTEN_A", &observer);
    // The observer was added under "FORGOTTEN_A"; this other spelling reaches it too, since types
    // are matched without regard to case.
    pool.Add("x", "Forgotten_A", Object{});
    pool.Delete("x", "FORGOTTEN_A");
    EXPECT_TRUE(pool.ListNames("FORGOTTEN_B").empty());
    pool.Add("kept", "Kept_Type", Object{});
    // The second store raises the counter to 1 but leaves the listed spelling at "Kept_Type", the
    // one used first.
    pool.Add("kept", "KEPT_TYPE", Object{});
    pool.ForgetEmptyTypes();
    const std::vector<std::string> types = pool.ListTypes();
    EXPECT_EQ(std::find(types.begin(), types.end(), "Forgotten_A"), types.end());
    EXPECT_EQ(std::find(types.begin(), types.end(), "FORGOTTEN_B"), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), "Kept_Type"), types.end());
    EXPECT_EQ(pool.GetCounter("kept", "KEPT_TYPE"), 1);
    // Continues from 1 to 2, so forgetting the empty types did not reset the counter of a type
    // that still holds an object.
    EXPECT_EQ(pool.Add("kept", "kept_type", Object{}), "kept:2");
    pool.Add("y", "FORGOTTEN_A", Object{});
    EXPECT_EQ(observer.notices.size(), 3u);  // stored, deleted, stored again
    pool.Delete("y", "FORGOTTEN_A");
    pool.Delete("kept", "KEPT_TYPE");
    // The observer is a local object and the pool outlives the test, so it has to be taken out
    // before its address becomes invalid.
    pool.RemoveObserver("FORGOTTEN_A", &observer);
}

TEST(ObjectPool, ObserversSeeEveryStoreAndDeleteInOrder) {
    ObjectPool& pool = ObjectPool::Instance();
    RecordingObserver first;
    RecordingObserver second;
    pool.AddObserver("OBSERVED", &first);
    pool.AddObserver("OBSERVED", &second);
    pool.AddObserver("OBSERVED", &first);  // listed twice: told twice
    pool.AddObserver("OTHER", &second);

    pool.Add("M1:5", "OBSERVED", Object{});
    pool.Add("M1", "OBSERVED", Object{});
    // Nothing is removed, yet the observers are still told, which accounts for one of the four
    // events below.
    EXPECT_EQ(pool.Delete("absent", "OBSERVED"), 0);
    pool.Delete("M1", "observed");
    // Four events took place: two stores, the delete of an absent name and a real delete. The
    // observer listed twice hears each of them twice, giving 8, and the other one hears each once,
    // giving 4.
    ASSERT_EQ(first.notices.size(), 8u);
    ASSERT_EQ(second.notices.size(), 4u);
    // Stored as "M1:5", but the notice carries the bare name.
    EXPECT_EQ(first.notices[0].name, "M1");
    EXPECT_FALSE(first.notices[0].removed);
    EXPECT_TRUE(first.notices[0].present);  // the new object is stored before the notice
    EXPECT_EQ(second.notices[2].name, "absent");
    EXPECT_TRUE(second.notices[2].removed);
    // The notice passes on the type as the caller of Delete wrote it, not the spelling used when
    // the object was stored.
    EXPECT_EQ(second.notices[3].type, "observed");
    EXPECT_FALSE(second.notices[3].present);

    pool.RemoveObserver("OBSERVED", &first);
    pool.RemoveObserver("OBSERVED", &second);
    pool.RemoveObserver("OTHER", &second);
    pool.Add("M2", "OBSERVED", Object{});
    // One RemoveObserver call ended both listings of this observer; had one remained, the store of
    // M2 would have made this 9.
    EXPECT_EQ(first.notices.size(), 8u);
}

TEST(ObjectPool, ListObjectsGivesNameAndTypePairs) {
    ObjectPool& pool = ObjectPool::Instance();
    pool.Add("Z9", "LISTING", Object{});
    const PropertyMatrix names = ListObjectNames("listing");
    // Holds only while no other test leaves an object of this type in the pool.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0][0].GetString(), "Z9");
    bool found = false;
    // The list covers the whole pool, so the pair is searched for rather than expected at a fixed
    // place.
    for (const PropertyVector& v : ListObjects()) {
        found = found || (v[0].GetString() == "Z9" && v[1].GetString() == "LISTING");
    }
    EXPECT_TRUE(found);
}

TEST(Object, SetPropertyKeepsFirstSpellingAndPlace) {
    Object o;
    o.SetProperty("Population", {PropertyValue("A")});
    o.SetProperty("Date", {PropertyValue(1)});
    o.SetProperty("POPULATION", {PropertyValue("B"), PropertyValue("C")});
    EXPECT_EQ(o.m_Body.Keys(), (std::vector<std::string>{"Population", "Date"}));
    // The vector was replaced, not extended: the single value "A" gave way to "B" and "C".
    EXPECT_EQ(o.m_Body.At("population").size(), 2u);
    EXPECT_TRUE(o.HasProperty("date"));
    EXPECT_FALSE(o.HasSubtable("DeathRates"));
}

// A small family to prove the registry pattern.
struct Shape { virtual ~Shape() = default; virtual int Sides() const = 0; };
struct Square final : Shape { int Sides() const override { return 4; } };
struct Triangle final : Shape { int Sides() const override { return 3; } };
// The registry is a local static, built on the first call, so it exists by the time the constants
// below register their classes.
NameRegistry<Shape>& ShapeRegistry() {
    static NameRegistry<Shape> registry;
    return registry;
}
// Registration happens as a side effect of initialising the constant; the value is true if the
// name was still free.
const bool kSquare = RegisterClass<Square>(ShapeRegistry(), "SQUARE");
const bool kTriangle = RegisterClass<Triangle>(ShapeRegistry(), "TRIANGLE");

TEST(NameRegistry, CreatesByExactName) {
    ASSERT_TRUE(kSquare && kTriangle);
    EXPECT_TRUE(IsRegistered(ShapeRegistry(), "SQUARE"));
    EXPECT_FALSE(IsRegistered(ShapeRegistry(), "square"));
    EXPECT_EQ(CreateFromRegistry(ShapeRegistry(), "square"), nullptr);
    const auto a = CreateFromRegistry(ShapeRegistry(), "TRIANGLE");
    const auto b = CreateFromRegistry(ShapeRegistry(), "TRIANGLE");
    ASSERT_TRUE(a && b);
    // Each call creates a new object, so two results for the same name do not share state.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->Sides(), 3);
    EXPECT_EQ(RegisteredNames(ShapeRegistry()), (std::vector<std::string>{"SQUARE", "TRIANGLE"}));
}

TEST(NameRegistry, KeepsTheFirstOfTwoRegistrationsAndRecordsBoth) {
    NameRegistry<Shape> registry;
    // The registry is local but the clash list is not, so the test compares against the count it
    // started with.
    const std::size_t clashesBefore = RegistryClashes().size();
    // Works out the line of the registration that follows, which the registry records as its
    // origin. The two lines must stay next to each other, or the comparison with clash.kept fails.
    const int firstLine = __LINE__ + 1;
    EXPECT_TRUE(RegisterClass<Square>(registry, "SHAPE"));
    const int secondLine = __LINE__ + 1;
    EXPECT_FALSE(RegisterClass<Triangle>(registry, "SHAPE"));
    const auto shape = CreateFromRegistry(registry, "SHAPE");
    ASSERT_TRUE(shape);
    // Four sides show that the Square creator was kept and the Triangle one was not put in its
    // place.
    EXPECT_EQ(shape->Sides(), 4);
    EXPECT_EQ(registry.size(), 1u);

    ASSERT_EQ(RegistryClashes().size(), clashesBefore + 1);
    const RegistryClash& clash = RegistryClashes().back();
    EXPECT_EQ(clash.name, "SHAPE");
    EXPECT_EQ(clash.kept, "store/registry_test.cpp:" + std::to_string(firstLine));
    EXPECT_EQ(clash.refused, "store/registry_test.cpp:" + std::to_string(secondLine));
    // Searches within the description instead of comparing all of it, as it may also list clashes
    // from other tests.
    EXPECT_NE(DescribeRegistryClashes().find("Name SHAPE registered twice: kept " + clash.kept + ", refused " +
                                             clash.refused),
              std::string::npos);
}

TEST(NameRegistry, RefusesANullCreatorWithoutAClash) {
    NameRegistry<Shape> registry;
    const std::size_t clashesBefore = RegistryClashes().size();
    EXPECT_FALSE(RegisterCreator<Shape>(registry, "NONE", nullptr));
    EXPECT_TRUE(registry.empty());
    // The name was free, so this refusal is not a clash and leaves no record.
    EXPECT_EQ(RegistryClashes().size(), clashesBefore);
}

// A family base with build-method extra info, as the model families have.
struct Tool {
    virtual ~Tool() = default;
    virtual int Kind() const = 0;
    // CreateWithExtraInfo fills this member in the object it creates, so a family base used with
    // it needs a member of this name.
    std::vector<PropertyValue> m_ExtraInfo;
};
struct Hammer final : Tool { int Kind() const override { return 1; } };
struct Saw final : Tool { int Kind() const override { return 2; } };
const bool kHammer = MethodFamily<Tool>::Register<Hammer>("HAMMER");
// Registers a creator function instead of a class, for objects that need more than default
// construction; the lambda returns the base pointer type that the family expects.
const bool kSaw = MethodFamily<Tool>::RegisterCreator(
    "SAW", []() -> std::unique_ptr<Tool> { return std::make_unique<Saw>(); });

TEST(MethodFamily, RegistersAndCreatesByName) {
    ASSERT_TRUE(kHammer && kSaw);
    EXPECT_EQ(MethodFamily<Tool>::Names(), (std::vector<std::string>{"HAMMER", "SAW"}));
    EXPECT_TRUE(MethodFamily<Tool>::IsRegistered("SAW"));
    EXPECT_FALSE(MethodFamily<Tool>::IsRegistered("saw"));
    const auto saw = MethodFamily<Tool>::Create("SAW");
    ASSERT_TRUE(saw);
    EXPECT_EQ(saw->Kind(), 2);
    // Both calls give the same address: the family has one registry, which is how the constants
    // above and the tests come to see the same names.
    EXPECT_EQ(&MethodFamily<Tool>::Registry(), &MethodFamily<Tool>::Registry());
}

TEST(MethodFamily, CreatesWithExtraInfoOrNamesTheUnknownMethod) {
    std::string err;
    const auto hammer = MethodFamily<Tool>::CreateWithExtraInfo("HAMMER", {PropertyValue("K=1")}, "Unknown tool: ", err);
    ASSERT_TRUE(hammer);
    // Success leaves err as it was, here empty.
    EXPECT_EQ(err, "");
    ASSERT_EQ(hammer->m_ExtraInfo.size(), 1u);
    EXPECT_EQ(hammer->m_ExtraInfo[0].ToString(), "K=1");

    EXPECT_FALSE(MethodFamily<Tool>::CreateWithExtraInfo("DRILL", {PropertyValue("K=1")}, "Unknown tool: ", err));
    // On an unknown name the result is null and the message is the given prefix followed by that
    // name.
    EXPECT_EQ(err, "Unknown tool: DRILL");
    EXPECT_FALSE(MethodFamily<Tool>::CreateWithExtraInfo("DRILL", {}));
}

TEST(MethodFamily, ASecondRegistrationOfANameIsRefused) {
    // The name was taken by Hammer when the constants were initialised, so this attempt is refused
    // and adds a clash record.
    EXPECT_FALSE(MethodFamily<Tool>::Register<Saw>("HAMMER"));
    const auto hammer = MethodFamily<Tool>::Create("HAMMER");
    ASSERT_TRUE(hammer);
    EXPECT_EQ(hammer->Kind(), 1);
    // Stops the test if there is no record, because back() on an empty list is undefined.
    ASSERT_FALSE(RegistryClashes().empty());
    EXPECT_EQ(RegistryClashes().back().name, "HAMMER");
    EXPECT_NE(RegistryClashes().back().kept.find("store/registry_test.cpp:"), std::string::npos);
}

}  // namespace
