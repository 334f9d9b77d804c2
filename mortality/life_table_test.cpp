/*
 * Checks how life tables are read, converted and built into curves, and how faulty input is
 * refused. Objects made in memory go through ReadLifeTable, the SFFrom conversions,
 * LifeTableFromDuration and the curve classes, and the results are compared with hand-worked
 * numbers or with a known table whose measures agree with each other. Refusal tests compare error
 * messages, most of them in full, so a change of wording in the code needs the same change here.
 * One test stores objects in the shared pool and deletes them again at its end.
 */
#include "mortality/life_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "mortality/constant_force.h"
#include "mortality/mortality_pool.h"
#include "mortality/table_curves.h"
#include "mortality/life_table_testing.h"

namespace {

using namespace mortality_testing;

// A table with one frequency and one duration column must report exactly those as its measures, M
// and E.
TEST(LifeTable, ReadsColumnsAndChoosesMeasures) {
    const Object obj = MortalityObject("LT1", "CONSTANT_FORCE", "LifeTable",
                                       {{"Age", {0, 1, 5}}, {"DeathRate", {0.02, 0.01, 0.1}}, {"LifeExp", {60, 61, 10}}});
    LifeTable t;
    std::string err;
    ASSERT_TRUE(ReadLifeTable(obj, t, err)) << err;
    EXPECT_EQ(t.n, 3u);
    EXPECT_EQ(t.xend, (std::vector<double>{1, 5, kInf}));  // no DeathProb column: open last row
    EXPECT_EQ(t.FrequencyMeasure(), "M");
    EXPECT_EQ(t.DurationMeasure(), "E");
    double e = 0.0;
    ASSERT_TRUE(t.GetOpenLifeExp(e, err));
    // The open life expectancy is the LifeExp entry of the last row, which is open here.
    EXPECT_EQ(e, 10.0);
    MortData data;
    // Asking for a column that the table lacks has to fail with a message and not hand back empty
    // data.
    EXPECT_FALSE(t.GetDeathProbs(data, e, err));
    EXPECT_EQ(err, "LifeTable has no death prob data");
}

// A last probability below 1 leaves survivors, so the last row cannot be the open one. It is
// closed one year after its age, at 5 + 1 = 6.
TEST(LifeTable, ClosedLastProbabilityEndsOneYearLater) {
    const Object obj = MortalityObject("LT2", "CONSTANT_FORCE", "LifeTable",
                                       {{"Age", {0, 1, 5}}, {"DeathProb", {0.02, 0.01, 0.3}}, {"LifeExp", {60, 61, 10}}});
    LifeTable t;
    std::string err;
    ASSERT_TRUE(ReadLifeTable(obj, t, err)) << err;
    EXPECT_EQ(t.xend.back(), 6.0);
    double e = 0.0, years = 0.0;
    ASSERT_TRUE(t.GetOpenLifeExp(e, err));
    ASSERT_TRUE(t.GetOpenYearsLived(years, err));
    // With no open row, both getters succeed and report -1, even though the LifeExp column has 10
    // at age 5.
    EXPECT_EQ(e, -1.0);
    EXPECT_EQ(years, -1.0);
}

// Both frequency columns are present, so the order of letters in LTFrequency decides: in "qm" the
// Q comes first. The reader also turns the codes into capitals.
TEST(LifeTable, FrequencyAndDurationCodes) {
    Object obj = MortalityObject("LT3", "CONSTANT_FORCE", "LifeTable",
                                 {{"Age", {0, 1}}, {"DeathRate", {0.02, 0.1}}, {"DeathProb", {0.02, 1}}});
    obj.SetProperty("LTFrequency", {PropertyValue("qm")});
    LifeTable t;
    std::string err;
    ASSERT_TRUE(ReadLifeTable(obj, t, err)) << err;
    EXPECT_EQ(t.frequency, "QM");
    EXPECT_EQ(t.FrequencyMeasure(), "Q");
    // HasDurationData has to be asked before DurationMeasure is trusted to be a single letter, as
    // the next check shows.
    EXPECT_FALSE(t.HasDurationData());
    EXPECT_EQ(t.DurationMeasure(), "ALTE");  // no column: the whole string
    // An unknown letter is refused even though the M before it has a column. The message names
    // only the bad letter.
    obj.SetProperty("LTFrequency", {PropertyValue("MX")});
    EXPECT_FALSE(ReadLifeTable(obj, t, err));
    EXPECT_EQ(err, "Unknown frequency measure: X");
    obj.SetProperty("LTFrequency", {PropertyValue("M")});
    // LTFrequency is made valid again first, so the refusal can come only from the Z in the
    // duration codes.
    obj.SetProperty("LTDuration", {PropertyValue("az")});
    EXPECT_FALSE(ReadLifeTable(obj, t, err));
    EXPECT_EQ(err, "Unknown duration measure: Z");
}

// Deaths are subtracted from 1 one interval after the other: 1 - 0.1 = 0.9, then 0.9 - 0.2 = 0.7.
// The last row takes all who are left.
TEST(LifeTable, DeathsGiveNodesAndAGapIsRefused) {
    Object obj = MortalityObject("LT4", "CONSTANT_FORCE", "LifeTable", {{"Age", {0, 1, 5}}, {"Deaths", {0.1, 0.2, 0.7}}});
    obj.SetProperty("OpenLifeExp", {PropertyValue(10.0)});
    LifeTable t;
    std::string err;
    ASSERT_TRUE(ReadLifeTable(obj, t, err)) << err;
    std::vector<double> xend, sf;
    double openYears = 0.0;
    ASSERT_TRUE(t.GetDeathsAsSF(xend, sf, openYears, err)) << err;
    EXPECT_EQ(xend, (std::vector<double>{1, 5, kInf}));
    ASSERT_EQ(sf.size(), 3u);
    EXPECT_NEAR(sf[0], 0.9, 1e-15);
    EXPECT_NEAR(sf[1], 0.7, 1e-15);
    // Compared exactly, unlike the two above: the open end must be a true 0 and not a rounding
    // remainder.
    EXPECT_EQ(sf[2], 0.0);
    EXPECT_NEAR(openYears, 7.0, 1e-14);  // 0.7 x 10

    // Switching off the middle row leaves [0, 1) and [5, infinity). Reading still succeeds; the
    // gap is refused only when the deaths have to be chained.
    obj.m_Subtables.At("LifeTable").At("Use") = Numbers({1, 0, 1});
    ASSERT_TRUE(ReadLifeTable(obj, t, err)) << err;
    EXPECT_FALSE(t.GetDeathsAsSF(xend, sf, openYears, err));
    EXPECT_EQ(err, "Deaths age intervals are not contiguous");
}

// Each case holds one fault and the complete message expected for it. Row numbers in these
// messages count from 1, so index 1 is reported as row 2.
TEST(LifeTable, ReaderRefusals) {
    struct Case { const char* name; Object obj; const char* message; };
    Object noAge = MortalityObject("R1", "CONSTANT_FORCE", "LifeTable", {{"DeathRate", {0.1}}});
    Object ragged = MortalityObject("R2", "CONSTANT_FORCE", "LifeTable", {{"Age", {0, 1}}, {"DeathRate", {0.1}}});
    Object empty = MortalityObject("R3", "CONSTANT_FORCE", "LifeTable", {{"Age", {}}, {"DeathRate", {}}});
    // This object has a subtable, but under another name, so the lookup itself has to fail.
    Object none = MortalityObject("R4", "CONSTANT_FORCE", "DeathRates", {{"Age", {0}}});
    Object unsorted = MortalityObject("R5", "CONSTANT_FORCE", "LifeTable", {{"Age", {0, 5, 1}}, {"DeathRate", {0.1, 0.1, 0.1}}});
    const Object good = MortalityObject("R6", "CONSTANT_FORCE", "LifeTable",
                                        {{"Age", {0, 1, 5}}, {"DeathProb", {0.01, 0.004, 1}}, {"Deaths", {1, 0.4, 98.6}}});
    // Changes a single cell in a copy of good, so the other cells cannot cause the refusal and the
    // cases do not affect each other.
    const auto withCell = [&good](const char* column, std::size_t row, PropertyValue value) {
        Object o = good;
        o.m_Subtables.At("LifeTable").At(column).at(row) = std::move(value);
        return o;
    };
    Object textOpen = good;
    textOpen.SetProperty("OpenLifeExp", {PropertyValue("n/a")});
    const Case cases[] = {
        {"no age", noAge, "No Age column in LifeTable table in mortality R1"},
        {"ragged", ragged, "Columns must have the same size the same size in mortality R2"},
        {"no rows", empty, "Err: LifeTable table in mortality R3 has no rows."},
        {"no subtable", none, "No LifeTable subtable in mort object R4"},
        {"unsorted", unsorted, "Err: Ages in LifeTable table of mortality R5 must ascend strictly."},
        {"negative probability", withCell("DeathProb", 1, PropertyValue(-0.004)),
         "Err: DeathProb -0.004 at age 1 in row 2 of LifeTable table of mortality R6 is negative."},
        {"negative deaths", withCell("Deaths", 0, PropertyValue(-1.0)),
         "Err: Deaths -1 at age 0 in row 1 of LifeTable table of mortality R6 is negative."},
        {"decimal comma", withCell("DeathProb", 0, PropertyValue("0,01")),
         "Err: DeathProb \"0,01\" at age 0 in row 1 of LifeTable table of mortality R6 is not a number."},
        {"text age", withCell("Age", 2, PropertyValue("5+")),
         "Err: Age \"5+\" in row 3 of LifeTable table of mortality R6 is not a number."},
        {"text OpenLifeExp", textOpen, "Err: OpenLifeExp \"n/a\" of mortality R6 is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table and message for each case, so nothing carries over from the one before.
        LifeTable t;
        std::string err;
        EXPECT_FALSE(ReadLifeTable(c.obj, t, err));
        EXPECT_EQ(err, c.message);
    }
}

// Every frequency code builds the same constant-force curve from the
// consistent table: l at every node and e(0) of the table.
TEST(LifeTable, EveryFrequencyCodeBuildsTheKnownCurve) {
    const KnownTable t = MakeKnownTable();
    // The object holds every measure; LTFrequency limits the build to the one column under test.
    for (const char* code : {"M", "Q", "L", "D"}) {
        SCOPED_TRACE(code);
        Object obj = KnownTableObject("LTF", "CONSTANT_FORCE", t);
        obj.SetProperty("LTFrequency", {PropertyValue(code)});
        LifeTableMortality curve;
        std::string err;
        ASSERT_TRUE(curve.SetObj(obj, err)) << err;
        for (std::size_t i = 0; i < t.age.size(); ++i) {
            double sf = 0.0, years = 0.0;
            ASSERT_TRUE(curve.GetSF(t.age[i], sf, years, err)) << err;
            // The tolerance shrinks with l, so the small survival values at high ages are checked
            // as strictly as those near age 0.
            EXPECT_NEAR(sf, t.l[i], 1e-9 * t.l[i]);
            // Years lived up to an age are the total after age 0 less the total after that age.
            EXPECT_NEAR(years, t.T[0] - t.T[i], 1e-7);
        }
        double sf = 0.0, e0 = 0.0;
        // The years lived up to infinity are the whole of T(0), which equals e(0) because l(0) is
        // 1.
        ASSERT_TRUE(curve.GetSF(kInf, sf, e0, err)) << err;
        EXPECT_NEAR(e0, t.e[0], 1e-7);
    }
}

// All eight conversions give the nodes of the known curve: node ages 0 and
// the finite ends, l, cumulative years T(0) - T(x), and T of the open interval.
TEST(LifeTable, EveryDurationConversionReproducesTheTable) {
    const KnownTable t = MakeKnownTable();
    // A single object supplies all measures, so the routes differ only in the pair of columns they
    // combine.
    const Object obj = KnownTableObject("LTC", "CONSTANT_FORCE", t);
    LifeTable table;
    std::string err;
    ASSERT_TRUE(ReadLifeTable(obj, table, err)) << err;
    MortData rates, sfacts, pyears;
    DurationPoints tyears, eyears;
    ASSERT_TRUE(table.GetDeathRates(rates, err) && table.GetSeparationFactors(sfacts, err) &&
                table.GetYearsLived(pyears, err) && table.GetYearsLivedAfter(tyears, err) &&
                table.GetLifeExp(eyears, err));
    // Survival input starts at the first interval's end, so the entry for age 0 is left out. The
    // open interval is then added with nobody alive at its end.
    std::vector<double> xend(t.age.begin() + 1, t.age.end()), sf(t.l.begin() + 1, t.l.end());
    xend.push_back(kInf);
    sf.push_back(0.0);
    // Gives the eight conversions, whose arguments differ in type, one common call so that a
    // single loop can check them.
    struct Route { const char* name; std::function<bool(LifeTableNodes&, std::string&)> run; };
    const Route routes[] = {
        {"DR+A", [&](LifeTableNodes& o, std::string& e) { return SFFromDRAndSeparationFactors(rates, sfacts, o, e); }},
        {"DR+L", [&](LifeTableNodes& o, std::string& e) { return SFFromDRAndYearsLived(rates, pyears, o, e); }},
        {"DR+T", [&](LifeTableNodes& o, std::string& e) { return SFFromDRAndYearsLivedAfter(rates, tyears, o, e); }},
        {"DR+E", [&](LifeTableNodes& o, std::string& e) { return SFFromDRAndLifeExp(rates, eyears, o, e); }},
        {"SF+A", [&](LifeTableNodes& o, std::string& e) { return SFFromSFAndSeparationFactors(xend, sf, sfacts, o, e); }},
        {"SF+L", [&](LifeTableNodes& o, std::string& e) { return SFFromSFAndYearsLived(xend, sf, pyears, o, e); }},
        {"SF+T", [&](LifeTableNodes& o, std::string& e) { return SFFromSFAndYearsLivedAfter(xend, sf, tyears, o, e); }},
        {"SF+E", [&](LifeTableNodes& o, std::string& e) { return SFFromSFAndLifeExp(xend, sf, eyears, o, e); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        LifeTableNodes out;
        ASSERT_TRUE(route.run(out, err)) << err;
        // Node 0 makes up for the open interval, which adds no node, so the count equals the
        // number of ages.
        ASSERT_EQ(out.xend.size(), t.age.size());
        for (std::size_t i = 0; i < t.age.size(); ++i) {
            EXPECT_EQ(out.xend[i], t.age[i]);
            EXPECT_NEAR(out.sf[i], t.l[i], 1e-12);
            EXPECT_NEAR(out.cumYears[i], t.T[0] - t.T[i], 1e-10);
        }
        EXPECT_NEAR(out.openYears, t.T.back(), 1e-10);
    }
}

// The force of mortality changes at age 10, so the rate of the first row is 0.01 while the
// reciprocal of e(10) is 0.02. The two differ, and the step through that row can be solved.
TEST(LifeTable, LifeExpectancyRouteOfTwoConstantForces) {
    // Rates 0.01 on [0, 10) and 0.02 after: e(10) = 50, e(0) = (1 - e^-0.1)/0.01 + e^-0.1 / 0.02 = 54.758...
    const double e0 = (1 - std::exp(-0.1)) / 0.01 + std::exp(-0.1) / 0.02;
    const MortData rates{2, {0, 10}, {10, kInf}, {1, 1}, {0.01, 0.02}};
    const DurationPoints e{2, {0, 10}, {1, 1}, {e0, 50}};
    LifeTableNodes out;
    std::string err;
    ASSERT_TRUE(SFFromDRAndLifeExp(rates, e, out, err)) << err;
    EXPECT_NEAR(out.sf[1], std::exp(-0.1), 1e-14);
    // After age 10 the survivors live 50 years each on average, so the open years are 50 times
    // those still alive.
    EXPECT_NEAR(out.openYears, 50 * std::exp(-0.1), 1e-12);
    // One constant force throughout: m = 1/e at the end of the row (0/0), refused.
    const MortData flat{2, {0, 10}, {10, kInf}, {1, 1}, {0.02, 0.02}};
    const DurationPoints e50{2, {0, 10}, {1, 1}, {50, 50}};
    EXPECT_FALSE(SFFromDRAndLifeExp(flat, e50, out, err));
    // rfind with position 0 tests only the beginning of the message, which keeps the rest of its
    // wording out of this check.
    EXPECT_EQ(err.rfind("Err: Death rate 0.02 of row 0 equals the reciprocal", 0), 0u) << err;
}

// Collects refusals that depend on how two inputs fit together, along with inputs at the limit
// that must still pass.
TEST(LifeTable, ConversionRefusals) {
    const MortData rates{4, {0, 1, 5, 10}, {1, 5, 10, kInf}, {1, 1, 1, 1}, {0.01, 0.01, 0.5, 0.1}};
    // Row 3 holds 0.5 per year over 5 years with a = 0: q = 2.5 / (0.5 * 5 + 1) < 1; make a = 4.9: q > 1.
    const MortData sfacts{4, {0, 1, 5, 10}, {1, 5, 10, kInf}, {}, {0.5, 2, 2, 10}};
    const MortData rates5{5, {0, 1, 5, 10, 15}, {1, 5, 10, 15, kInf}, {1, 1, 1, 1, 1}, {0.01, 0.01, 0.01, 0.9, 0.1}};
    const MortData sfacts5{5, {0, 1, 5, 10, 15}, {1, 5, 10, 15, kInf}, {}, {0.5, 2, 2, 4.9, 10}};
    LifeTableNodes out;
    std::string err;
    // In the row [5, 10) the factor is 2, so q = 2.5 / (0.5 * 3 + 1) = 1 exactly. That is the
    // largest value allowed, and survival drops to 0 there.
    EXPECT_TRUE(SFFromDRAndSeparationFactors(rates, sfacts, out, err)) << err;
    // In the row [10, 15), q = 5 * 0.9 / (0.9 * 0.1 + 1) = 4.5 / 1.09, about 4.1. The message
    // counts rows from 0 and so names index 3.
    EXPECT_FALSE(SFFromDRAndSeparationFactors(rates5, sfacts5, out, err));
    EXPECT_EQ(err, "DeathProb[3] > 1: Time to change separation factors?");
    // Points that start at 5, and more points than nodes + 1.
    const std::vector<double> xend = {1, 5}, sf = {0.99, 0.98};
    EXPECT_FALSE(SFFromSFAndYearsLivedAfter(xend, sf, DurationPoints{2, {5, 10}, {1, 1}, {40, 30}}, out, err));
    EXPECT_EQ(err, "YearsLivedAfter must start at age 0");
    // Four points need three survival nodes after age 0, but xend has two. The count has to be
    // refused before the point at 10 is looked up.
    EXPECT_FALSE(SFFromSFAndLifeExp(xend, sf, DurationPoints{4, {0, 1, 5, 10}, {1, 1, 1, 1}, {70, 69, 66, 61}}, out, err));
    EXPECT_EQ(err, "Err: The duration table has 4 points, more than the 2 survival nodes plus one.");
    // Probabilities: one open row only, and a gap.
    std::vector<double> x2, s2;
    double open = 0.0;
    // A single open row has no finite age at which survival could be given.
    EXPECT_FALSE(SFFromDeathProbs(MortData{1, {0}, {kInf}, {1}, {1}}, 10, x2, s2, open, err));
    EXPECT_EQ(err, "No finite end ages");
    // The rows [0, 1) and [5, 10) say nothing about deaths between 1 and 5.
    EXPECT_FALSE(SFFromDeathProbs(MortData{2, {0, 5}, {1, 10}, {1, 1}, {0.01, 0.02}}, 10, x2, s2, open, err));
    EXPECT_EQ(err, "Err: Death probabilities with a gap (a row with Use 0) cannot be chained into survival fractions.");
    // Survival goes 0.9, then 0.9 * 0.5 = 0.45. The open years use the fraction alive at 5: 0.45 *
    // 10 = 4.5.
    ASSERT_TRUE(SFFromDeathProbs(MortData{3, {0, 1, 5}, {1, 5, kInf}, {1, 1, 1}, {0.1, 0.5, 1}}, 10, x2, s2, open, err));
    EXPECT_NEAR(s2[1], 0.45, 1e-15);
    EXPECT_NEAR(open, 4.5, 1e-14);
}

// Finds duration tables through the object pool and checks which one is taken when an object has
// two.
TEST(LifeTable, DurationObjectsByHandle) {
    const KnownTable t = MakeKnownTable();
    Object results;
    results.m_Name = "LTDur1";
    results.m_Type = "RESULTS";
    // These life expectancies of 1 do not agree with the rates. The test passes only if
    // YearsLivedTable is chosen ahead of them.
    results.m_Subtables.At("LifeExpectancies").At("Age") = Numbers({0, 1});
    results.m_Subtables.At("LifeExpectancies").At("LifeExp") = Numbers({1, 1});  // would fail if used
    results.m_Subtables.At("YearsLivedTable").At("Age") = Numbers(t.age);
    results.m_Subtables.At("YearsLivedTable").At("YearsLived") = Numbers(t.L);
    Store(results);
    const MortData rates{static_cast<std::uint32_t>(t.age.size()), t.age,
                         std::vector<double>(t.age.begin() + 1, t.age.end()), std::vector<double>(t.age.size(), 1.0),
                         t.m};
    MortData r = rates;
    // The end ages copied above are one short, as they begin with the second age. This adds the
    // open end, so that x and xend have the same length.
    r.xend.push_back(kInf);
    LifeTableNodes out;
    std::string err;
    // The object was stored as LTDur1, so this also checks that a handle with ":0" at its end
    // finds it.
    ASSERT_TRUE(LifeTableFromDuration(r, "LTDur1:0", "RESULTS", out, err)) << err;
    EXPECT_NEAR(out.cumYears.back(), t.T[0] - t.T.back(), 1e-10);
    EXPECT_FALSE(LifeTableFromDuration(r, "LTDurMissing", "RESULTS", out, err));
    EXPECT_EQ(err, "Object LTDurMissing of type RESULTS does not exist in the pool");
    results.m_Name = "LTDur2";
    // Starts from an empty set of subtables, so that neither duration table of the first object
    // remains.
    results.m_Subtables = SubtableMap{};
    results.m_Subtables.At("Other").At("Age") = Numbers({0});
    Store(results);
    EXPECT_FALSE(LifeTableFromDuration(r, "LTDur2", "RESULTS", out, err));
    EXPECT_EQ(err, "Object LTDur2 of type RESULTS has no duration measure table");
    // The pool is shared by all tests in the process, so both objects are removed again.
    ObjectPool::Instance().Delete("LTDur1", "RESULTS");
    ObjectPool::Instance().Delete("LTDur2", "RESULTS");
}

// A duration column alone cannot give a curve, because it lacks the deaths or survival that the
// builders start from.
TEST(LifeTable, DefaultBuildRefusals) {
    const Object rates = MortalityObject("LTB", "CONSTANT_FORCE", "LifeTable", {{"Age", {0, 1}}, {"LifeExp", {60, 61}}});
    LifeTableMortality curve;
    std::string err;
    EXPECT_FALSE(curve.SetObj(rates, err));
    EXPECT_EQ(err, "Lifetable has no frequency data");
    // The data here are usable, so the refusal is due to the name of the build method alone.
    Object unknown = MortalityObject("LTU", "SPLINE", "LifeTable", {{"Age", {0, 1}}, {"DeathRate", {0.1, 0.1}}});
    EXPECT_FALSE(LifeTableMortality().SetObj(unknown, err));
    EXPECT_EQ(err, "LifeTableMortality::SetObj - Unknown BuildMethod SPLINE");
}

// ---- DeathProbabilities and Parameters curves ----

TEST(AsdpMortality, ReadsOpenAndClosedTables) {
    // A negative openLifeExp means that the property is left unset for the case. x and xend are
    // the rows expected after reading.
    struct Case { const char* name; std::vector<double> q; double openLifeExp; std::vector<double> x, xend; };
    const Case cases[] = {
        {"open row kept", {0.01, 0.004, 1}, 12, {0, 1, 5}, {1, 5, kInf}},
        {"open row dropped", {0.01, 0.004, 1}, -1, {0, 1}, {1, 5}},
        {"closed last row", {0.01, 0.004, 0.2}, 12, {0, 1, 5, 6}, {1, 5, 6, kInf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object obj = MortalityObject("DP1", "CONSTANT_FORCE", "DeathProbabilities", {{"Age", {0, 1, 5}}, {"Probability", c.q}});
        if (c.openLifeExp >= 0) obj.SetProperty("OpenLifeExp", {PropertyValue(c.openLifeExp)});
        AsdpMortality curve;
        std::string err;
        ASSERT_TRUE(curve.SetObj(obj, err)) << err;
        MortData data;
        double e = -1;
        ASSERT_TRUE(curve.ReadDeathProbabilities(data, e, err)) << err;
        EXPECT_EQ(data.x, c.x);
        EXPECT_EQ(data.xend, c.xend);
        if (c.openLifeExp >= 0) {
            EXPECT_EQ(e, c.openLifeExp);
        }
        double sf = 0, years = 0;
        // All three cases share the first probability, 0.01, so survival at age 1 is 0.99 however
        // the last row is handled.
        ASSERT_TRUE(curve.GetSF(1, sf, years, err)) << err;
        EXPECT_NEAR(sf, 0.99, 1e-9);
    }
}

// One cell is replaced per case, and the message has to name the column, the value and where it
// stands.
TEST(AsdpMortality, RefusesHostileCells) {
    struct Case { const char* name; std::size_t row; const char* column; PropertyValue value; const char* message; };
    const Case cases[] = {
        {"negative probability", 1, "Probability", PropertyValue(-0.004),
         "Err: Probability -0.004 at age 1 in row 2 of DeathProbabilities table in mortality DP2 is negative."},
        {"probability above 1", 1, "Probability", PropertyValue(1.0029),
         "Err: Probability 1.0029 at age 1 in row 2 of DeathProbabilities table in mortality DP2 is above 1."},
        {"decimal comma", 0, "Probability", PropertyValue("0,01"),
         "Err: Probability \"0,01\" at age 0 in row 1 of DeathProbabilities table in mortality DP2 is not a number."},
        {"text age", 1, "Age", PropertyValue("one"),
         "Err: Age \"one\" in row 2 of DeathProbabilities table in mortality DP2 is not a number."},
        // Built, l was NaN from age 0 on.
        {"NaN probability", 0, "Probability", PropertyValue(std::nan("")),
         "Err: Probability nan at age 0 in DeathProbabilities table in mortality DP2 is not a finite number."},
        // Built, it ended in l = 0 at 0 and NaN at +infinity.
        {"age below 0", 0, "Age", PropertyValue(-5.0),
         "Err: Age -5 in row 1 of DeathProbabilities table in mortality DP2 is below 0, where the curve starts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a bad cell does not stay in the table for the next one.
        Object obj = MortalityObject("DP2", "CONSTANT_FORCE", "DeathProbabilities", {{"Age", {0, 1, 5}}, {"Probability", {0.01, 0.004, 1}}});
        obj.m_Subtables.At("DeathProbabilities").At(c.column).at(c.row) = c.value;
        std::string err;
        EXPECT_FALSE(AsdpMortality().SetObj(obj, err));
        EXPECT_EQ(err, c.message);
    }
    Object obj = MortalityObject("DP2", "CONSTANT_FORCE", "DeathProbabilities", {{"Age", {0, 1, 5}}, {"Probability", {0.01, 0.004, 1}}});
    // Properties outside the table follow the same rule: "12,5" must not be taken as 12.
    obj.SetProperty("OpenLifeExp", {PropertyValue("12,5")});
    std::string err;
    EXPECT_FALSE(AsdpMortality().SetObj(obj, err));
    EXPECT_EQ(err, "Err: OpenLifeExp \"12,5\" of mortality DP2 is not a number.");
    // A last row at 1e17 would end where it starts: 1e17 + 1 rounds to 1e17.
    Object huge = MortalityObject("DP2", "CONSTANT_FORCE", "DeathProbabilities", {{"Age", {0, 1, 1e17}}, {"Probability", {0.01, 0.004, 0.5}}});
    EXPECT_FALSE(AsdpMortality().SetObj(huge, err));
    EXPECT_EQ(err, "Err: The last age 1e+17 of DeathProbabilities table in mortality DP2 is too large for the year its row spans.");
}

// Saves the parameters of one curve and restores a second curve from them, which must give the
// same survival at age 10.
TEST(ParamMortality, RestoresAParameterTable) {
    // A constant-force curve's table, restored through a Parameters subtable.
    ConstantForceMortBuildMethod method;
    std::string err;
    // Survival e^-0.1 at age 10 means a force of 0.01 up to there. Open years of e^-0.1 / 0.02
    // mean a force of 0.02 afterwards.
    ASSERT_TRUE(method.BuildFromSF({10, kInf}, {std::exp(-0.1), 0}, std::exp(-0.1) / 0.02, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(method.GetParametersTable(table, err)) << err;
    Object obj = MortalityObject("PM1", "CONSTANT_FORCE", "Parameters", {});
    obj.SetSubtable("Parameters", table);
    ParamMortality curve;
    ASSERT_TRUE(curve.SetObj(obj, err)) << err;
    double sf = 0, years = 0;
    ASSERT_TRUE(curve.GetSF(10, sf, years, err)) << err;
    EXPECT_NEAR(sf, std::exp(-0.1), 1e-14);
    std::vector<double> a, s, y;
    EXPECT_FALSE(curve.GetSFCurve(a, s, y, err));
    EXPECT_EQ(err, "GetSFCurve not implemented for ParamMortality");
    // The build method has to match by its whole name; a suffix such as ":1" is not cut off,
    // unlike in the pool handle above.
    obj.SetProperty("BuildMethod", {PropertyValue("CONSTANT_FORCE:1")});
    EXPECT_FALSE(ParamMortality().SetObj(obj, err));
    EXPECT_EQ(err, "ParamMortality::SetObj - Unknown BuildMethod CONSTANT_FORCE:1");
    // The build method is still the unknown one from above, yet the message is about the missing
    // table, so the table is checked first.
    obj.m_Subtables = SubtableMap{};
    EXPECT_FALSE(ParamMortality().SetObj(obj, err));
    EXPECT_EQ(err, "Mortality object PM1 does not have a parameters table");
}

// The pool has to choose the curve class by the kind of subtable, as both objects name the same
// build method.
TEST(TableCurves, PoolChoosesTheClassBySubtable) {
    const KnownTable t = MakeKnownTable();
    Object lt = KnownTableObject("PoolLT", "CONSTANT_FORCE", t);
    std::string err;
    auto curve = MortalityPool::CreateMortality(lt, err);
    // Stops the test on a null curve, because the casts that follow would otherwise fail without
    // showing err.
    ASSERT_NE(curve, nullptr) << err;
    // The cast gives null for any other class, so this checks the type actually created and not
    // only that a curve exists.
    EXPECT_NE(dynamic_cast<const LifeTableMortality*>(curve.get()), nullptr);
    Object dp = MortalityObject("PoolDP", "CONSTANT_FORCE", "DeathProbabilities", {{"Age", {0, 1}}, {"Probability", {0.1, 1}}});
    dp.SetProperty("OpenLifeExp", {PropertyValue(10.0)});
    curve = MortalityPool::CreateMortality(dp, err);
    ASSERT_NE(curve, nullptr) << err;
    EXPECT_NE(dynamic_cast<const AsdpMortality*>(curve.get()), nullptr);
}

}  // namespace
