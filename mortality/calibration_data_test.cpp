/*
 * Feeds calibration objects to LoadCSData and checks either the exact refusal text or the basis,
 * ages and penalty that come back. Most tests start from the fixture object of CSDataObject,
 * change one thing in it and pass it to Load, which puts it in the ObjectPool for the length of a
 * single call. The pool and the data directory are shared by the whole process, so what a test
 * puts there has to be taken out again before the next one runs. The last test goes through both
 * places to show which is searched first.
 */
#include "mortality/calibration_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "mortality/calibration_data_testing.h"
#include "store/data_directory.h"
#include "store/object_file.h"
#include "store/store_testing.h"

namespace {

using namespace cs_testing;

// The expected messages spell this name out as CsdTest, so a change here has to be made in those
// texts too.
constexpr const char* kName = "CsdTest";

// Loads the object stored under kName.
bool Load(const Object& o, CalibrationData& data, std::string& err) {
    // The object goes through the pool because LoadCSData takes a name and looks the object up
    // itself.
    ObjectPool::Instance().Add(kName, "RESULTS", o);
    const bool ok = LoadCSData(kName, data, err);
    // Removed before the result is returned, so a failed check in the caller cannot leave the
    // entry behind for a later test.
    ObjectPool::Instance().Delete(kName, "RESULTS");
    return ok;
}

using Edit = std::function<void(Object&)>;

// The returned edit keeps the name as a bare pointer, so it must outlive the edit, as a string
// literal does. An empty vector leaves the property present but without a value, which the loader
// treats like an absent one.
Edit Property(const char* name, PropertyVector values) {
    return [name, values](Object& o) { o.SetProperty(name, values); };
}
Edit Without(const char* property) {
    return [property](Object& o) { o.m_Body.Erase(property); };
}
// Subtables are kept apart from the body properties, so erasing one needs its own helper beside
// Without.
Edit WithoutSubtable(const char* subtable) {
    return [subtable](Object& o) { o.m_Subtables.Erase(subtable); };
}
Edit Subtable(const char* subtable, PropertyTable table) {
    return [subtable, table](Object& o) { o.SetSubtable(subtable, table); };
}
PropertyVector One(int v) { return {PropertyValue(v)}; }

// The fixture's 13 x 13 penalty without its last row and column.
PropertyTable SmallerShape() {
    // Square and numeric in itself, so it passes the column checks of ReadShape and fails only
    // when its 12 rows are compared with the 13 basis functions.
    std::vector<std::vector<double>> s = SecondDifferencePenalty(12, 1.0);
    return MatrixColumns(s);
}

PropertyTable AgesFrom(std::vector<double> ages) { return Column0(ages); }

TEST(CalibrationData, RefusalsAndTheirMessages) {
    std::vector<double> ages;
    for (int a = 1; a <= 100; ++a) ages.push_back(a);
    std::vector<double> skipping = ages;
    // Index 49 held 50. The entries after it are unchanged, so the grid runs 49, 51, 51, 52 and
    // the first mismatch is at position 49.
    skipping[49] = 51;
    std::vector<double> fromZero = ages;
    fromZero.insert(fromZero.begin(), 0.0);
    // Three columns, the second with two rows. Column lengths are checked before the matrix size
    // is compared with the basis, so the message is about the column and not about 3 against 13.
    PropertyTable shortColumn = MatrixColumns(SecondDifferencePenalty(3, 1.0));
    shortColumn.At("COLUMN0001").pop_back();
    // The subtable exists but its column has another name, so the lookup of COLUMN0000 fails and
    // gives the same message as a missing subtable.
    PropertyTable otherColumn;
    FromDoubleVector(otherColumn.At("Knots"), {0, 10, 20});
    PropertyTable textKnot = Column0({0, 10, 20});
    textKnot.At("COLUMN0000")[1] = PropertyValue("ten");

    struct Case {
        const char* what;
        Edit edit;
        const char* message;
    };
    // LoadCSData stops at its first refusal: settings, breakpoints, function count, ages, matrix,
    // matrix size, and last the knots. An edit must therefore leave the earlier checks satisfied.
    // The falling breakpoints, for instance, still number eleven, so the count stays 13, the
    // matrix fits and the basis itself gets to refuse them.
    const Case cases[] = {
        {"no BSplineDegree", Without("BSplineDegree"), "CSData has no BSplineDegree property"},
        {"BSplineDegree without a value", Property("BSplineDegree", {}), "CSData has no BSplineDegree property"},
        {"BSplineDegree a text", Property("BSplineDegree", {PropertyValue("three")}),
         "Err: BSplineDegree \"three\" of calibration data CsdTest is not a number."},
        {"BSplineDegree 0", Property("BSplineDegree", One(0)), "BSplineDegree <= 0"},
        {"BSplineDegree 0.9 is truncated", Property("BSplineDegree", {PropertyValue(0.9)}), "BSplineDegree <= 0"},
        {"BSplineNumLo -1", Property("BSplineNumLo", One(-1)), "BSplineNumLo < 0"},
        {"BSplineNumLo 4", Property("BSplineNumLo", One(4)), "BSplineNumLo > BSplineDegree"},
        {"BSplineNumMid 0", Property("BSplineNumMid", One(0)), "BSplineNumMid <= 0"},
        {"BSplineNumMid 4", Property("BSplineNumMid", One(4)), "BSplineNumMid > BSplineDegree"},
        {"BSplineNumHi -1", Property("BSplineNumHi", One(-1)), "BSplineNumHi < 0"},
        {"BSplineNumHi 4", Property("BSplineNumHi", One(4)), "BSplineNumHi > BSplineDegree"},
        {"no BSplineKnots", WithoutSubtable("BSplineKnots"), "Could not read BSplineKnots vector in CsdTest"},
        {"BSplineKnots without COLUMN0000", Subtable("BSplineKnots", otherColumn),
         "Could not read BSplineKnots vector in CsdTest"},
        {"a breakpoint that is a text", Subtable("BSplineKnots", textKnot),
         "Err: Entry 1 (\"ten\") of the BSplineKnots vector in CsdTest is not a finite number."},
        {"one breakpoint", Subtable("BSplineKnots", Column0({50})),
         "Err: The BSplineKnots vector in CsdTest holds 1 breakpoints; the basis needs at least two."},
        // Each breakpoint once with degree 3: two breakpoints leave no function.
        {"knots that give no basis function",
         [](Object& o) {
             // With Mid left alone and no interior breakpoint, the count is (4 - 3) + 0 + (4 - 3)
             // - 4 = -2, which is refused before any knot is made.
             o.SetProperty("BSplineNumLo", One(3));
             o.SetProperty("BSplineNumHi", One(3));
             o.SetSubtable("BSplineKnots", Column0({0, 100}));
         },
         "No BSplines for this knot sequence and order"},
        {"breakpoints that fall", Subtable("BSplineKnots", Column0({0, 10, 5, 20, 30, 40, 50, 60, 70, 80, 90})),
         "Err: BSplines: breakpoints must be finite and ascending"},
        {"no Age", WithoutSubtable("Age"), "Could not read Age vector in CsdTest"},
        {"one age", Subtable("Age", AgesFrom({1})), "Age vector has less than two elements"},
        {"a grid that skips a year", Subtable("Age", AgesFrom(skipping)),
         "Err: Age 51 at position 49 of the Age vector in CsdTest should be 50: the grid runs 1, 2, ..., Omega in "
         "one-year steps."},
        {"a grid from age 0", Subtable("Age", AgesFrom(fromZero)),
         "Err: Age 0 at position 0 of the Age vector in CsdTest should be 1: the grid runs 1, 2, ..., Omega in "
         "one-year steps."},
        {"no ShapeMatrix", WithoutSubtable("ShapeMatrix"), "Could not read ShapeMatrix in CsdTest"},
        {"a short column", Subtable("ShapeMatrix", shortColumn), "Column 1 of ShapeMatrix does not have 3 rows"},
        {"a ShapeMatrix of another size than the basis", Subtable("ShapeMatrix", SmallerShape()),
         "Err: ShapeMatrix in CsdTest is 12 x 12, but the B-spline basis has 13 functions."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, so that edits do not add up.
        Object o = CSDataObject(kName);
        c.edit(o);
        CalibrationData data;
        std::string err;
        EXPECT_FALSE(Load(o, data, err));
        EXPECT_EQ(err, c.message);
        // The loader fills a local value and moves it into data at the very end, so a refusal at
        // any stage leaves the ages empty.
        EXPECT_TRUE(data.ages.empty());
    }
}

TEST(CalibrationData, MissingObjectAndResultsType) {
    CalibrationData data;
    std::string err;
    EXPECT_FALSE(LoadCSData("CsdNowhere", data, err));
    EXPECT_EQ(err, "Could not find results object CsdNowhere with ResultsType=CSDATA");
    Object lower = CSDataObject(kName);
    // The type is matched exactly, so the lower-case spelling counts as not found although the
    // name is in the pool.
    lower.SetProperty("ResultsType", {PropertyValue("csdata")});
    EXPECT_FALSE(Load(lower, data, err));
    EXPECT_EQ(err, "Could not find results object CsdTest with ResultsType=CSDATA");
}

TEST(CalibrationData, TheFixtureGivesItsGridBasis) {
    CalibrationData data;
    std::string err;
    ASSERT_TRUE(Load(CSDataObject(kName), data, err)) << err;
    // Eleven breakpoints with degree 3, the ends four times and the nine interior ones once, give
    // 17 knots and 17 - 4 = 13 functions.
    EXPECT_EQ(data.basis.GetCount(), 13);
    EXPECT_EQ(data.omega, 100.0);
    ASSERT_EQ(data.ages.size(), 100u);
    // Row j belongs to the year from age j + 1: ages 1 .. 99.
    ASSERT_EQ(data.gridBasis.size(), 99u);
    for (std::size_t j = 0; j < data.gridBasis.size(); ++j) {
        SCOPED_TRACE(j);
        std::vector<double> expected;
        ASSERT_TRUE(data.basis.Evaluate(j + 1.0, expected, err)) << err;
        // The loader sizes each row to the function count, so the expected row must have the same
        // length to compare equal. Exact equality holds because both sides come from the same
        // evaluation at the same age.
        expected.resize(13);
        EXPECT_EQ(data.gridBasis[j], expected);
    }
    // Clamped cubic splines: at age 1, inside the first of ten intervals of
    // width 10 (u = 0.1), the first function is (1 - u)^3.
    EXPECT_NEAR(data.gridBasis[0][0], 0.729, 1e-14);
    EXPECT_EQ(data.shape, SecondDifferencePenalty(13, 10.0));
}

// Without knot settings every breakpoint occurs once; settings 0 at the ends
// repeat the end breakpoints d + 1 times.
TEST(CalibrationData, KnotSettings) {
    struct Case {
        const char* what;
        std::optional<int> lo, mid, hi;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {"defaults: each breakpoint once", std::nullopt, std::nullopt, std::nullopt, {0, 10, 20, 30, 40, 50}},
        {"Lo = Hi = 0", 0, std::nullopt, 0, {0, 0, 0, 0, 10, 20, 30, 40, 50, 50, 50, 50}},
        {"Mid = 1", std::nullopt, 1, std::nullopt, {0, 10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSDataFixture f{.breakpointCount = 6, .lo = c.lo, .mid = c.mid, .hi = c.hi};
        Object o = CSDataObject(kName, f);
        // The functions number the knots minus d + 1, here 4: 6, 12 and 14 knots give 2, 8 and 10.
        const int count = static_cast<int>(c.knots.size()) - 4;
        // The penalty has to be count x count, or the load is refused before the knots exist.
        o.SetSubtable("ShapeMatrix", MatrixColumns(SecondDifferencePenalty(count, 1.0)));
        CalibrationData data;
        std::string err;
        ASSERT_TRUE(Load(o, data, err)) << err;
        EXPECT_EQ(data.basis.GetKnots(), c.knots);
        EXPECT_EQ(data.basis.GetCount(), count);
    }
}

// Only the lower triangle is read, and mirrored.
TEST(CalibrationData, EntriesAboveTheDiagonalHaveNoEffect) {
    Object o = CSDataObject(kName);
    PropertyTable shape = *o.m_Subtables.Find("ShapeMatrix");
    // Row 2 of column 5 lies above the diagonal. The loader starts each column at its diagonal
    // row, so even the text put in column 12 below is never tested for being a number.
    shape.At("COLUMN0005")[2] = PropertyValue(99.0);
    shape.At("COLUMN0012")[0] = PropertyValue("not read");
    o.SetSubtable("ShapeMatrix", shape);
    CalibrationData data;
    std::string err;
    ASSERT_TRUE(Load(o, data, err)) << err;
    EXPECT_EQ(data.shape, SecondDifferencePenalty(13, 10.0));

    // Row 5 of column 2 is the mirror place of the 99 set above, which is still in the table.
    // Finding 7 at both [5][2] and [2][5] shows that the lower entry wins.
    shape.At("COLUMN0002")[5] = PropertyValue(7.0);
    o.SetSubtable("ShapeMatrix", shape);
    ASSERT_TRUE(Load(o, data, err)) << err;
    EXPECT_EQ(data.shape[5][2], 7.0);
    EXPECT_EQ(data.shape[2][5], 7.0);

    shape.At("COLUMN0002")[6] = PropertyValue("x");
    o.SetSubtable("ShapeMatrix", shape);
    EXPECT_FALSE(Load(o, data, err));
    EXPECT_EQ(err, "Err: Row 6 of column 2 (\"x\") of ShapeMatrix in CsdTest is not a finite number.");
}

// A pool object whose ResultsType is the lower-case csdata does not hide the
// data directory's calibration data of the same name.
TEST(CalibrationData, ThePoolFirstThenTheDataDirectory) {
    // Kept so that the directory can be set back at the end of the test.
    const std::string previous = DataDirectory::Instance().GetPath();
    store_testing::TempDir dir("ombry-csdata-");
    std::ostringstream file;
    // Omega 90 marks the copy in the file, while the pool objects below keep the fixture's 100, so
    // the loaded omega tells which source was read.
    WriteObject(file, CSDataObject("CsdShadowed", {.omega = 90}));
    file << "\n";
    dir.Write("Results/csdata.txt", file.str());
    std::string err;
    ASSERT_TRUE(LoadObjsFromDataDirectory(dir.Text(), err)) << err;
    Object lower = CSDataObject("CsdShadowed");
    lower.SetProperty("ResultsType", {PropertyValue("csdata")});
    ObjectPool::Instance().Add("CsdShadowed", "RESULTS", lower);

    CalibrationData data;
    EXPECT_TRUE(LoadCSData("CsdShadowed", data, err)) << err;
    EXPECT_EQ(data.omega, 90.0);
    // A calibration object in the pool comes first.
    ObjectPool::Instance().Add("CsdShadowed", "RESULTS", CSDataObject("CsdShadowed"));
    // The same data is loaded into again: the object is looked up anew at each call, and the 90
    // from the file gives way to 100.
    EXPECT_TRUE(LoadCSData("CsdShadowed", data, err)) << err;
    EXPECT_EQ(data.omega, 100.0);

    ObjectPool::Instance().Delete("CsdShadowed", "RESULTS");
    SetDataDirectory(previous, err);
}

}  // namespace
