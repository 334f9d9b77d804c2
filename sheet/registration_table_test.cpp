/*
 * Checks the registration table from several sides: the shape of each row, agreement between type
 * text, argument text and helps, the order of names, text lengths and chosen wordings.
 * ArgumentCount derives the arity from a row's argument text, and the shape tests compare the
 * other slots with it. RowTrace labels failures with the row they come from. Row numbers are
 * written out in many tests, so inserting or moving a row means updating them.
 */
#include "sheet/registration_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Also the index of the first argument help, since the fixed texts take indexes 0 to 8.
constexpr std::size_t kFixedTexts = 9;  // procedure .. function help

// Number of arguments named by an argument text such as "MortHandle,[Age],[Cause]".
std::size_t ArgumentCount(std::string_view argumentText) {
    // Without this case an empty text would have no commas and still count as one argument. Row 0
    // takes none.
    if (argumentText.empty()) {
        return 0;
    }
    // Arguments are one more than the commas between them: "MortHandle,[Age],[Cause]" has two
    // commas and gives 3. Brackets make no difference, so optional arguments count too.
    return static_cast<std::size_t>(std::count(argumentText.begin(), argumentText.end(), ',')) + 1;
}

std::string RowTrace(std::size_t index) {
    // A row missing from the initialiser would be all null, and appending a null char pointer to a
    // std::string is undefined, so the label falls back to a fixed word.
    const char* procedure = kRegistrationTable[index][0];
    return "row " + std::to_string(index) + " " + (procedure != nullptr ? procedure : "(null)");
}

TEST(RegistrationTable, HasSixtyTwoRowsEachWithItsFixedSlots) {
    ASSERT_EQ(kRegistrationTable.size(), 62u);
    for (std::size_t r = 0; r < kRegistrationTable.size(); ++r) {
        SCOPED_TRACE(RowTrace(r));
        const RegistrationRow& row = kRegistrationTable[r];
        // Ten is the least a row can have: nine fixed texts and the closing empty help of a
        // function without arguments. ASSERT stops the test here because the checks below read
        // row[0] to row[8] as C strings.
        ASSERT_GE(RowTextCount(row), kFixedTexts + 1);
        EXPECT_EQ(std::string_view(row[0]).substr(0, 2), "xl");
        EXPECT_STREQ(row[4], "1");
        EXPECT_STREQ(row[5], "Ombry");
        EXPECT_STREQ(row[6], "");
        EXPECT_STREQ(row[7], "");
        EXPECT_STRNE(row[8], "");
    }
}

// The host learns the arity from the type text: it must agree with the argument text.
TEST(RegistrationTable, TypeTextHasOneLetterPerArgumentAndOnlyGetObjIsVolatile) {
    for (std::size_t r = 0; r < kRegistrationTable.size(); ++r) {
        SCOPED_TRACE(RowTrace(r));
        const RegistrationRow& row = kRegistrationTable[r];
        std::string_view type = row[1];
        const bool isVolatile = !type.empty() && type.back() == '!';
        // 25 is the index of GetObj, so this ties the mark to that one row.
        EXPECT_EQ(isVolatile, r == 25);
        if (isVolatile) {
            // Drops the mark so that letters alone are counted: "RRR!" becomes "RRR", which fits
            // two arguments.
            type.remove_suffix(1);
        }
        EXPECT_EQ(type.find_first_not_of('R'), std::string_view::npos) << row[1];
        // The extra letter is the first one, which stands for the return value. Row 0 shows the
        // smallest case: "R" with no arguments, 1 = 0 + 1.
        EXPECT_EQ(type.size(), ArgumentCount(row[3]) + 1) << row[3];
    }
}

// Every argument has a non-empty help; one empty help closes the row if a slot is left.
TEST(RegistrationTable, ArgumentHelpsFollowedByOneEmptyHelpWhileSlotsRemain) {
    for (std::size_t r = 0; r < kRegistrationTable.size(); ++r) {
        SCOPED_TRACE(RowTrace(r));
        const RegistrationRow& row = kRegistrationTable[r];
        const std::size_t arity = ArgumentCount(row[3]);
        // The cap matters for 20 arguments: 9 + 20 + 1 = 30 is cut to 29. With 19 arguments the
        // sum is exactly 29, and SurvFrac with three gives 13.
        const std::size_t texts = std::min(kFixedTexts + arity + 1, kRegistrationSlots);
        // Has to hold before the loop below, which reads these slots as C strings.
        ASSERT_EQ(RowTextCount(row), texts);
        const std::size_t helpsEnd = std::min(kFixedTexts + arity, kRegistrationSlots);
        for (std::size_t slot = kFixedTexts; slot < helpsEnd; ++slot) {
            EXPECT_STRNE(row[slot], "") << "argument help in slot " << slot + 1;
        }
        // With 20 arguments helpsEnd is 29, one past the last slot, so there is no closing help to
        // read.
        if (helpsEnd < kRegistrationSlots) {
            EXPECT_STREQ(row[helpsEnd], "");
        }
    }
}

// Lists the rows with no null slot, the ones where RowTextCount stops at the array size. Adding an
// argument to row 19 or 30 would take the slot of its closing empty help.
TEST(RegistrationTable, OnlyRowsThreeFourNineteenAndThirtyAreFull) {
    for (std::size_t r = 0; r < kRegistrationTable.size(); ++r) {
        SCOPED_TRACE(RowTrace(r));
        const bool full = r == 3 || r == 4 || r == 19 || r == 30;
        EXPECT_EQ(RowTextCount(kRegistrationTable[r]) == kRegistrationSlots, full);
    }
    // Twenty argument helps leave no room for the closing empty help.
    EXPECT_STREQ(kRegistrationTable[3][28], "Optional. If not specified then not added to vector");
    EXPECT_STREQ(kRegistrationTable[4][28], "Optional. If not specified then not added to matrix");
    // Nineteen helps: the closing empty help takes the last slot.
    EXPECT_STREQ(kRegistrationTable[19][28], "");
    EXPECT_STREQ(kRegistrationTable[30][28], "");
}

TEST(RowTextCount, StopsAtTheFirstNullSlot) {
    EXPECT_EQ(RowTextCount(kRegistrationTable[0]), 10u);
    // The empty braces set every pointer to null, so the count stops at once.
    EXPECT_EQ(RowTextCount(RegistrationRow{}), 0u);
    RegistrationRow gap{"a", "b", nullptr, "d"};
    EXPECT_EQ(RowTextCount(gap), 2u);
    // Declared without braces, the array holds indeterminate pointers until fill sets them, so
    // fill has to come before the count.
    RegistrationRow full;
    full.fill("x");
    EXPECT_EQ(RowTextCount(full), kRegistrationSlots);
}

// The host registers each function under its worksheet name, in this order.
TEST(RegistrationTable, ProceduresAndWorksheetNamesInTableOrder) {
    // The array has a fixed size, so a name too many does not compile.
    constexpr const char* kNames[kRegistrationRows] = {
        "Ombry", "ColSort", "Resize", "MakeVector", "MakeMatrix", "Append", "QVTranspose",
        "MakeGrid", "MatrixToList", "ListToMatrix", "FillMatrix", "InterpMatrixValue",
        "MatrixInterp", "CountryNumToAlpha3", "CountryNumToAlpha2", "CountryNumToName",
        "CountryAlpha3ToNum", "CountryAlpha2ToNum", "CountryNameToNum", "CreateObj", "CloneObj",
        "DeleteObjs", "DisplayObj", "DisplayObjLabels", "DisplaySubtableNames", "GetObj",
        "GetObjInfo", "GridToObject", "ListObjs", "LoadObjs", "ModifyObj", "SaveObjs",
        "LoadObjsFromDataDirectory", "SurvFrac", "DeathRate", "Deaths", "DeathProb", "SurvProb",
        "YearsLived", "YearsLivedAfter", "LifeExp", "GetMortParams", "DeathDist", "DyingProb",
        "SDSurvFrac", "SDYearsLived", "SDYearsLivedAfter", "CreateScenarioMort", "FertRate",
        "TotalFertRate", "GetFertParams", "NetReproRate", "Births", "Number", "TotalNumber",
        "GetPCurveParams", "MigrationProb", "GetMigrationParams", "MigrationRatio",
        "CalibReturnMigration", "MultiYearMigrationProb", "CreateOneYearMig"};
    for (std::size_t r = 0; r < kRegistrationRows; ++r) {
        SCOPED_TRACE(RowTrace(r));
        EXPECT_STREQ(kRegistrationTable[r][2], kNames[r]);
        // Every procedure is "xl" plus its worksheet name, except the sort: ColSort is xlSort.
        const std::string procedure = r == 1 ? "xlSort" : std::string("xl") + kNames[r];
        // One side is a std::string, so this compares characters and not addresses.
        EXPECT_EQ(kRegistrationTable[r][0], procedure);
    }
}

// Texts reach the host as counted strings of at most 255 characters.
TEST(RegistrationTable, EveryTextFitsACountedHostString) {
    for (std::size_t r = 0; r < kRegistrationTable.size(); ++r) {
        SCOPED_TRACE(RowTrace(r));
        const RegistrationRow& row = kRegistrationTable[r];
        // Stopping at RowTextCount keeps strlen away from null slots.
        for (std::size_t slot = 0; slot < RowTextCount(row); ++slot) {
            EXPECT_LE(std::strlen(row[slot]), 255u) << "slot " << slot + 1;
        }
    }
}

// Compares two rows text by text (the slots hold pointers, so == would compare addresses).
void ExpectSameTexts(const RegistrationRow& actual, const RegistrationRow& expected) {
    // Goes through all slots, not just the texts: an expected row of 10 texts has null in the
    // remaining 19, and the actual row must have null there too.
    for (std::size_t slot = 0; slot < kRegistrationSlots; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot + 1));
        if (expected[slot] == nullptr) {
            EXPECT_EQ(actual[slot], nullptr);
        } else {
            // ASSERT leaves this helper but not the calling test, so later rows are still
            // compared.
            ASSERT_NE(actual[slot], nullptr);
            EXPECT_STREQ(actual[slot], expected[slot]);
        }
    }
}

TEST(RegistrationTable, TellingRowsSlotBySlot) {
    {
        // The inner braces end this trace before the next row is compared, so its label does not
        // appear on failures of row 25.
        SCOPED_TRACE(RowTrace(0));
        ExpectSameTexts(kRegistrationTable[0],
                        {"xlOmbry", "R", "Ombry", "", "1", "Ombry", "", "", "Ombry version", ""});
    }
    {
        SCOPED_TRACE(RowTrace(25));
        ExpectSameTexts(
            kRegistrationTable[25],
            {"xlGetObj", "RRR!", "GetObj", "Handle,ObjectType", "1", "Ombry", "", "",
             "Returns the handle and instance of an objet or an error message if the object "
             "does not exist. This function is volatile",
             "Name of the object", "Type of the object", ""});
    }
}

// Help texts are shown to users exactly as written, slips included.
struct HelpCase {
    // Counts from 0, unlike slot: {33, 11} means kRegistrationTable[33][10], the help for the
    // second argument of SurvFrac.
    std::size_t row;
    std::size_t slot;  // 1-based, as in the row layout
    const char* text;
};
constexpr HelpCase kHelps[] = {
    {1, 9, "Sorts rows of a range by a specified colum."},
    {1, 12, "Optional. If <> 0 then sorts in ascending order, else if == 0 sorts descending. "
            "Defaults to 1"},
    {5, 9, "Appends up to three range on to the end of a range."},
    {9, 13, "Optional. The type of label. Can be 'NUMBER', 'DATE', 'STRING' or 'INTERVAL'. "
            "Defaults to 'NUMBER'."},
    {13, 11, "Optional. Results handle with ResultsType=COUNTRYCODE. Defaults to ISO3166-1"},
    {18, 10, "Country Name"},
    {19, 4, "Handle,ObjectType,BodyProps,BodyValues,[TableName],[TableCols],[TableValues],"
            "[TableName2],[TableCols2],[TableValues2],[TableName3],[TableCols3],[TableValues3],"
            "[TableName4],[TableCols4],[TableValues4],[TableName5],[TableCols5],[TableValues5]"},
    {19, 28, "Table 5 values"},
    {20, 23, "Optional. The new body body of new subtable. If missing the subtable is removed "
             "from the object"},
    {21, 11, "The type of objects to delete. If empty string then deletes all objectes"},
    {27, 9, "Creates and object from a grid"},
    {30, 28, "Optional. If not given, drops the column within the subtable. Else the table is "
             "modified using as many values as are given."},
    {31, 13, "Optional. A number. If =1 then objects are appended to the file if it already "
             "exists.. Defaults to 0."},
    {33, 11, "Optional. The age. If not specified returns all nodes nodes, survival fraction and "
             "years lived used to build the curve."},
    {35, 9, "Returns number of deaths in age interval [Age,Age+AgeInterval)."},
    {46, 11, "A comma-separated list of cause-of-death codes"},
    {47, 9, "Creates a mortaliy object by applying a scenario to an existing mortality"},
    {52, 9, "Returns the number of biths per annum"},
    {58, 13, "A comma-separated list of destination population codes"},
    {61, 11, "The multi-year migration object."},
};

TEST(RegistrationTable, HelpTextsVerbatim) {
    for (const HelpCase& c : kHelps) {
        SCOPED_TRACE(RowTrace(c.row) + " slot " + std::to_string(c.slot));
        // Turns the slot, counted from 1, into an array index: slot 9 is index 8, the function
        // help, and slot 4 is index 3, the argument text.
        const char* text = kRegistrationTable[c.row][c.slot - 1];
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
