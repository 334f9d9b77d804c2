/*
 * Checks how migration objects are read, built and served. The first tests call the population
 * parser and the static readers on objects held in memory, and the later ones store an object and
 * go through GetMigration or MigrationProb, so that reading, building and pooling run together.
 * Refusals are compared with the whole message, so a change of wording in a reader has to be made
 * here as well. The stored objects share one process-wide store and pool, so each test uses names
 * of its own.
 */
#include "migration/migration_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "calendar/calendar.h"
#include "migration/migration_pool.h"
#include "migration/migration_queries.h"
#include "migration/migration_testing.h"
#include "store/store_testing.h"

namespace {

using namespace migration_testing;

// The piece before the slash is the destination and the piece after it the object's own
// population. A built curve hands the same pair on through GetToPops and GetPopulation, so
// swapping them would turn the direction of the flow round.
TEST(ParseMigrationPopulation, ToPopSlashFromPop) {
    Object obj = AgeObject("Pops", {0}, {0.1});
    std::string population, err;
    std::vector<std::string> toPops;
    ASSERT_TRUE(ParseMigrationPopulation(obj, population, toPops, err)) << err;
    EXPECT_EQ(population, "NL");
    EXPECT_EQ(toPops, std::vector<std::string>{"NLD"});
    for (const char* text : {"NL", "A/B/C"}) {
        SCOPED_TRACE(text);
        obj.SetProperty("Population", {PropertyValue(text)});
        EXPECT_FALSE(ParseMigrationPopulation(obj, population, toPops, err));
        EXPECT_EQ(err, std::string("Problem parsing Population property: ") + text);
    }
    obj.m_Body.Erase("Population");
    EXPECT_FALSE(ParseMigrationPopulation(obj, population, toPops, err));
    EXPECT_EQ(err, "Err: No population property in migration Pops");
}

// The rows the reader keeps: start, end and probability.
struct Kept {
    std::vector<double> x, xend, prob;
};
// Reads obj and returns the rows for comparison. EXPECT is used because ASSERT returns without a
// value and cannot stand in a function with a result, so after a refused read the caller still
// goes on.
Kept Read(const Object& obj, std::optional<double>& openLifeExp) {
    MigrationProbData data;
    std::string err;
    EXPECT_TRUE(AsmpMigration::ReadMigrationProbabilities(obj, data, openLifeExp, err)) << err;
    EXPECT_EQ(data.n, data.x.size());
    return {data.x, data.xend, data.value};
}

TEST(AsmpMigrationReader, AgeFormWithAndWithoutAnOpenRow) {
    std::optional<double> open;
    // The last probability is exactly 1: the open row, dropped without OpenLifeExp.
    Object obj = AgeObject("AgeForm", {0, 1, 2}, {0.1, 0.2, 1.0});
    // Rows 0 and 1 end at the age of the next row, and the row at age 2 goes, which leaves [0, 1)
    // and [1, 2).
    Kept kept = Read(obj, open);
    EXPECT_EQ(kept.xend, (std::vector<double>{1, 2}));
    EXPECT_FALSE(open.has_value());
    // With OpenLifeExp 0 or more it stays as the open row.
    obj.SetProperty("OpenLifeExp", {PropertyValue(0.0)});
    kept = Read(obj, open);
    EXPECT_EQ(kept.xend, (std::vector<double>{1, 2, kInf}));
    EXPECT_EQ(kept.prob.back(), 1.0);
    ASSERT_TRUE(open.has_value());
    // The bound is inclusive: an OpenLifeExp of 0 is a value and differs from none, so the
    // optional must be set.
    EXPECT_EQ(*open, 0.0);
    // A negative one drops it again.
    obj.SetProperty("OpenLifeExp", {PropertyValue(-1.0)});
    // The read still succeeds, so in this form a negative value counts as no OpenLifeExp instead
    // of being refused.
    kept = Read(obj, open);
    EXPECT_EQ(kept.xend, (std::vector<double>{1, 2}));
    // A last probability below 1 ends with a one-year row; OpenLifeExp adds
    // an open row with probability 1 after it.
    obj = AgeObject("AgeForm", {0, 1, 2}, {0.1, 0.2, 0.3});
    kept = Read(obj, open);
    // Age 2 has no next row to end it, so it gets a width of one year and ends at 3.
    EXPECT_EQ(kept.xend, (std::vector<double>{1, 2, 3}));
    obj.SetProperty("OpenLifeExp", {PropertyValue(7.5)});
    kept = Read(obj, open);
    EXPECT_EQ(kept.x, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(kept.xend, (std::vector<double>{1, 2, 3, kInf}));
    EXPECT_EQ(kept.prob.back(), 1.0);
    EXPECT_EQ(*open, 7.5);
}

TEST(AsmpMigrationReader, RowsWithoutUseAreLeftOut) {
    std::optional<double> open;
    Object obj = AgeObject("UseForm", {0, 5, 10, 15}, {0.1, 0.2, 0.3, 0.4});
    // Both 0 and -1 switch a row off, since a row is kept for Use above 0 only.
    obj.m_Subtables.At("MigrationProbabilities").At("Use") = Numbers({1, 0, -1, 1});
    Kept kept = Read(obj, open);
    // Each row still ends where the next row of the table begins.
    EXPECT_EQ(kept.x, (std::vector<double>{0, 15}));
    // The row at 0 ends at 5, the age of the unused row after it, and not at 15, the next kept
    // age. Its probability therefore stays tied to five years, and the ages from 5 to 15 remain
    // uncovered. The last row runs from 15 to 16.
    EXPECT_EQ(kept.xend, (std::vector<double>{5, 16}));
    obj = MigrationObject("UseForm", "HYBRID_INTENSITY", "MigrationProbabilities",
                          {{"StartAge", {0, 10, 20}}, {"EndAge", {5, 15, 25}}, {"Probability", {0.1, 0.2, 0.3}},
                           {"Use", {1, 0, 1}}});
    kept = Read(obj, open);
    EXPECT_EQ(kept.x, (std::vector<double>{0, 20}));
    EXPECT_EQ(kept.xend, (std::vector<double>{5, 25}));
}

TEST(AgmpMigrationReader, WidthsComeFromEveryRow) {
    Object obj = MigrationObject("Groups", "HYBRID_INTENSITY", "GroupedProbabilities",
                                 {{"StartAge", {0, 5, 10, 15}},
                                  {"EndAge", {5, 10, 15, 20}},
                                  {"Probability", {0.1, 0.2, 0.3, 0.4}},
                                  {"Use", {1, 1, 0, 1}}});
    obj.SetProperty("PCurveHandle", {PropertyValue("Pop:3")});
    GroupedProbData data;
    std::string err;
    ASSERT_TRUE(AgmpMigration::ReadGroupedProbabilities(obj, data, err)) << err;
    EXPECT_EQ(data.x, (std::vector<double>{0, 5, 15}));
    // The group at 5 has width 10 - 5 = 5 although the group at 10 is not used. Taken from the
    // kept rows it would be 15 - 5 = 10, which would spread the probability over the wrong ages.
    // The last group is open although its EndAge is 20.
    EXPECT_EQ(data.width, (std::vector<double>{5, 5, kInf}));
    EXPECT_EQ(data.pcurve, "Pop:3");
    // The table was accepted a moment ago, so the GroupInterval column alone causes the refusal,
    // even with values that match the groups.
    obj.m_Subtables.At("GroupedProbabilities").At("GroupInterval") = Numbers({5, 5, 5, 5});
    EXPECT_FALSE(AgmpMigration::ReadGroupedProbabilities(obj, data, err));
    EXPECT_EQ(err, "GetGenProbs not yet implemented");
}

struct ReaderCase {
    const char* name;
    Object obj;
    const char* message;
};

// Takes obj by value, so one base object can serve many cases and stays unchanged. It looks for
// either data table and changes the one that is there. Rows count from 0 here but from 1 in the
// messages, so row 1 is reported as row 2.
Object WithProbability(Object obj, std::size_t row, const PropertyValue& value) {
    for (const char* table : {"MigrationProbabilities", "GroupedProbabilities"}) {
        if (obj.HasSubtable(table)) obj.m_Subtables.At(table).At("Probability")[row] = value;
    }
    return obj;
}

// obj with cell row of column replaced in its one data table.
Object With(Object obj, const std::function<void(Object&)>& change) {
    change(obj);
    return obj;
}

// The column must be filled before one of its cells can be replaced, because at(row) throws for a
// row that is not there. The text Use case therefore adds the column through With first.
Object WithCell(Object obj, const char* column, std::size_t row, const PropertyValue& value) {
    for (const char* table : {"MigrationProbabilities", "GroupedProbabilities"}) {
        if (obj.HasSubtable(table)) obj.m_Subtables.At(table).At(column).at(row) = value;
    }
    return obj;
}

Object WithOpenLifeExp(Object obj, double value) {
    obj.SetProperty("OpenLifeExp", {PropertyValue(value)});
    return obj;
}

TEST(MigrationReaders, RefuseBadTables) {
    // The same ages and probabilities are accepted in the test of the Age form, so a case made
    // from this object fails through its one change.
    const Object age = AgeObject("Bad", {0, 1, 2}, {0.1, 0.2, 0.3});
    // Refused as it stands, because its open row has no OpenLifeExp. The text StartAge case starts
    // from it too and expects the unreadable cell to be reported first.
    const Object interval = MigrationObject("Bad", "HYBRID_INTENSITY", "MigrationProbabilities",
                                            {{"StartAge", {0, 5}}, {"EndAge", {5, kInf}}, {"Probability", {0.1, 1}}});
    const Object grouped = MigrationObject("Bad", "HYBRID_INTENSITY", "GroupedProbabilities",
                                           {{"StartAge", {0, 5}}, {"EndAge", {5, 10}}, {"Probability", {0.1, 0.2}}});
    // A table with rows can still have nothing to build from: every Use is 0, and the expected
    // message is the same as for an empty table.
    Object noUse = age;
    noUse.m_Subtables.At("MigrationProbabilities").At("Use") = Numbers({0, 0, 0});
    Object groupedNoUse = grouped;
    groupedNoUse.m_Subtables.At("GroupedProbabilities").At("Use") = Numbers({0, 0});
    Object descending = AgeObject("Bad", {0, 2, 1}, {0.1, 0.2, 0.3});
    const ReaderCase cases[] = {
        {"probability NaN", WithProbability(age, 1, PropertyValue(std::nan(""))),
         "Err: Probability nan in row 2 of MigrationProbabilities table in migration object Bad must be a number, at "
         "least 0 and below 1."},
        {"probability text", WithProbability(age, 0, PropertyValue("x")),
         "Err: Probability \"x\" in row 1 of MigrationProbabilities table in migration object Bad must be a number, "
         "at least 0 and below 1."},
        {"probability negative", WithProbability(age, 2, PropertyValue(-0.1)),
         "Err: Probability -0.1 in row 3 of MigrationProbabilities table in migration object Bad must be a number, "
         "at least 0 and below 1."},
        {"probability 1 on a finite row", WithProbability(age, 0, PropertyValue(1.0)),
         "Err: Probability 1 in row 1 of MigrationProbabilities table in migration object Bad must be a number, at "
         "least 0 and below 1."},
        {"grouped probability 1", WithProbability(grouped, 1, PropertyValue(1.0)),
         "Err: Probability 1 in row 2 of GroupedProbabilities table in migration object Bad must be a number, at "
         "least 0 and below 1."},
        {"grouped probability negative", WithProbability(grouped, 0, PropertyValue(-0.5)),
         "Err: Probability -0.5 in row 1 of GroupedProbabilities table in migration object Bad must be a number, at "
         "least 0 and below 1."},
        {"empty Age table", AgeObject("Bad", {}, {}),
         "Err: MigrationProbabilities table in migration object Bad has no row with Use > 0 and a finite age "
         "interval."},
        {"no kept rows", noUse,
         "Err: MigrationProbabilities table in migration object Bad has no row with Use > 0 and a finite age "
         "interval."},
        {"only an open row", WithOpenLifeExp(AgeObject("Bad", {80}, {1.0}), 5.0),
         "Err: MigrationProbabilities table in migration object Bad has no row with Use > 0 before the open age "
         "interval."},
        {"open row without OpenLifeExp", interval,
         "Err: The last row of MigrationProbabilities table in migration object Bad ends at +infinity, which needs an "
         "OpenLifeExp property of 0 or more."},
        {"grouped without kept rows", groupedNoUse,
         "Err: GroupedProbabilities table in migration object Bad has no row with Use > 0."},
        {"descending ages", descending,
         "Err: Age 1 in row 3 of MigrationProbabilities table in migration object Bad: ages must be finite, 0 or more "
         "and strictly ascending."},
        {"interval ends before it starts",
         MigrationObject("Bad", "HYBRID_INTENSITY", "MigrationProbabilities",
                         {{"StartAge", {0, 5}}, {"EndAge", {5, 4}}, {"Probability", {0.1, 0.1}}}),
         "Err: Row 2 of MigrationProbabilities table in migration object Bad from age 5 to age 4: StartAge must be "
         "finite and 0 or more, EndAge above it and above the EndAge of the row before, and only the last row may "
         "end at +infinity."},
        {"grouped starts descend",
         MigrationObject("Bad", "HYBRID_INTENSITY", "GroupedProbabilities",
                         {{"StartAge", {5, 0}}, {"EndAge", {10, 5}}, {"Probability", {0.1, 0.2}}}),
         "Err: StartAge 0 in row 2 of GroupedProbabilities table in migration object Bad: start ages must be finite, "
         "0 or more and strictly ascending."},
        {"grouped period not positive",
         MigrationObject("Bad", "HYBRID_INTENSITY", "GroupedProbabilities",
                         {{"StartAge", {0, 5}}, {"EndAge", {5, 5}}, {"Probability", {0.1, 0.2}}}),
         "Err: EndAge 5 in row 2 of GroupedProbabilities table in migration object Bad must be finite and above the "
         "StartAge 5."},
        // Texts where numbers belong: read as 0, an age was refused with a misleading message.
        {"text age", WithCell(age, "Age", 1, PropertyValue("1,5")),
         "Err: Age \"1,5\" in row 2 of MigrationProbabilities table in migration object Bad is not a number."},
        {"text start age", WithCell(interval, "StartAge", 1, PropertyValue("five")),
         "Err: StartAge \"five\" in row 2 of MigrationProbabilities table in migration object Bad is not a number."},
        {"text end age", WithCell(grouped, "EndAge", 0, PropertyValue("5+")),
         "Err: EndAge \"5+\" at age 0 in row 1 of GroupedProbabilities table in migration object Bad is not a "
         "number."},
        {"text Use", WithCell(With(age, [](Object& o) { o.m_Subtables.At("MigrationProbabilities").At("Use") = Numbers({1, 1, 1}); }),
                              "Use", 0, PropertyValue("all")),
         "Err: Use \"all\" in row 1 of MigrationProbabilities table in migration object Bad is not a number."},
        {"text OpenLifeExp", With(interval, [](Object& o) { o.SetProperty("OpenLifeExp", {PropertyValue("ten")}); }),
         "Err: OpenLifeExp \"ten\" of migration object Bad is not a number."},
        {"no table", MigrationObject("Bad", "HYBRID_INTENSITY", "Other", {}),
         "No MigrationProbabilities table in migration object Bad"},
        {"no form", MigrationObject("Bad", "HYBRID_INTENSITY", "MigrationProbabilities", {{"StartAge", {0}}}),
         "No Age or StartAge-EndAge columns in MigrationProbabilities table in migration object Bad"},
        {"sizes", MigrationObject("Bad", "HYBRID_INTENSITY", "MigrationProbabilities",
                                  {{"Age", {0, 1}}, {"Probability", {0.1}}}),
         "Columns Age, Probability, and Use (if present) must have the same size in migration Bad"},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        // The table present decides the reader. An object with neither table goes to the
        // AsmpMigration reader, whose message about the missing table is the one expected.
        if (c.obj.HasSubtable("GroupedProbabilities")) {
            GroupedProbData data;
            EXPECT_FALSE(AgmpMigration::ReadGroupedProbabilities(c.obj, data, err));
        } else {
            MigrationProbData data;
            std::optional<double> open;
            EXPECT_FALSE(AsmpMigration::ReadMigrationProbabilities(c.obj, data, open, err));
        }
        EXPECT_EQ(err, c.message);
    }
}

// Builds obj through the pool and returns the message of the failure.
// The store is as it was after the refused build.
std::string BuildFailure(const Object& obj) {
    Store(obj);
    // Taken after obj is stored, so obj itself belongs to the state that must stay: a failed build
    // leaves its object in the store.
    const std::vector<store_testing::StoredEntry> before = store_testing::StoreSnapshot();
    std::string err;
    // This first request is what builds the curve, so the messages of SetObj and of the readers
    // below it come out here.
    EXPECT_EQ(GetMigration(obj.m_Name, err), nullptr);
    EXPECT_EQ(store_testing::StoreSnapshot(), before);
    return err;
}

TEST(MigrationCurve, SetObjFailures) {
    Object noDate = AgeObject("NoDate", {0}, {0.1});
    noDate.m_Body.Erase("Date");
    Object noMethod = AgeObject("NoMethod", {0}, {0.1});
    noMethod.m_Body.Erase("BuildMethod");
    Object params = AgeObject("Params", {0}, {0.1});
    params.m_Subtables.At("Parameters").At("A1") = Numbers({0.02});
    Object ratios = AgeObject("Ratios", {0, 1}, {0.1, 0.1});
    // The population stands alone here, because the ratio columns BE and DE name the destinations.
    // Their values 0.4 and 0.6 add up to 1.
    ratios.SetProperty("Population", {PropertyValue("NL")});
    ratios.m_Subtables.At("MigrationRatios").At("Age") = Numbers({0});
    ratios.m_Subtables.At("MigrationRatios").At("BE") = Numbers({0.4});
    ratios.m_Subtables.At("MigrationRatios").At("DE") = Numbers({0.6});
    Object pspline = ratios;
    pspline.m_Name = "RatiosPSpline";
    // The method name ends at the colon: the expected message gives PSPLINE without the options.
    pspline.SetProperty("MultiTransBuildMethod", {PropertyValue("PSPLINE:\"PENALTY=2\"")});
    const struct {
        Object obj;
        const char* message;
    } cases[] = {
        {noDate, "Err: No date property in migration NoDate"},
        {noMethod, "Err: No BuildMethod property in migration object NoMethod"},
        {AgeObject("Lower", {0}, {0.1}, "hybrid_intensity"), "AsmpMigration::SetObj - Unknown BuildMethod hybrid_intensity"},
        {MigrationObject("GLower", "rogers_castro", "GroupedProbabilities",
                         {{"StartAge", {0}}, {"EndAge", {5}}, {"Probability", {0.1}}}),
         "AgmpMigration::SetObj - Unknown BuildMethod rogers_castro"},
        // A "Parameters" subtable makes a ParamMigration, whose HYBRID_INTENSITY
        // reads its own table from it.
        {params, "No X property in parameter table"},
        {MigrationObject("None", "HYBRID_INTENSITY", "Other", {}), "Unknown migration type"},
        {ratios, "Unknown MultiTransBuildMethod: CONSTANT_RATIO"},
        {pspline, "Unknown MultiTransBuildMethod: PSPLINE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.obj.m_Name);
        EXPECT_EQ(BuildFailure(c.obj), c.message);
    }
}

TEST(MigrationCurve, ChoosesItsClassByTheFirstDataSubtable) {
    // Both probability tables: the single-interval one decides.
    Object both = AgeObject("Both", {0, 1}, {0.1, 0.2}, "CONSTANT_INTENSITY");
    // This table has nothing but a StartAge column, and the curve builds all the same, since the
    // grouped reader is not reached once MigrationProbabilities has been found.
    both.m_Subtables.At("GroupedProbabilities").At("StartAge") = Numbers({0});
    Store(both);
    std::string err;
    const Migration* curve = GetMigration("Both", err);
    ASSERT_NE(curve, nullptr) << err;
    EXPECT_NE(dynamic_cast<const AsmpMigration*>(curve), nullptr);
    EXPECT_EQ(curve->GetPopulation(), "NL");
    EXPECT_EQ(curve->GetToPops(), std::vector<std::string>{"NLD"});
    double date = 0.0;
    ASSERT_TRUE(PropertyValueToDate(PropertyValue(20200101), date, err));
    EXPECT_EQ(curve->GetDate(), date);
    // The curve is reported at the ends of the intervals; age 0, where S is 1, is not among them.
    EXPECT_EQ(curve->GetAges(), (std::vector<double>{1, 2}));
    std::vector<double> ages, s, ssf;
    ASSERT_TRUE(curve->GetSFCurve(ages, s, ssf, err)) << err;
    // Index 1 is age 2, behind both intervals: (1 - 0.1) * (1 - 0.2) = 0.72.
    EXPECT_NEAR(s[1], 0.9 * 0.8, 1e-15);
    double out = 0.0;
    // NLD is the curve's own destination, yet the shares by destination need multi-transition
    // data, so both queries fail instead of returning S itself.
    EXPECT_FALSE(curve->GetDestSF("NLD", 1.0, out, err));
    EXPECT_EQ(err, "Migration object has no multi-transition data");
    EXPECT_FALSE(curve->GetDestSDSF("NLD", 1.0, out, err));
    EXPECT_EQ(err, "Migration object has no multi-transition data");
    double ssf0 = 0.0;
    EXPECT_FALSE(curve->GetSF(std::nan(""), out, ssf0, err));
    EXPECT_EQ(err, "Err: Age is not a number in migration Both");
}

TEST(MigrationPool, FindsBuildsAndDropsCurves) {
    std::string err;
    EXPECT_EQ(GetMigration("NotStored:4", err), nullptr);
    EXPECT_EQ(err, "Err: Migration object NotStored:4 does not exist in the pool.");
    // Stored after the pool exists: the store's notice makes the name known.
    const std::string handle = Store(AgeObject("Replaced", {0, 1}, {0.1, 0.2}, "CONSTANT_INTENSITY"));
    double p = 0.0;
    ASSERT_TRUE(MigrationProb(handle, 0.0, 1.0, p, err)) << err;
    // From age 0 the probability is 1 - 0.9 / 1 = 0.1. This query also makes the pool build and
    // keep the curve that the next step has to drop.
    EXPECT_NEAR(p, 0.1, 1e-15);
    // Replacing the object drops the curve; the next query rebuilds it.
    Store(AgeObject("Replaced", {0, 1}, {0.3, 0.2}, "CONSTANT_INTENSITY"));
    ASSERT_TRUE(MigrationProb("Replaced", 0.0, 1.0, p, err)) << err;
    // The new first row gives 1 - 0.7 / 1 = 0.3; a result of 0.1 would mean that the old curve was
    // still being served.
    EXPECT_NEAR(p, 0.3, 1e-15);
    ObjectPool::Instance().Delete("Replaced", "MIGRATION");
    // The built curve must go with its object, so the name is now unknown and the query fails in
    // the lookup, before any survival fraction is read.
    EXPECT_FALSE(MigrationProb("Replaced", 0.0, 1.0, p, err));
    EXPECT_EQ(err, "Err: Migration object Replaced does not exist in the pool.");
}

}  // namespace
