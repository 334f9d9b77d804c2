/*
 * Checks the path from a generic object to a built curve: the rate reader, the population text,
 * CreateFertility and its messages, curves built from parameters, and the pool's caching. Two
 * small build methods are registered here, so that SetParametersTable and a build that reads the
 * pool can be tested without a fitted method. The registry and the object pool are shared by the
 * whole test program. Most tests pass their objects straight to the function under test; the pool
 * tests store theirs under names that their fixture deletes afterwards.
 */
#include "fertility/fertility_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "calendar/calendar.h"
#include "fertility/fertility_pool.h"
#include "fertility/fertility_queries.h"
#include "fertility/fertility_testing.h"

namespace {

using namespace fertility_testing;

// A method built from a "Parameters" table: rate r (its "Rate" entry) on
// [20, 30), times the first extra-info element when there is one.
class TestParamFertBuildMethod final : public FertBuildMethod {
public:
    // Refuses rates, so a curve that builds with this method must have come through
    // SetParametersTable.
    bool BuildFromFR(const FertData&, std::string& err) override {
        err = "Err: test method builds from parameters only";
        return false;
    }
    bool SetParametersTable(const PropertyTable& table, std::string& err) override {
        const PropertyVector* rate = table.Find("Rate");
        if (rate == nullptr || rate->empty()) {
            err = "Err: no Rate parameter";
            return false;
        }
        // The extra info is read during the build, so the factor takes effect only if SetObj hands
        // it over before calling Build. "TEST_PARAM_FERT:3" with Rate 0.02 gives 0.06 births per
        // year of age.
        m_Rate = rate->front().GetDouble() * (m_ExtraInfo.empty() ? 1.0 : m_ExtraInfo[0].GetDouble());
        // The span is set by the build, and 20 differs from the 12 that an unbuilt curve answers,
        // so a test of GetMinAge can tell the two apart.
        m_MinAge = 20.0;
        m_MaxAge = 30.0;
        return true;
    }
    bool IsBuilt() const override { return true; }
    std::string NotBuiltMessage() const override { return ""; }
    // The rate holds on the half-open span from 20 to 30. F is the rate times the years spent in
    // the span, clamped to 0 to 10: at rate 0.06, F(18) = 0, F(25) = 0.3 and F at infinity = 0.6.
    bool DoGetFR(double x, double& f, double& F, std::string&) const override {
        f = x >= 20.0 && x < 30.0 ? m_Rate : 0.0;
        F = m_Rate * std::min(std::max(x - 20.0, 0.0), 10.0);
        return true;
    }
    // Returns a table unlike the stored one on purpose: if ParamFertility asked the method for its
    // table, the key "Method" would show up in the test.
    bool GetParametersTable(PropertyTable& table, std::string&) const override {
        table.Clear();
        table.At("Method") = {PropertyValue("not the stored table")};
        return true;
    }

private:
    double m_Rate = 0.0;
};
// Registration is a side effect of initialising this constant, so it is done before the tests run.
// The BuildMethod text must match the name in case as well, as the refused "hybrid_fert" below
// shows.
const bool kParamRegistered = RegisterFertBuildMethod<TestParamFertBuildMethod>("TEST_PARAM_FERT");

// A method that, like a method with a standard schedule, reads the total of
// the fertility object named by its first extra-info element while it builds.
class TestReadsFertBuildMethod final : public FertBuildMethod {
public:
    // Ignores its own rows and drops the total. What counts is whether the lookup succeeds and
    // which message it leaves in err, both of which are passed on as the result of the build.
    bool BuildFromFR(const FertData&, std::string& err) override {
        double total = 0.0;
        return TotalFertRate(m_ExtraInfo.empty() ? "" : m_ExtraInfo[0].ToString(), total, err);
    }
    bool IsBuilt() const override { return true; }
    std::string NotBuiltMessage() const override { return ""; }
    // Zeros are enough, since the one test that uses this method expects its build to fail.
    bool DoGetFR(double, double& f, double& F, std::string&) const override {
        f = F = 0.0;
        return true;
    }
};
const bool kReadsRegistered = RegisterFertBuildMethod<TestReadsFertBuildMethod>("TEST_READS_FERT");

// Starts from a rates object to get a valid population, date and method. The rates table must then
// go, because CreateFertility prefers it to "Parameters". The test method does not read "Note"; it
// is there to show that the stored table comes back whole. The method text may carry extra info
// after a colon.
Object ParamObject(const std::string& name, const std::string& method, double rate) {
    Object obj = FertObject(name, {}, {}, method);
    obj.m_Subtables.Erase("FertilityRates");
    PropertyTable parameters;
    parameters.At("Rate") = {PropertyValue(rate)};
    parameters.At("Note") = {PropertyValue("kept as stored")};
    obj.SetSubtable("Parameters", parameters);
    return obj;
}

double Total(const Fertility& fert) {
    double f = 0.0, F = 0.0;
    std::string err;
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. If
    // GetFR fails without writing F, the caller sees 0 besides the reported failure.
    EXPECT_TRUE(fert.GetFR(kInf, f, F, err)) << err;
    return F;
}

TEST(ReadFertilityRates, DropsUnusedRowsAndKeepsTheirAgesAsEnds) {
    FertData data;
    std::string err;
    ASSERT_TRUE(AsfrFertility::ReadFertilityRates(FertObject("F", {15, 20, 25}, {0.1, 0.2, 0.3}, "HYBRID_FERT",
                                                             {1, 0, 1}),
                                                  data, err))
        << err;
    ASSERT_EQ(data.n, 2);
    EXPECT_EQ(data.x, (std::vector<double>{15, 25}));
    // The first row must end at 20, the age of the dropped row. Ending it at 25, the next kept
    // age, would stretch the rate 0.1 over ten years and count 1.0 births instead of 0.5. The last
    // row has no successor and stays open.
    EXPECT_EQ(data.xend, (std::vector<double>{20, kInf}));
    EXPECT_EQ(data.fr, (std::vector<double>{0.1, 0.3}));
    EXPECT_EQ(data.use, (std::vector<double>{1, 1}));
    // Without "Use" every row counts once; columns are found in any case.
    Object lower = FertObject("F", {15, 20}, {0.1, 0.2}, "HYBRID_FERT");
    PropertyTable renamed;
    // Find returns a pointer, so [0] yields the whole column and not its first cell. The columns
    // are copied out before the original table is erased below.
    renamed.At("age") = lower.m_Subtables.Find("FertilityRates")->Find("Age")[0];
    renamed.At("RATE") = lower.m_Subtables.Find("FertilityRates")->Find("Rate")[0];
    lower.m_Subtables.Erase("FertilityRates");
    lower.SetSubtable("fertilityrates", renamed);
    ASSERT_TRUE(AsfrFertility::ReadFertilityRates(lower, data, err)) << err;
    EXPECT_EQ(data.n, 2);
    EXPECT_EQ(data.use, (std::vector<double>{1, 1}));
    // An empty table reads as no rows.
    ASSERT_TRUE(AsfrFertility::ReadFertilityRates(FertObject("F", {}, {}, "HYBRID_FERT"), data, err)) << err;
    // The read succeeds and replaces the two rows of the previous one. Refusing an empty curve is
    // left to the build methods, each with its own message.
    EXPECT_EQ(data.n, 0);
    EXPECT_TRUE(data.x.empty());
}

TEST(ReadFertilityRates, RefusesMissingColumnsUnequalColumnsAndUnorderedAges) {
    Object noTable = FertObject("F1", {15}, {0.1}, "HYBRID_FERT");
    noTable.m_Subtables.Erase("FertilityRates");
    Object noAge = FertObject("F2", {15}, {0.1}, "HYBRID_FERT");
    noAge.m_Subtables.Find("FertilityRates")->Erase("Age");
    Object noRate = FertObject("F3", {15}, {0.1}, "HYBRID_FERT");
    noRate.m_Subtables.Find("FertilityRates")->Erase("Rate");
    // Takes the object by value, so each case alters its own copy. The row counts from 0 here but
    // from 1 in the messages: row 2 is reported as row 3.
    const auto withCell = [](Object obj, const char* column, std::size_t row, PropertyValue value) {
        obj.m_Subtables.At("FertilityRates").At(column).at(row) = std::move(value);
        return obj;
    };
    struct Case {
        Object obj;
        std::string message;
    };
    // Each object has its own name, which its message must repeat. F8 holds a NaN age, which
    // compares false with every number, so the order check has to refuse it explicitly or by
    // requiring a true "greater than". In F7 the kept ages 15 and 20 do ascend; it is the dropped
    // 25 between them that breaks the order.
    const Case cases[] = {
        {noTable, "No FertilityRates table in fert object F1"},
        {noAge, "No Age column in FertilityRates table in fertility F2"},
        {noRate, "No Rate column in FertilityRates table in fertility F3"},
        {FertObject("F4", {15, 20}, {0.1, 0.2}, "HYBRID_FERT", {1}),
         "Columns Age, Rate, and Use (if present) must have the same size in fertility F4"},
        {FertObject("F5", {15, 20}, {0.1}, "HYBRID_FERT"),
         "Columns Age, Rate, and Use (if present) must have the same size in fertility F5"},
        {FertObject("F6", {15, 20, 20}, {0.1, 0.2, 0.3}, "HYBRID_FERT"),
         "Ages must be strictly ascending in FertilityRates table in fertility F6"},
        // Rows left out by "Use" are checked too: they end their neighbours.
        {FertObject("F7", {15, 25, 20}, {0.1, 0.2, 0.3}, "HYBRID_FERT", {1, 0, 1}),
         "Ages must be strictly ascending in FertilityRates table in fertility F7"},
        {FertObject("F8", {15, std::nan(""), 20}, {0.1, 0.2, 0.3}, "HYBRID_FERT"),
         "Ages must be strictly ascending in FertilityRates table in fertility F8"},
        // A negative rate gave a negative total fertility rate as success.
        {FertObject("F9", {15, 20, 25}, {0.1, -0.2, 0.3}, "HYBRID_FERT"),
         "Err: Rate -0.2 at age 20 in row 2 of FertilityRates table in fertility F9 is negative."},
        // A text rate was read as 0.
        {withCell(FertObject("F10", {15, 20, 25}, {0.1, 0.2, 0.3}, "HYBRID_FERT"), "Rate", 2, PropertyValue("0,3")),
         "Err: Rate \"0,3\" at age 25 in row 3 of FertilityRates table in fertility F10 is not a number."},
        {withCell(FertObject("F11", {15, 20, 25}, {0.1, 0.2, 0.3}, "HYBRID_FERT"), "Age", 0, PropertyValue("15-19")),
         "Err: Age \"15-19\" in row 1 of FertilityRates table in fertility F11 is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FertData data;
        // No case has 99 rows, so a write to the count before the failure would show.
        data.n = 99;
        std::string err;
        EXPECT_FALSE(AsfrFertility::ReadFertilityRates(c.obj, data, err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(data.n, 99);  // untouched
    }
}

TEST(ParseFertPopulation, SplitsAtTheOneSlash) {
    std::string from, to, err;
    // The outputs are passed as from, to, while the text reads to, from; the two checks below
    // would catch a swap.
    ASSERT_TRUE(ParseFertPopulation("NLB/NL", from, to, err));
    EXPECT_EQ(to, "NLB");
    EXPECT_EQ(from, "NL");
    // The bad texts include one with no slash and one with two: anything but exactly two pieces is
    // refused.
    for (const char* bad : {"NL", "A/B/C", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseFertPopulation(bad, from, to, err));
        EXPECT_EQ(err, "Population string must be in format ToPop/FromPop");
    }
}

TEST(CreateFertility, ReadsTheBodyAndBuildsTheNamedMethod) {
    std::string err;
    const auto fert = CreateFertility(FertObject("F", {15, 20, 25, 30}, {0.1, 0.2, 0.05, 0.0}, "HYBRID_FERT"), err);
    ASSERT_TRUE(fert) << err;
    EXPECT_EQ(fert->GetToPop(), "NLB");
    EXPECT_EQ(fert->GetFromPop(), "NL");
    double date = 0.0;
    // The expected date comes from the same converter that SetObj uses, so the test does not
    // depend on how a date is represented as a number.
    ASSERT_TRUE(PropertyValueToDate(PropertyValue(kDate), date, err));
    EXPECT_EQ(fert->GetDate(), date);
    EXPECT_DOUBLE_EQ(Total(*fert), 1.75);  // 0.5 + 1.0 + 0.25 + 0
    EXPECT_EQ(fert->GetMinAge(), 15.0);
    // The last row starts at 30 and is open; the method closes it after one year, hence 31. Its
    // rate is 0, so it adds nothing to the total above.
    EXPECT_EQ(fert->GetMaxAge(), 31.0);
    PropertyTable table;
    ASSERT_TRUE(fert->GetParametersTable(table, err));
    // These are the build method's own keys: a curve made from rates passes the table request on
    // to its method.
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"X", "FR", "C", "SFR"}));
    std::vector<double> ages;
    std::vector<double> f, F;
    EXPECT_FALSE(fert->GetFRCurve(ages, f, F, err));
    EXPECT_EQ(err, "GetFRCurve not yet implemented");
    double rate = 0.0, cumulative = 0.0;
    EXPECT_FALSE(fert->GetFR(std::nan(""), rate, cumulative, err));
    // The message names object F, which shows that the check in Fertility::GetFR answered before
    // the method's own.
    EXPECT_EQ(err, "Err: Age is not a number in fertility F");
}

TEST(CreateFertility, ReportsTheFirstBadPropertyOrTable) {
    const Object good = FertObject("F", {15, 20}, {0.1, 0.2}, "HYBRID_FERT");
    // An empty value list leaves the property in place without a value, which must be reported in
    // the same way as a missing property.
    const auto with = [&good](const char* property, PropertyVector values) {
        Object obj = good;
        obj.SetProperty(property, values);
        return obj;
    };
    const auto without = [&good](const char* property) {
        Object obj = good;
        obj.m_Body.Erase(property);
        return obj;
    };
    struct Case {
        Object obj;
        std::string message;
    };
    // With neither "FertilityRates" nor "Parameters" there is nothing to choose the curve type by,
    // so creation fails.
    Object neither = good;
    neither.m_Subtables.Erase("FertilityRates");
    // The cases on single properties follow the order of the checks in SetObj. Each object but the
    // last has one fault; the last has both a repeated age and an unknown method, to show which of
    // the two is reported.
    const Case cases[] = {
        {without("Population"), "Err: No population property in fertility F"},
        {with("Population", {}), "Err: No population property in fertility F"},
        {with("Population", {PropertyValue("NL")}), "Population string must be in format ToPop/FromPop"},
        {without("Date"), "Err: No date property in fertility F"},
        {with("Date", {}), "Err: No date property in fertility F"},
        {with("Date", {PropertyValue("not a date")}), "Err: Problem converting property value to a date."},
        {without("BuildMethod"), "Err: No BuildMethod property in fertility object F"},
        {with("BuildMethod", {}), "Err: No BuildMethod property in fertility object F"},
        {with("BuildMethod", {PropertyValue("hybrid_fert")}), "Unknown BuildMethod hybrid_fert"},
        {with("BuildMethod", {PropertyValue("A:B:C")}), "Problem parsing BuildMethod"},
        {neither, "Unknown fertility type"},
        // Empty tables reach the methods, which give their own messages.
        {FertObject("F", {}, {}, "HYBRID_FERT"), "BuildFromFR: not fertility data."},
        {FertObject("F", {}, {}, "CONSTANT_FERT"), "Empty fertility curve"},
        {FertObject("F", {}, {}, "BEERS"), "Empty fertility curve"},
        {FertObject("F", {-3}, {0.1}, "CONSTANT_FERT"),
         "Err: Fertility row 1 must have finite ages with its end above its start."},
        // The reader comes before the build method.
        {FertObject("F", {15, 15}, {0.1, 0.1}, "nothing"),
         "Ages must be strictly ascending in FertilityRates table in fertility F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string err;
        EXPECT_EQ(CreateFertility(c.obj, err), nullptr);
        EXPECT_EQ(err, c.message);
    }
}

TEST(CreateFertility, RatesWinOverParameters) {
    Object both = FertObject("F", {15, 20}, {0.1, 0.2}, "CONSTANT_FERT");
    // As with the columns above, [0] dereferences the pointer and passes the whole table. It
    // points into a temporary object, which lives until the end of this statement.
    both.SetSubtable("Parameters", ParamObject("P", "TEST_PARAM_FERT", 0.1).m_Subtables.Find("Parameters")[0]);
    std::string err;
    const auto fert = CreateFertility(both, err);
    ASSERT_TRUE(fert) << err;
    // The cast tells the two curve types apart. The keys below confirm it: they belong to
    // CONSTANT_FERT's table, not to the stored one with "Rate" and "Note".
    EXPECT_NE(dynamic_cast<const AsfrFertility*>(fert.get()), nullptr);
    PropertyTable table;
    ASSERT_TRUE(fert->GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"X", "FR", "SFR"}));
}

TEST(ParamFertility, HandsTheParametersToTheMethodAndShowsThemAsStored) {
    std::string err;
    const auto fert = CreateFertility(ParamObject("P", "TEST_PARAM_FERT:3", 0.02), err);
    ASSERT_TRUE(fert) << err;
    EXPECT_NE(dynamic_cast<const ParamFertility*>(fert.get()), nullptr);
    EXPECT_NEAR(Total(*fert), 10 * 3 * 0.02, 1e-15);  // the extra info scales the rate
    EXPECT_EQ(fert->GetMinAge(), 20.0);
    PropertyTable table;
    ASSERT_TRUE(fert->GetParametersTable(table, err)) << err;
    // The stored table comes back, including the entry the method did not read, and without the
    // key "Method" that the method's own table has.
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"Rate", "Note"}));
    EXPECT_EQ(table.Find("Note")->front().ToString(), "kept as stored");

    // Neither this curve nor the one below has been through SetObj, so both must answer with a
    // message or a default instead of reaching for a method.
    ParamFertility unset;
    EXPECT_FALSE(unset.GetParametersTable(table, err));
    EXPECT_EQ(err, "Fertility object  does not have a parameters table");
    double f = 0.0, F = 0.0;
    EXPECT_FALSE(unset.GetFR(20.0, f, F, err));
    EXPECT_EQ(err, "Fertility curve has not been built");
    AsfrFertility unbuilt;
    EXPECT_FALSE(unbuilt.GetParametersTable(table, err));
    // The wording differs from GetFR's message by the final "yet"; the tests fix both texts.
    EXPECT_EQ(err, "Fertility curve has not been built yet");
    EXPECT_EQ(unbuilt.GetMinAge(), 12.0);
    EXPECT_EQ(unbuilt.GetMaxAge(), 55.0);
}

// The names are registered and the "Parameters" table is present, so each refusal comes from the
// method's SetParametersTable. Its text must reach the caller unchanged through Build, SetObj and
// CreateFertility.
TEST(ParamFertility, MethodsWithoutAParameterTableSayWhy) {
    struct Case {
        const char* method;
        const char* message;
    };
    const Case cases[] = {
        {"HYBRID_FERT", "SetParametersTable not implemented yet"},
        {"CONSTANT_FERT", "SetParametersTable not yet implemented"},
        {"BEERS", "SetParametersTable not implemented for this buildmethod."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        std::string err;
        EXPECT_EQ(CreateFertility(ParamObject("P", c.method, 0.1), err), nullptr);
        EXPECT_EQ(err, c.message);
    }
}

class FertilityPoolTest : public ::testing::Test {
protected:
    // The object pool outlives each test, so what a test stored has to be removed by hand. A test
    // stores just one of these names, and the first has already deleted its own, so Delete must
    // accept names that are absent.
    void TearDown() override {
        for (const char* name : {"PoolA", "PoolB", "PoolSelf"}) ObjectPool::Instance().Delete(name, "FERTILITY");
    }
};

TEST_F(FertilityPoolTest, BuildsOnRequestAndRebuildsAfterEveryStore) {
    const std::string handle = Store(FertObject("PoolA", {15, 20}, {0.1, 0.2}, "CONSTANT_FERT"));
    EXPECT_EQ(handle, "PoolA:0");
    std::string err;
    // The pool owns the curve. The test does not use this pointer again after the next Store,
    // because the rebuild may replace what it points to.
    const Fertility* first = GetFertility(handle, err);
    ASSERT_NE(first, nullptr) << err;
    // Equal addresses show that the same curve was handed out again and not built anew.
    EXPECT_EQ(GetFertility("PoolA", err), first);     // cached, found by the bare name
    EXPECT_EQ(GetFertility("PoolA:7", err), first);   // the counter does not matter
    // 5 x 0.1 + 1 x 0.2 = 0.7: the open last row counts for one year. After the second store its
    // rate is 0.3, which gives 0.8.
    EXPECT_NEAR(Total(*first), 0.7, 1e-15);
    EXPECT_TRUE(FertilityPool::Instance().Contains("PoolA:3"));

    EXPECT_EQ(Store(FertObject("PoolA", {15, 20}, {0.1, 0.3}, "CONSTANT_FERT")), "PoolA:1");
    // Nothing tells the fertility pool about the new object here; storing it under the same name
    // must be enough for the next request to rebuild.
    const Fertility* second = GetFertility("PoolA:1", err);
    ASSERT_NE(second, nullptr) << err;
    EXPECT_NEAR(Total(*second), 0.8, 1e-15);

    ObjectPool::Instance().Delete("PoolA", "FERTILITY");
    EXPECT_EQ(GetFertility("PoolA:1", err), nullptr);
    // The message repeats the handle as it was asked for, counter included.
    EXPECT_EQ(err, "Err: Fertility object PoolA:1 does not exist in the pool.");
    EXPECT_FALSE(FertilityPool::Instance().Contains("PoolA"));
}

TEST_F(FertilityPoolTest, RetriesAFailedBuildOnTheNextRequest) {
    Store(FertObject("PoolB", {15, 20}, {0.1, 0.2}, "hybrid_fert"));
    std::string err;
    EXPECT_EQ(GetFertility("PoolB", err), nullptr);
    EXPECT_EQ(err, "Unknown BuildMethod hybrid_fert");
    // The pool lists the stored object whether or not a curve could be built from it, so a failed
    // build does not remove the name.
    EXPECT_TRUE(FertilityPool::Instance().Contains("PoolB"));
    EXPECT_EQ(GetFertility("PoolB", err), nullptr);
    EXPECT_EQ(err, "Unknown BuildMethod hybrid_fert");
    Store(FertObject("PoolB", {15, 20}, {0.1, 0.2}, "HYBRID_FERT"));
    ASSERT_NE(GetFertility("PoolB", err), nullptr) << err;
    // Asking the pool directly for an unknown name gives a different text from GetFertility, whose
    // message is checked in the test above.
    EXPECT_EQ(FertilityPool::Instance().Get("Nobody", err), nullptr);
    EXPECT_EQ(err, "Err: Nobody does not exist in the fertility pool");
}

TEST_F(FertilityPoolTest, AnObjectThatReadsItselfWhileBuildingFails) {
    // The request starts a build, the method asks for the total of PoolSelf, and that leads back
    // to the pool while the same curve is still being built. The pool has to refuse the inner
    // request, or the two would call each other without end; its message must come out of the
    // outer request.
    Store(FertObject("PoolSelf", {15, 20}, {0.1, 0.2}, "TEST_READS_FERT:\"PoolSelf\""));
    std::string err;
    EXPECT_EQ(GetFertility("PoolSelf", err), nullptr);
    EXPECT_EQ(err, PoolReentryMessage("PoolSelf", "FERTILITY"));
}

}  // namespace
