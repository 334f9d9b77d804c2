/*
 * Checks which parameter tables the readers accept, which they refuse and the exact wording of
 * each refusal. Refusals run through arrays of TableCase, many of them a valid node table with one
 * row or entry swapped so that one rule decides the message. The accepted tables lie close to the
 * limits, such as a survival one unit in the last place above the one before. Messages are
 * compared whole, so rewording one in the reader fails here. The last test covers the way back,
 * from a table to labelled columns.
 */
#include "store/parameter_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "store/store_testing.h"

namespace {

using store_testing::Doubles;
using store_testing::Table;

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN compares false with everything, so only an explicit finite test can refuse it; it is tried
// on both readers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes the row by value, so the shared rows below stay as they are. The index must lie within the
// row, because operator[] does not check it.
PropertyVector With(PropertyVector v, std::size_t i, PropertyValue value) {
    v[i] = std::move(value);
    return v;
}

// A node table of the shape HYBRID_FORCE writes.
const std::vector<ParameterRow> kNodeRows = {{"X", ParameterValues::AgesFromZero},
                                             {"SF", ParameterValues::Fraction},
                                             {"Force", ParameterValues::NonNegative},
                                             {"Curvature"},
                                             {"SSF", ParameterValues::Cumulative}};
// missingEnd is left empty, so the missing-row message ends without a full stop; ages is left
// empty, so the reader's own age message appears.
const ParameterTableForm kNodeForm{.method = "HYBRID_FORCE",
                                   .sizes = "X, SF, Force, Curvature, and SSF must have same size"};

// Gives every row that kNodeRows asks for, so a case built with it cannot fail for a missing row;
// that case builds its table directly.
PropertyTable Nodes(PropertyVector x, PropertyVector sf, PropertyVector force, PropertyVector curvature,
                    PropertyVector ssf) {
    return Table({{"X", x}, {"SF", sf}, {"Force", force}, {"Curvature", curvature}, {"SSF", ssf}});
}

// Together with the four rows below this makes a table of three nodes that passes every check, the
// base for the cases that swap one part.
const PropertyVector kX = Doubles({0, 1, 5});
const PropertyVector kSF = Doubles({1, 0.99, 0.98});
// The largest force is 0.012, so a negative entry is put down to rounding only down to -1.2e-15.
const PropertyVector kForce = Doubles({0.012, 0.008, 0.002});
// Holds a negative number on purpose: the Curvature row has no rule beyond being finite.
const PropertyVector kCurvature = Doubles({0, -0.0015, 0});
// Fits kSF by the trapezoid rule: (1 + 0.99) / 2 = 0.995 for the first year, then 4 * (0.99 +
// 0.98) / 2 = 3.94 more gives 4.935. The reader does not compare the two rows; it only refuses a
// fall.
const PropertyVector kSSF = Doubles({0, 0.995, 4.935});

// The message is the full expected text, not a part of it, and what labels the case in a failure
// report.
struct TableCase {
    const char* what;
    PropertyTable table;
    const char* message;
};

// The cases also fix the order of the checks. A survival of 2 after 1 both exceeds 1 and rises,
// and is reported as out of range; the text "NaN" among the ages is reported as not a number, not
// as a broken age rule.
TEST(ReadParameterRows, RefusesWhatNoBuildCouldGive) {
    // The bounds are tried from close by and from far off. 1.0000000000000002 is the next double
    // after 1 and is already refused, while 0.9000001 after 0.9 is a rise of 1e-7, far beyond the
    // allowance of about 9e-14. The ages {0, 5, 5} show that equal neighbours are refused too.
    const TableCase cases[] = {
        {"missing row", Table({{"X", kX}, {"SF", kSF}, {"Force", kForce}, {"SSF", kSSF}}),
         "No Curvature property in parameter table"},
        {"short row", Nodes(kX, kSF, Doubles({0.012, 0.008}), kCurvature, kSSF),
         "X, SF, Force, Curvature, and SSF must have same size"},
        {"survival above 1", Nodes(kX, With(kSF, 1, PropertyValue(2.0)), kForce, kCurvature, kSSF),
         "Err: The SF property in the parameter table of HYBRID_FORCE holds 2 at position 2, which is not from 0 to 1."},
        // Values that six digits would show as their bound show every digit they need.
        {"survival 1 ulp above 1", Nodes(kX, With(kSF, 1, PropertyValue(1.0000000000000002)), kForce, kCurvature, kSSF),
         "Err: The SF property in the parameter table of HYBRID_FORCE holds 1.0000000000000002 at position 2, which is "
         "not from 0 to 1."},
        {"survival rising in the seventh digit", Nodes(kX, Doubles({1, 0.9, 0.9000001}), kForce, kCurvature, kSSF),
         "Err: The SF property in the parameter table of HYBRID_FORCE rises from 0.9 to 0.9000001 at position 3."},
        {"years falling in the seventh digit", Nodes(kX, kSF, kForce, kCurvature, Doubles({0, 0.995, 0.9949999})),
         "Err: The SSF property in the parameter table of HYBRID_FORCE falls from 0.995 to 0.9949999 at position 3."},
        {"negative survival", Nodes(kX, With(kSF, 2, PropertyValue(-0.5)), kForce, kCurvature, kSSF),
         "Err: The SF property in the parameter table of HYBRID_FORCE holds -0.5 at position 3, which is negative."},
        {"rising survival", Nodes(kX, Doubles({1, 0.9, 0.95}), kForce, kCurvature, kSSF),
         "Err: The SF property in the parameter table of HYBRID_FORCE rises from 0.9 to 0.95 at position 3."},
        {"negative force", Nodes(kX, kSF, With(kForce, 1, PropertyValue(-0.01)), kCurvature, kSSF),
         "Err: The Force property in the parameter table of HYBRID_FORCE holds -0.01 at position 2, which is negative."},
        {"infinite force", Nodes(kX, kSF, With(kForce, 0, PropertyValue(kInf)), kCurvature, kSSF),
         "Err: The Force property in the parameter table of HYBRID_FORCE holds inf at position 1, which is not a finite "
         "number."},
        {"NaN curvature", Nodes(kX, kSF, kForce, With(kCurvature, 2, PropertyValue(kNaN)), kSSF),
         "Err: The Curvature property in the parameter table of HYBRID_FORCE holds nan at position 3, which is not a "
         "finite number."},
        {"falling years", Nodes(kX, kSF, kForce, kCurvature, Doubles({0, 0.995, 0.5})),
         "Err: The SSF property in the parameter table of HYBRID_FORCE falls from 0.995 to 0.5 at position 3."},
        {"decimal comma", Nodes(kX, With(kSF, 1, PropertyValue("0,99")), kForce, kCurvature, kSSF),
         "Err: The SF property in the parameter table of HYBRID_FORCE holds \"0,99\" at position 2, which is not a "
         "number."},
        {"empty entry", Nodes(kX, kSF, kForce, With(kCurvature, 1, PropertyValue()), kSSF),
         "Err: The Curvature property in the parameter table of HYBRID_FORCE holds no number at position 2."},
        {"first age not 0", Nodes(Doubles({1, 2, 5}), kSF, kForce, kCurvature, kSSF),
         "Err: X in the parameter table of HYBRID_FORCE must start at 0 and ascend; it holds 1 at position 1."},
        {"repeated age", Nodes(Doubles({0, 5, 5}), kSF, kForce, kCurvature, kSSF),
         "Err: X in the parameter table of HYBRID_FORCE must start at 0 and ascend; it holds 5 at position 3."},
        {"text age", Nodes(With(kX, 1, PropertyValue("NaN")), kSF, kForce, kCurvature, kSSF),
         "Err: The X property in the parameter table of HYBRID_FORCE holds \"NaN\" at position 2, which is not a "
         "number."},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with a recognisable value, so that a reader that cleared or partly filled the
        // vector before failing would be noticed.
        std::vector<std::vector<double>> values{{7.0}};
        // Fresh for each case, so a message left by an earlier one cannot match.
        std::string err;
        EXPECT_FALSE(ReadParameterRows(c.table, kNodeRows, kNodeForm, values, err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(values, (std::vector<std::vector<double>>{{7.0}}));  // untouched
    }
}

// The counterpart of the refusals: tables at the edge of the rules that must be read, since a
// check that is too strict would refuse what a build wrote.
TEST(ReadParameterRows, ReadsATableABuildGives) {
    std::vector<std::vector<double>> values;
    std::string err;
    // Names are matched without regard to case; zero force and equal survival are what a build of zero rates gives.
    const PropertyTable table = Table({{"x", kX},
                                       {"sf", Doubles({1, 1, 0.98})},
                                       {"FORCE", Doubles({0, 0, 0.002})},
                                       {"Curvature", kCurvature},
                                       {"SSF", kSSF}});
    // Asserted, not just expected, because the lines below index into values, which would still be
    // empty after a failed read.
    ASSERT_TRUE(ReadParameterRows(table, kNodeRows, kNodeForm, values, err)) << err;
    ASSERT_EQ(values.size(), 5u);
    // The results follow the order of kNodeRows, so index 0 is X, 1 is SF, 2 is Force and 3 is
    // Curvature.
    EXPECT_EQ(values[0], (std::vector<double>{0, 1, 5}));
    EXPECT_EQ(values[1], (std::vector<double>{1, 1, 0.98}));
    EXPECT_EQ(values[3], (std::vector<double>{0, -0.0015, 0}));  // curvatures may be negative
    // A hybrid-force build over an interval without deaths gives back its
    // start value only to the last place: 0.982346 then 1 ulp above.
    const double s = 0.982346;
    // One unit in the last place here is about 1.1e-16, roughly a thousandth of the rise of 1e-13
    // that the reader allows.
    const PropertyTable rounded = Table({{"X", kX}, {"SF", Doubles({1, s, std::nextafter(s, 1.0)})},
                                         {"Force", kForce}, {"Curvature", kCurvature}, {"SSF", kSSF}});
    EXPECT_TRUE(ReadParameterRows(rounded, kNodeRows, kNodeForm, values, err)) << err;
    // A cumulative row over an interval without deaths, as a quadratic-force
    // build wrote its integrated force: 0.029116 then 1 ulp below.
    const double c = 0.0291160123;
    // The same allowance downwards: the step is about 3.5e-18, while a fall of up to 2.9e-15 from
    // this value passes.
    const PropertyTable roundedSum = Table({{"X", kX}, {"SF", kSF}, {"Force", kForce}, {"Curvature", kCurvature},
                                            {"SSF", Doubles({0, c, std::nextafter(c, 0.0)})}});
    EXPECT_TRUE(ReadParameterRows(roundedSum, kNodeRows, kNodeForm, values, err)) << err;
    // The node between a rate of 0.062 and an interval without deaths, as a
    // hybrid-force build wrote it: -1.2e-17 is 2e-16 of the largest force.
    const PropertyTable roundedForce =
        Table({{"X", kX}, {"SF", kSF}, {"Force", Doubles({0.062, -1.1855e-17, 0})}, {"Curvature", kCurvature},
               {"SSF", kSSF}});
    // The limit for this row is -1e-13 * 0.062 = -6.2e-15, well below the entry of -1.1855e-17.
    ASSERT_TRUE(ReadParameterRows(roundedForce, kNodeRows, kNodeForm, values, err)) << err;
    // The tiny negative force comes back unchanged, not raised to 0, so code that uses the values
    // can meet a number slightly below 0.
    EXPECT_EQ(values[2], (std::vector<double>{0.062, -1.1855e-17, 0}));
    // Beyond rounding of that force it is a negative force, refused.
    const PropertyTable negativeForce =
        Table({{"X", kX}, {"SF", kSF}, {"Force", Doubles({0.062, -1e-14, 0})}, {"Curvature", kCurvature},
               {"SSF", kSSF}});
    // -1e-14 lies beyond the same limit of -6.2e-15, so the two tables enclose it from both sides.
    EXPECT_FALSE(ReadParameterRows(negativeForce, kNodeRows, kNodeForm, values, err));
    EXPECT_EQ(err, "Err: The Force property in the parameter table of HYBRID_FORCE holds -1e-14 at position 2, which "
                   "is negative.");
}

// Covers the two kinds of row that may hold +infinity, and the places where they may hold it.
TEST(ReadParameterRows, EndAgesAndInfiniteForce) {
    // CONSTANT_FORCE: interval ends, the last +infinity; a force of +infinity where survival drops to 0.
    const std::vector<ParameterRow> rows = {{"Xend", ParameterValues::EndAges},
                                            {"Force", ParameterValues::NonNegativeOrInfinite}};
    // The sizes text is a plain marker: none of the tables in this test has rows of different
    // lengths, so it is not expected in a message.
    const ParameterTableForm form{.method = "CONSTANT_FORCE", .missingEnd = ".", .sizes = "sizes"};
    std::vector<std::vector<double>> values;
    std::string err;
    ASSERT_TRUE(ReadParameterRows(Table({{"Xend", Doubles({1, 5, kInf})}, {"Force", Doubles({0.1, kInf, 0.2})}}),
                                  rows, form, values, err))
        << err;
    // The infinity arrives unchanged, and the force of 0.2 after it is accepted, because this kind
    // of row sets no order between its entries.
    EXPECT_EQ(values[1][1], kInf);
    // The first message ends in the full stop given as missingEnd. An end of 0 is refused because
    // the first end must exceed 0, and a force of -infinity counts as not finite, since only the
    // positive one is let through.
    const TableCase cases[] = {
        {"missing row", Table({{"Xend", Doubles({1})}}), "No Force property in parameter table."},
        {"infinite end inside", Table({{"Xend", Doubles({1, kInf, 9})}, {"Force", Doubles({0, 0, 0})}}),
         "Err: Xend in the parameter table of CONSTANT_FORCE must be above 0 and ascend (only the last may be "
         "+infinity); it holds inf at position 2."},
        {"first end 0", Table({{"Xend", Doubles({0, 1})}, {"Force", Doubles({0, 0})}}),
         "Err: Xend in the parameter table of CONSTANT_FORCE must be above 0 and ascend (only the last may be "
         "+infinity); it holds 0 at position 1."},
        {"negative infinite force", Table({{"Xend", Doubles({1})}, {"Force", Doubles({-kInf})}}),
         "Err: The Force property in the parameter table of CONSTANT_FORCE holds -inf at position 1, which is not a "
         "finite number."},
    };
    // values still holds the earlier successful read; only the message is compared here.
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadParameterRows(c.table, rows, form, values, err));
        EXPECT_EQ(err, c.message);
    }
    // A given message replaces the reader's for the age rule.
    ParameterTableForm given = form;
    // Set on a copy, so form keeps the reader's own age message. The table below breaks the rule
    // at its second entry, as 1 does not exceed 2, yet the message names neither position nor
    // value.
    given.ages = "Err: Xend must ascend.";
    EXPECT_FALSE(ReadParameterRows(Table({{"Xend", Doubles({2, 1})}, {"Force", Doubles({0, 0})}}), rows, given,
                                   values, err));
    EXPECT_EQ(err, "Err: Xend must ascend.");
}

// Single values share the row checks but not the wording: their messages carry no position. The
// test then goes through the choices for a row without a value: an error, a missing row or a
// fallback.
TEST(ReadParameterValues, SingleValuesWithTheirMessages) {
    const std::vector<ParameterRow> rows = {{"A1"}, {"Alpha1"}};
    // The form is empty, so no method is named. A row without entries and a row whose first entry
    // is empty give the same message, which ends without a full stop.
    const TableCase cases[] = {
        {"missing", Table({{"A1", Doubles({0.02})}}), "No Alpha1 property in parameter table"},
        {"no entry", Table({{"A1", Doubles({0.02})}, {"Alpha1", {}}}),
         "Err: The Alpha1 property in the parameter table holds no number"},
        {"empty entry", Table({{"A1", Doubles({0.02})}, {"Alpha1", {PropertyValue()}}}),
         "Err: The Alpha1 property in the parameter table holds no number"},
        {"text", Table({{"A1", {PropertyValue("0,02")}}, {"Alpha1", Doubles({0.1})}}),
         "Err: The A1 property in the parameter table holds \"0,02\", which is not a number."},
        {"not finite", Table({{"A1", Doubles({kNaN})}, {"Alpha1", Doubles({0.1})}}),
         "Err: The A1 property in the parameter table holds nan, which is not a finite number."},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> values;
        std::string err;
        EXPECT_FALSE(ReadParameterValues(c.table, rows, {}, values, err));
        EXPECT_EQ(err, c.message);
    }
    std::vector<double> values;
    std::string err;
    // Only the first entry of a row is read.
    ASSERT_TRUE(ReadParameterValues(Table({{"A1", Doubles({0.02, 9})}, {"alpha1", Doubles({0.1})}}), rows, {},
                                    values, err))
        << err;
    // The 9 after 0.02 is dropped without an error, and the row "alpha1" answers to the name
    // Alpha1.
    EXPECT_EQ(values, (std::vector<double>{0.02, 0.1}));
    // A row without a value reported as missing; a fallback for an absent or empty row.
    EXPECT_FALSE(ReadParameterValues(Table({{"A1", {}}, {"Alpha1", Doubles({0.1})}}), rows, {.emptyIsMissing = true},
                                     values, err));
    // A1 is present but has no entry; emptyIsMissing turns "holds no number" into the message for
    // a missing row.
    EXPECT_EQ(err, "No A1 property in parameter table");
    EXPECT_FALSE(ReadParameterValues(Table({{"A1", Doubles({0.02})}}), rows,
                                     {.emptyIsMissing = true, .missingStart = "Missing parameter: "}, values, err));
    // Alpha1 is absent altogether, so emptyIsMissing plays no part; missingStart replaces the
    // usual sentence and the name follows it.
    EXPECT_EQ(err, "Missing parameter: Alpha1");
    ASSERT_TRUE(ReadParameterValues(Table({{"OpenRate", {}}}),
                                    {{"Open", ParameterValues::Any, 0.0}, {"OpenRate", ParameterValues::NonNegative, 0.5}},
                                    {}, values, err))
        << err;
    // Open is absent and takes 0.0, OpenRate is there without entries and takes 0.5. The two
    // values of the earlier read are replaced, not added to.
    EXPECT_EQ(values, (std::vector<double>{0.0, 0.5}));
    // A fallback stands in only for a value that is not there: the -1 is present, so it is checked
    // and refused instead of being replaced by 0.0.
    EXPECT_FALSE(ReadParameterValues(Table({{"OpenRate", Doubles({-1})}}),
                                     {{"OpenRate", ParameterValues::NonNegative, 0.0}}, {.method = "HYBRID_FORCE"},
                                     values, err));
    EXPECT_EQ(err, "Err: The OpenRate property in the parameter table of HYBRID_FORCE holds -1, which is negative.");
}

// Rows of different lengths and a text are used on purpose, since LabelledColumns, unlike the
// readers, checks neither.
TEST(LabelledColumns, NameThenValuesInTableOrder) {
    PropertyTable table = Table({{"Xend", Doubles({1, 5})}, {"SF", Doubles({0.9})}});
    // Adds a row after the other two, which is why its column is expected last.
    table.At("Label") = {PropertyValue("text")};
    const PropertyMatrix columns = LabelledColumns(table);
    // Asserted so that the indexing below stays within the result.
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0], (PropertyVector{PropertyValue("Xend"), PropertyValue(1.0), PropertyValue(5.0)}));
    EXPECT_EQ(columns[1], (PropertyVector{PropertyValue("SF"), PropertyValue(0.9)}));
    EXPECT_EQ(columns[2], (PropertyVector{PropertyValue("Label"), PropertyValue("text")}));
    // No rows give no columns at all, not one empty column.
    EXPECT_TRUE(LabelledColumns(PropertyTable{}).empty());
}

}  // namespace
