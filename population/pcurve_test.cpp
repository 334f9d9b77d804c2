/*
 * Checks population curves from the stored object to the numbers read back by handle. Most tests
 * make an object with PCurveObject, keep it in the store through a Stored value, and then ask
 * Number, TotalNumber or GetPCurve, which builds the curve on that first request. Since the store
 * and the pool are shared by the tests, a Stored value must outlive the queries on its object, and
 * its destructor clears the name for the next case. The later tests register a build method that
 * reads another curve, to exercise nested, circular and repeated builds.
 */
#include "population/population.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "calendar/calendar.h"
#include "store/store.h"
#include "store/store_testing.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr const char* kType = "PCURVE";

// One row of a "Numbers" subtable: Age as a number or a text, Number, Use.
struct Row {
    // A property value and not a double, so that a row can carry "NOTSTATED" or a wrong text such
    // as "85+".
    PropertyValue age;
    double number;
    double use = 1.0;
};
Row R(double age, double number, double use = 1.0) { return {PropertyValue(age), number, use}; }
Row Text(const char* age, double number, double use = 1.0) { return {PropertyValue(age), number, use}; }

// Gives a complete, valid object unless the rows or the method are wrong, so a failure test has to
// spoil just one thing. With withUse false the Use column is absent altogether, which is a
// different case from a column that is too short.
Object PCurveObject(const std::string& name, const std::vector<Row>& rows, const std::string& method,
                    bool withUse = true) {
    Object o;
    o.m_Name = name;
    o.m_Type = kType;
    o.SetProperty("Population", {PropertyValue("NL")});
    o.SetProperty("Date", {PropertyValue(20200101)});
    o.SetProperty("BuildMethod", {PropertyValue(method)});
    PropertyTable numbers;
    for (const Row& r : rows) {
        numbers.At("Age").push_back(r.age);
        numbers.At("Number").emplace_back(r.number);
        if (withUse) numbers.At("Use").emplace_back(r.use);
    }
    o.SetSubtable("Numbers", numbers);
    return o;
}

// Stores the object and deletes it again at the end of the test.
class Stored {
public:
    // Adding only stores the object; the curve is built when a test first asks for it. The handle
    // returned carries the replacement count, as in "Known:0".
    explicit Stored(const Object& o) : m_Name(o.m_Name) { m_Handle = ObjectPool::Instance().Add(o.m_Name, kType, o); }
    // Deletes by the plain name and not by the handle, so an object stored again under the same
    // name during the test is removed too.
    ~Stored() { ObjectPool::Instance().Delete(m_Name, kType); }
    // A copy would delete the object from the store while the first value still relies on it.
    Stored(const Stored&) = delete;
    Stored& operator=(const Stored&) = delete;
    const std::string& Handle() const { return m_Handle; }

private:
    std::string m_Name;
    std::string m_Handle;
};

double NumberOf(const std::string& handle, double x, double h) {
    // Starts as NaN because Number leaves out alone on failure: a failed call then also fails the
    // caller's comparison and cannot pass as a plausible 0.
    double out = std::nan("");
    std::string err;
    EXPECT_TRUE(Number(handle, x, h, out, err)) << err;
    return out;
}

double TotalOf(const std::string& handle) {
    double out = std::nan("");
    std::string err;
    EXPECT_TRUE(TotalNumber(handle, out, err)) << err;
    return out;
}

std::string BuildMessage(const std::string& handle) {
    std::string err;
    // A build that succeeds fails the test here and returns an empty text, so the comparison with
    // the expected message fails as well.
    EXPECT_EQ(GetPCurve(handle, err), nullptr);
    return err;
}

// 18 five-year groups 0, 5, ..., 85 (the last open), falling towards the
// open group so that every method has a positive density where its tail
// starts, plus 500 persons of unknown age.
const std::vector<double> kFixture{5000, 4900, 4800, 4700, 4600, 4500, 4300, 4100, 3900,
                                   3600, 3300, 3000, 2600, 2200, 1800, 1300, 900,  600};
constexpr double kNotStated = 500.0;

// The tolerance is relative: the test multiplies it by the expected number of persons.
struct MethodCase { const char* method; double tolerance; };
// HYBRID_EXPONENTIAL finds its curvatures by bisection to 1e-7; the others
// reproduce the groups up to rounding.
constexpr MethodCase kMethodCases[] = {
    {"HYBRID_EXPONENTIAL", 1e-6},
    {"CONSTANT_DENSITY", 1e-12},
    {"QUADRATIC_DENSITY", 1e-12},
    {"HYBRID_DENSITY", 1e-12},
};

TEST(PCurve, EveryMethodReproducesTheGroupsWithTheNotStatedSpread) {
    const double counted = std::accumulate(kFixture.begin(), kFixture.end(), 0.0);
    // The groups add up to 60100, so the scale is 60600 / 60100, about 1.00832, and the first
    // group of 5000 should come back as about 5041.6.
    const double scale = (counted + kNotStated) / counted;
    for (const MethodCase& m : kMethodCases) {
        SCOPED_TRACE(m.method);
        // The not-stated row comes first here, so the reader must lift it out before it takes the
        // next row's age as the end of an interval.
        std::vector<Row> rows{Text("NOTSTATED", kNotStated)};
        for (std::size_t j = 0; j < kFixture.size(); ++j) rows.push_back(R(5.0 * j, kFixture[j]));
        const Stored stored(PCurveObject(std::string("Fixture_") + m.method, rows, m.method));
        const std::string& h = stored.Handle();
        // Stops before the last group, which has no upper age and is checked below with an
        // infinite width.
        for (std::size_t j = 0; j + 1 < kFixture.size(); ++j) {
            SCOPED_TRACE("group " + std::to_string(5 * j));
            const double expected = kFixture[j] * scale;
            EXPECT_NEAR(NumberOf(h, 5.0 * j, 5.0), expected, m.tolerance * expected);
        }
        const double open = kFixture.back() * scale;
        EXPECT_NEAR(NumberOf(h, 85.0, kInf), open, m.tolerance * open);
        // The total is checked against the unscaled sum plus the 500, which shows that spreading
        // the not-stated persons neither loses nor adds any.
        EXPECT_NEAR(TotalOf(h), counted + kNotStated, m.tolerance * (counted + kNotStated));
    }
}

// The edge cases of the curve object, each through Number or TotalNumber
// (h = NaN asks for TotalNumber).
struct EdgeCase {
    const char* what;
    std::vector<Row> rows;
    const char* method;
    double x;
    double h;
    double expected;
};

TEST(PCurve, EdgeCasesOfTheNumbersTable) {
    // NaN serves as the mark for TotalNumber because 0 and infinity are both real values of h in
    // the cases below. In the first case the group [0, 10) holds 100 * 250 / 200 = 125 persons, so
    // the first five years hold 62.5; the second case asks for the total of the same rows, 250.
    const double total = std::nan("");
    const EdgeCase cases[] = {
        // 200 counted and 50 not stated: every output times 250/200.
        {"not stated scales numbers", {R(0, 100), R(10, 100), Text("NOTSTATED", 50)}, "CONSTANT_DENSITY", 0, 5, 62.5},
        {"not stated scales totals", {R(0, 100), R(10, 100), Text("NOTSTATED", 50)}, "CONSTANT_DENSITY", 0, total, 250},
        {"not stated with Use 0 is removed, scale 1", {Text("NOTSTATED", 50, 0), R(0, 100), R(10, 100)},
         "CONSTANT_DENSITY", 0, total, 200},
        {"lower case notstated", {Text("notstated", 50), R(0, 100), R(10, 100)}, "CONSTANT_DENSITY", 0, total, 250},
        // The last row is open even without an infinite end in the table.
        {"last row is open", {R(0, 100), R(10, 40)}, "HYBRID_DENSITY", 10, kInf, 40},
        // The Use-0 row at 5 ends [0, 5); the open row starts at 10, so [5, 10) is empty.
        {"Use 0 leaves a gap", {R(0, 100), R(5, 50, 0), R(10, 200)}, "HYBRID_DENSITY", 5, 5, 0},
        {"Use 0 row is not counted", {R(0, 100), R(5, 50, 0), R(10, 200)}, "HYBRID_DENSITY", 0, total, 300},
        {"AgeInterval 0", {R(0, 100), R(10, 100)}, "HYBRID_EXPONENTIAL", 3, 0, 0},
        {"below the first age", {R(20, 100), R(30, 100)}, "QUADRATIC_DENSITY", 0, 20, 0},
    };
    int k = 0;
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case a name of its own, Edge0, Edge1 and so on, and the object
        // leaves the store at the end of the iteration.
        const Stored stored(PCurveObject("Edge" + std::to_string(k++), c.rows, c.method));
        // The mark needs isnan, since NaN compares unequal even to itself.
        const double value = std::isnan(c.h) ? TotalOf(stored.Handle()) : NumberOf(stored.Handle(), c.x, c.h);
        // The floor of 1 keeps an absolute tolerance of 1e-12 for the cases that expect 0, where a
        // purely relative one would demand an exact result.
        EXPECT_NEAR(value, c.expected, 1e-12 * std::max(1.0, c.expected));
    }
}

TEST(PCurve, ReadNumbersLeavesGapsAndRemovesTheNotStatedRow) {
    PCurveData data;
    // Starts at a value that no valid table gives, so the checks below show that ReadNumbers wrote
    // it.
    double notStated = -1.0;
    std::string err;
    const Object o = PCurveObject("Gap", {R(0, 100), Text("NOTSTATED", 7), R(5, 50, 0), R(10, 200), R(20, 80)},
                                  "CONSTANT_DENSITY");
    ASSERT_TRUE(NumPCurve::ReadNumbers(o, data, notStated, err)) << err;
    // Five rows shrink to three: the not-stated row and the row with Use 0 are both left out.
    EXPECT_EQ(data.m_N, 3);
    EXPECT_EQ(data.m_X, (std::vector<double>{0, 10, 20}));
    // The first interval ends at 5, the age of the unused row, and not at 10, the next used age.
    // The persons of the first row are therefore not stretched over the gap from 5 to 10.
    EXPECT_EQ(data.m_Xend, (std::vector<double>{5, 20, kInf}));
    // The numbers are still unscaled: the 7 not-stated persons are handed back separately.
    EXPECT_EQ(data.m_Number, (std::vector<double>{100, 200, 80}));
    EXPECT_EQ(notStated, 7.0);
    // Without a Use column every row is used.
    ASSERT_TRUE(NumPCurve::ReadNumbers(PCurveObject("NoUse", {R(0, 1), R(5, 2)}, "X", false), data, notStated, err));
    EXPECT_EQ(data.m_Use, (std::vector<double>{1, 1}));
    // The same variables are used again, so this also shows that the 7 and the three rows of the
    // first reading are replaced and not kept.
    EXPECT_EQ(notStated, 0.0);
}

// Takes the object by value, as the helpers below do, so the good object stays whole for the other
// cases.
Object Without(Object o, const std::string& property) {
    o.m_Body.Erase(property);
    return o;
}
// Keeps the property but with no values, which must give the same message as a property that is
// missing.
Object Emptied(Object o, const std::string& property) {
    o.SetProperty(property, {});
    return o;
}
Object WithProperty(Object o, const std::string& property, const PropertyValue& value) {
    o.SetProperty(property, {value});
    return o;
}
Object WithoutColumn(Object o, const std::string& column) {
    // Copies the table, so the column is erased from the copy and then stored over the old one.
    // The object must have a "Numbers" subtable, since the result of Find is dereferenced without
    // a test.
    PropertyTable numbers = *o.m_Subtables.Find("Numbers");
    numbers.Erase(column);
    o.SetSubtable("Numbers", numbers);
    return o;
}

struct MessageCase { const char* what; Object object; std::string message; };

TEST(PCurve, FailuresOfTheObjectGiveTheirMessages) {
    // The name "Bad" is part of many expected messages and is the handle asked for in the loop, so
    // the objects of all cases must bear it.
    const Object good = PCurveObject("Bad", {R(0, 100), R(5, 80), R(10, 60)}, "CONSTANT_DENSITY");
    Object noNumbers = good;
    noNumbers.m_Subtables.Clear();
    // Another subtable is present, so the case shows that the type depends on the name "Numbers"
    // and not on there being some subtable.
    noNumbers.SetSubtable("Rates", PropertyTable());
    Object shortUse = good;
    PropertyTable numbers = *good.m_Subtables.Find("Numbers");
    // Leaves two Use values against three ages and numbers.
    numbers.At("Use").pop_back();
    shortUse.SetSubtable("Numbers", numbers);
    const MessageCase cases[] = {
        {"no Numbers subtable", noNumbers, "Unknown pcurve type"},
        {"no Population", Without(good, "Population"), "Err: No population property in pcurve Bad"},
        {"Population without values", Emptied(good, "Population"), "Err: No population property in pcurve Bad"},
        {"no Date", Without(good, "Date"), "Err: No date property in pcurve Bad"},
        {"Date without values", Emptied(good, "Date"), "Err: No date property in pcurve Bad"},
        {"Date that is no date", WithProperty(good, "Date", PropertyValue("someday")),
         "Err: Problem converting property value to a date."},
        {"no BuildMethod", Without(good, "BuildMethod"), "Err: No BuildMethod property in pcurve object Bad"},
        {"BuildMethod without values", Emptied(good, "BuildMethod"),
         "Err: No BuildMethod property in pcurve object Bad"},
        {"lower-case method", WithProperty(good, "BuildMethod", PropertyValue("sprague")),
         "Unknown BuildMethod sprague"},
        {"two colons", WithProperty(good, "BuildMethod", PropertyValue("CONSTANT_DENSITY:1:2")),
         "Problem parsing BuildMethod"},
        {"empty method", WithProperty(good, "BuildMethod", PropertyValue("")), "Problem parsing BuildMethod"},
        {"no Age column", WithoutColumn(good, "Age"), "No Age column in Numbers table in pcurve Bad"},
        {"no Number column", WithoutColumn(good, "Number"), "No Number column in Numbers table in pcurve Bad"},
        {"short Use column", shortUse,
         "Columns Age, Number, and Use (if present) must have the same size in pcurve Bad"},
        // A repeated age gave a zero-width interval of infinite density.
        {"repeated age", PCurveObject("Bad", {R(0, 100), R(5, 80), R(5, 60)}, "CONSTANT_DENSITY"),
         "Ages must be strictly ascending in Numbers table in pcurve Bad"},
        // A text age is no age: read as 0 it would silently reorder the curve.
        {"text age", PCurveObject("Bad", {R(0, 100), R(5, 80), Text("85+", 60)}, "CONSTANT_DENSITY"),
         "Err: Age \"85+\" in row 3 of Numbers table in pcurve Bad is not a number."},
        {"descending ages", PCurveObject("Bad", {R(10, 100), R(5, 80)}, "CONSTANT_DENSITY"),
         "Ages must be strictly ascending in Numbers table in pcurve Bad"},
        // Rows with Use 0 still end the previous interval, so they count.
        {"Use-0 row out of order", PCurveObject("Bad", {R(0, 100), R(20, 80, 0), R(10, 60)}, "CONSTANT_DENSITY"),
         "Ages must be strictly ascending in Numbers table in pcurve Bad"},
        // Only the first not-stated row holds the persons of unknown age; a
        // second is a text age.
        {"second NOTSTATED after the first row",
         PCurveObject("Bad", {Text("NOTSTATED", 5), R(0, 100), R(5, 80), Text("NOTSTATED", 6)}, "CONSTANT_DENSITY"),
         "Err: Age \"NOTSTATED\" in row 4 of Numbers table in pcurve Bad is not a number."},
        {"second NOTSTATED next to the first", PCurveObject("Bad", {Text("NOTSTATED", 50), Text("NotStated", 30), R(5, 100)}, "CONSTANT_DENSITY"),
         "Err: Age \"NotStated\" in row 2 of Numbers table in pcurve Bad is not a number."},
        // Negative counts gave a smaller total as success.
        {"negative count", PCurveObject("Bad", {R(0, 100), R(5, -80), R(10, 60)}, "CONSTANT_DENSITY"),
         "Err: Number -80 at age 5 in row 2 of Numbers table in pcurve Bad is negative."},
        {"negative not-stated count", PCurveObject("Bad", {R(0, 100), Text("NOTSTATED", -5)}, "CONSTANT_DENSITY"),
         "Err: Number -5 at age NOTSTATED in row 2 of Numbers table in pcurve Bad is negative."},
        // A "4,750" was read as 0 and left out of the total.
        {"thousands separator",
         [] {
             Object o = PCurveObject("Bad", {R(0, 5000), R(5, 4750), R(10, 4500)}, "CONSTANT_DENSITY");
             // Index 1 is the second row, which the message counts from 1 as row 2. The text
             // replaces a numeric 4750, since a Row can only hold its number as a double.
             o.m_Subtables.At("Numbers").At("Number")[1] = PropertyValue("4,750");
             return o;
         }(),
         "Err: Number \"4,750\" at age 5 in row 2 of Numbers table in pcurve Bad is not a number."},
        {"only the not-stated row", PCurveObject("Bad", {Text("NOTSTATED", 5)}, "CONSTANT_DENSITY"), "Empty pcurve"},
        {"build failure", PCurveObject("Bad", {R(0, 100)}, "HYBRID_DENSITY"), "Only one point in PCurveData"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one iteration, so the next case stores its own "Bad" and cannot meet the
        // object of this one.
        const Stored stored(c.object);
        // Taken after the object is stored and before the build is asked for, so a difference can
        // only come from the build.
        const std::vector<store_testing::StoredEntry> before = store_testing::StoreSnapshot();
        EXPECT_EQ(BuildMessage("Bad"), c.message);
        EXPECT_EQ(store_testing::StoreSnapshot(), before);  // a refused build changes nothing stored
    }
}

// The three operations look the curve up through GetPCurve, so they share one message. It repeats
// the handle as passed, with ":3" or ":0" where there was one and without a counter where there
// was none.
TEST(PCurve, UnknownHandleMessageKeepsTheCounter) {
    double out = 0.0;
    std::string err;
    EXPECT_FALSE(Number("NoSuchCurve:3", 0, 1, out, err));
    EXPECT_EQ(err, "Err: PCurve object NoSuchCurve:3 does not exist in the pool.");
    EXPECT_FALSE(TotalNumber("NoSuchCurve", out, err));
    EXPECT_EQ(err, "Err: PCurve object NoSuchCurve does not exist in the pool.");
    PropertyMatrix params;
    EXPECT_FALSE(GetPCurveParams("NoSuchCurve:0", params, err));
    EXPECT_EQ(err, "Err: PCurve object NoSuchCurve:0 does not exist in the pool.");
}

TEST(PCurve, ReplacingTheObjectRebuildsTheCurve) {
    const Stored stored(PCurveObject("Replaced", {R(0, 100), R(10, 100)}, "CONSTANT_DENSITY"));
    EXPECT_DOUBLE_EQ(TotalOf("Replaced"), 200.0);
    std::string err;
    // The counter 0 belongs to the object as first stored, so this handle and the plain name must
    // lead to the same built curve.
    const PCurve* first = GetPCurve("Replaced:0", err);
    ASSERT_NE(first, nullptr) << err;
    EXPECT_EQ(GetPCurve("Replaced", err), first);  // cached
    // Storing the object again drops the curve built before, so the pointer in first must not be
    // used from here on. The new handle carries the count 1.
    const std::string handle =
        ObjectPool::Instance().Add("Replaced", kType, PCurveObject("Replaced", {R(0, 300), R(10, 100)}, "CONSTANT_DENSITY"));
    EXPECT_EQ(handle, "Replaced:1");
    EXPECT_DOUBLE_EQ(TotalOf(handle), 400.0);
    // The new group [0, 10) holds 300 persons, 30 a year, so five years hold 150; the old curve
    // would have given 50.
    EXPECT_DOUBLE_EQ(NumberOf(handle, 0, 5), 150.0);
}

TEST(PCurve, CurveAnswersDatePopulationAndParameters) {
    Object o = PCurveObject("Dated", {R(0, 50), R(5, 100)}, "CONSTANT_DENSITY");
    // Replaces the whole-number date with one that has a fraction, to show that the curve reports
    // the date just as the conversion gives it.
    o.SetProperty("Date", {PropertyValue(44000.5)});
    const Stored stored(o);
    std::string err;
    const PCurve* curve = GetPCurve("Dated", err);
    ASSERT_NE(curve, nullptr) << err;
    double day = 0.0;
    // The expected day comes from the same conversion, so the test does not depend on how that
    // conversion counts days.
    ASSERT_TRUE(PropertyValueToDate(PropertyValue(44000.5), day, err));
    EXPECT_EQ(curve->GetDate(), day);
    EXPECT_EQ(curve->GetPopulation(), "NL");
    std::vector<double> ages;
    std::vector<double> densities;
    // An operation that is refused even on a built curve, with a message of its own.
    EXPECT_FALSE(curve->GetADCurve(ages, densities, err));
    EXPECT_EQ(err, "GetADCurve not yet implemented");
    double d = 0.0;
    double c = 0.0;
    // NaN would slip through ordinary comparisons of ages, so it has to be refused by name.
    EXPECT_FALSE(curve->GetNumber(std::nan(""), d, c, err));
    EXPECT_EQ(err, "Err: Age is not a number in pcurve Dated");

    // One vector per parameter: its name, then its values.
    PropertyMatrix params;
    ASSERT_TRUE(GetPCurveParams("Dated:0", params, err)) << err;
    ASSERT_EQ(params.size(), 3u);
    // The open group from age 5 appears here with an end at 110, which is the width its density is
    // worked out over.
    EXPECT_EQ(params[0], (PropertyVector{PropertyValue("X"), PropertyValue(0.0), PropertyValue(5.0),
                                         PropertyValue(110.0)}));
    EXPECT_EQ(params[1][0], PropertyValue("AD"));
    // Index 0 is the name and index 1 the first group, so index 2 is the open group: 100 persons
    // over 110 - 5 = 105 years, about 0.952 a year.
    EXPECT_DOUBLE_EQ(params[1][2].GetDouble(), 100.0 / 105.0);
    EXPECT_EQ(params[2][0], PropertyValue("NUM"));
}

// A curve made directly, without the pool, can be asked before it is built. It must then return
// false with a message from both queries.
TEST(NumPCurve, UnbuiltCurveRefusesQueries) {
    NumPCurve curve;
    double d = 0.0;
    double c = 0.0;
    PropertyTable table;
    std::string err;
    EXPECT_FALSE(curve.GetNumber(1.0, d, c, err));
    EXPECT_EQ(err, "PCurve curve has not been built yet");
    EXPECT_FALSE(curve.GetParametersTable(table, err));
    EXPECT_EQ(err, "PCurve curve has not been built yet");
    // A failed SetObj leaves it unbuilt.
    EXPECT_FALSE(curve.SetObj(PCurveObject("Unbuilt", {R(0, 10)}, "QUADRATIC_DENSITY"), err));
    EXPECT_FALSE(curve.GetNumber(1.0, d, c, err));
    EXPECT_EQ(err, "PCurve curve has not been built yet");
}

// A test-only method that reads another population curve by handle during
// its build: the handle is its first extra-info element. It then answers as
// a constant density over its own rows.
class ReadsPCurve final : public PCurveBuildMethod {
public:
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Curve.NotBuiltMessage(); }
    // Asks for the other curve before building its own, so the pool is entered a second time while
    // the outer build is still running. A failure of the inner request leaves its message in err,
    // and that becomes the message of the outer build.
    bool DoBuildFromNumbers(const PCurveData& data, std::string& err) override {
        const std::vector<PropertyValue> extra = GetExtraInfo();
        // Must come before front(), which is undefined on an empty vector.
        if (extra.empty()) {
            err = "no handle";
            return false;
        }
        // Only the existence of the curve matters: the pointer is not kept, so later changes to
        // the other object cannot leave this method with a dangling one.
        if (GetPCurve(extra.front().ToString(), err) == nullptr) return false;
        return m_Curve.BuildFromNumbers(data, err);
    }
    bool DoGetNumber(double x, double& density, double& cumulative, std::string& err) const override {
        return m_Curve.GetNumber(x, density, cumulative, err);
    }

private:
    // Holds the result of the build; the built state and the queries are passed on to it, so this
    // method counts as built only once its own rows have been taken in.
    ConstantDensityPCurveBuildMethod m_Curve;
};
// Registered during static initialisation, so the name is known before a test asks for it.
const bool kReadsRegistered = RegisterPCurveBuildMethod<ReadsPCurve>("TEST_READS_PCURVE");

const std::string kLoop = "Err: Object Loop of type PCURVE was requested while it is being built: it refers to "
                          "itself, directly or through other objects.";

// Without the guard these recursed without end.
TEST(PCurvePool, CurveThatAsksForItselfFailsWithTheGuardMessage) {
    // The quotes keep the colon of "Loop:0" inside the handle; a second bare colon makes the build
    // method fail to parse. The object asks with its counter while the test asks by plain name, so
    // the guard must see both as one object.
    const Stored self(PCurveObject("Loop", {R(0, 10), R(5, 10)}, "TEST_READS_PCURVE:\"Loop:0\""));
    EXPECT_EQ(BuildMessage("Loop"), kLoop);
    EXPECT_EQ(BuildMessage("Loop"), kLoop);  // tried again, with the same result

    // CycleA can be stored before CycleB exists because storing builds nothing.
    const Stored a(PCurveObject("CycleA", {R(0, 10), R(5, 10)}, "TEST_READS_PCURVE:\"CycleB\""));
    const Stored b(PCurveObject("CycleB", {R(0, 10), R(5, 10)}, "TEST_READS_PCURVE:\"CycleA\""));
    // The build goes from CycleA to CycleB and back to CycleA, so the message names CycleA, the
    // object requested a second time, and reaches the test unchanged through the build of CycleB.
    EXPECT_EQ(BuildMessage("CycleA"),
              "Err: Object CycleA of type PCURVE was requested while it is being built: it refers to "
              "itself, directly or through other objects.");
}

// Base has not been asked for before, so it is built in the middle of the build of Reader. This
// shows that the guard stops only circles and not nesting.
TEST(PCurvePool, CurveMayReadAnotherCurveDuringItsBuild) {
    const Stored base(PCurveObject("Base", {R(0, 10), R(5, 10)}, "CONSTANT_DENSITY"));
    const Stored reader(PCurveObject("Reader", {R(0, 30), R(5, 20)}, "TEST_READS_PCURVE:\"Base\""));
    // The 50 is 30 + 20 from Reader's own rows: Base has to exist but adds nothing to the numbers.
    EXPECT_DOUBLE_EQ(TotalOf("Reader"), 50.0);
    EXPECT_DOUBLE_EQ(TotalOf("Base"), 20.0);
}

// The mark of a failed build is cleared: the next request builds again, and
// once the missing curve exists the build succeeds.
TEST(PCurvePool, FailedBuildIsTriedAgain) {
    const Stored reader(PCurveObject("Waiting", {R(0, 30), R(5, 20)}, "TEST_READS_PCURVE:\"Later\""));
    const std::string missing = "Err: PCurve object Later does not exist in the pool.";
    // Asked twice, since a mark left behind by the first failure would turn the second message
    // into the one about an object that refers to itself.
    EXPECT_EQ(BuildMessage("Waiting"), missing);
    EXPECT_EQ(BuildMessage("Waiting"), missing);
    const Stored later(PCurveObject("Later", {R(0, 1), R(5, 1)}, "CONSTANT_DENSITY"));
    // The object Waiting was not stored again in between, so the success comes from a fresh
    // attempt at the build.
    EXPECT_DOUBLE_EQ(TotalOf("Waiting"), 50.0);
}

TEST(PCurvePool, ExtraInfoReachesTheMethodOnlyWhenGiven) {
    // A colon with nothing after it parses as a method without extra info, so the complaint comes
    // from the method itself and not from the parser.
    const Stored reader(PCurveObject("NoExtra", {R(0, 30), R(5, 20)}, "TEST_READS_PCURVE:"));
    EXPECT_EQ(BuildMessage("NoExtra"), "no handle");
}

TEST(PCurvePool, FollowsTheStoreThroughItsNotices) {
    PCurvePool& pool = PCurvePool::Instance();
    {
        // Kept in an inner block so that the object is deleted before the checks that follow it.
        const Stored stored(PCurveObject("Known", {R(0, 1)}, "CONSTANT_DENSITY"));
        // True although no curve has been asked for: the pool learns of the object when it is
        // stored, not when it is built.
        EXPECT_TRUE(pool.Contains("Known:0"));
        // Names are compared with their case.
        EXPECT_FALSE(pool.Contains("known"));
    }
    EXPECT_FALSE(pool.Contains("Known"));
    // After the deletion the handle that was valid inside the block is treated like one that never
    // existed.
    EXPECT_EQ(BuildMessage("Known:0"), "Err: PCurve object Known:0 does not exist in the pool.");
}

}  // namespace
