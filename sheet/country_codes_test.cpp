/*
 * Runs the six worksheet lookups between numeric country codes, Alpha-2 codes, Alpha-3 codes and
 * names against small code tables, with a fake host in place of the spreadsheet. A case holds a
 * lookup, makers for its key and table handle, and the expected text; RunCases makes the records,
 * calls the lookup and compares what ShowCode reads from the result. One fixture puts its tables
 * in the object pool, the other writes them to a temporary folder used as the data directory.
 * Host, pool and data directory are singletons shared by the tests, so the fixtures must undo what
 * they set up.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/data_directory.h"
#include "store/object_file.h"
#include "store/store.h"

extern "C" {
// These have C linkage, so the linker does not compare parameter types: a changed signature has to
// be repeated here and in Lookup by hand. The first record is the key, the second the table
// handle.
HostValue* xlCountryNumToAlpha3(HostValue*, HostValue*);
HostValue* xlCountryNumToAlpha2(HostValue*, HostValue*);
HostValue* xlCountryNumToName(HostValue*, HostValue*);
HostValue* xlCountryAlpha3ToNum(HostValue*, HostValue*);
HostValue* xlCountryAlpha2ToNum(HostValue*, HostValue*);
HostValue* xlCountryNameToNum(HostValue*, HostValue*);
}

namespace {

using namespace fake_host;

// A result as text, then released: a text as it is, a number as "=" and %.17g.
std::string ShowCode(HostValue* result) {
    // ADD_FAILURE records the failure and lets the function go on to return a text; an ASSERT_
    // macro would not compile in a function that returns a value.
    if (result == nullptr) {
        ADD_FAILURE() << "no result";
        return "";
    }
    // Take hands the record back to xlAutoFree, so result must not be read after this line.
    const Returned returned = Take(result);
    if (returned.type == kHostStr) return returned.Text();
    // Any other type, such as an error value, becomes a text that names the type, so a failed
    // comparison shows what came back.
    if (returned.type != kHostNum) return "<type " + std::to_string(returned.type) + ">";
    char number[40];
    // The equals sign keeps the number 4 ("=4") apart from a text "4". Seventeen significant
    // digits tell any two doubles apart, and the longest such number still fits the buffer.
    std::snprintf(number, sizeof number, "=%.17g", returned.Num());
    return number;
}

using namespace fake_host::args;
using Lookup = HostValue* (*)(HostValue*, HostValue*);

// The range is made when the case runs, not when the table of cases is built, because a Reset of
// the host forgets its ranges.
Arg EmptyCell() {
    return [] { return FakeHost::Instance().Range({{CellNil()}}); };
}
// The record is captured by value; a text inside it stays owned by the fake host, so the lambda
// has nothing to free.
Arg OneCell(HostValue cell) {
    return [cell] { return FakeHost::Instance().Range({{cell}}); };
}

// Both records are locals that outlive the lookup, and ShowCode has copied and released the result
// before they go out of scope.
std::string Call(Lookup lookup, const Arg& key, const Arg& handle) {
    HostValue k = key();
    HostValue h = handle();
    return ShowCode(lookup(&k, &h));
}

// The fields are PropertyValue and not plain types, so that one Numeric column can mix Int, Double
// and text codes.
struct CodeRow {
    PropertyValue name, numeric, alpha2, alpha3;
};

// A code table with the given ResultsType values, column names and rows.
Object CodeTable(const PropertyVector& resultsType, const std::vector<std::string>& columns,
                 const std::vector<CodeRow>& rows, const std::string& subtable = "Codes") {
    // m_Name stays unset here: the pool takes the name as an argument of Add, and WriteFileTable
    // sets it for objects written to a file.
    Object o;
    o.m_Type = "RESULTS";
    o.SetProperty("ResultsType", resultsType);
    PropertyTable codes;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        PropertyVector column;
        for (const CodeRow& r : rows) {
            // Cells are chosen by the position of the column, not by its name. Passing "Number" as
            // the second name therefore gives a table that has the numeric codes but no Numeric
            // column, which the shape tests rely on.
            column.push_back(c == 0 ? r.name : c == 1 ? r.numeric : c == 2 ? r.alpha2 : r.alpha3);
        }
        codes.At(columns[c]) = column;
    }
    o.SetSubtable(subtable, codes);
    return o;
}

// The order must match the positions used in CodeTable: name, numeric, Alpha-2, Alpha-3.
const std::vector<std::string> kColumns = {"Name", "Numeric", "Alpha-2", "Alpha-3"};
// A property is a list of values, here with one entry; the lookups test the first entry.
const PropertyVector kCountryCode = {PropertyValue("COUNTRYCODE")};

// Afghanistan 4 as an Int, Algeria 12 as a Double, a second row with code 4,
// and a code written as the text 004 (which counts as 0).
std::vector<CodeRow> SampleRows() {
    // Tests change rows by index (0 is Afghanistan, 1 is Albania), so new rows belong at the end.
    // Both text codes count as 0: looking up 0 gives TC, the first of them, while T2 leads back to
    // 0 and the number 5 finds nothing.
    return {
        {PropertyValue("Afghanistan"), PropertyValue(4), PropertyValue("AF"), PropertyValue("AFG")},
        {PropertyValue("Albania"), PropertyValue(8), PropertyValue("AL"), PropertyValue("ALB")},
        {PropertyValue("Algeria"), PropertyValue(12.0), PropertyValue("DZ"), PropertyValue("DZA")},
        {PropertyValue("Repeated Four"), PropertyValue(4), PropertyValue("R4"), PropertyValue("RP4")},
        {PropertyValue("Text Code"), PropertyValue("004"), PropertyValue("TC"), PropertyValue("TXC")},
        {PropertyValue("Text Code Again"), PropertyValue("5"), PropertyValue("T2"), PropertyValue("TX2")},
    };
}

// Gives a test a freshly reset host and the default table in the pool, and takes its tables out
// again afterwards.
class CountryCodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting first starts the count of coerced copies at zero, so the check in TearDown
        // speaks for this test alone.
        FakeHost::Instance().Reset();
        ObjectPool::Instance().Add("ISO3166-1", "RESULTS", CodeTable(kCountryCode, kColumns, SampleRows()));
    }
    void TearDown() override {
        // Two of the tests have already deleted this table when they arrive here, so Delete has to
        // accept a name that is no longer in the pool.
        ObjectPool::Instance().Delete("ISO3166-1", "RESULTS");
        // The pool outlives the fixture; a table left behind would be visible to later tests.
        for (const std::string& name : m_Stored) ObjectPool::Instance().Delete(name, "RESULTS");
        EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0) << "a coerced copy was kept";
    }
    // Stores a RESULTS object for this test only.
    void Store(const std::string& name, const Object& o) {
        ObjectPool::Instance().Add(name, "RESULTS", o);
        // TearDown deletes the noted names under the type RESULTS. An object added under another
        // type has to be deleted by the test itself.
        m_Stored.push_back(name);
    }

    // GoogleTest builds a new fixture object for each test, so the list starts empty.
    std::vector<std::string> m_Stored;
};

// The key and handle are makers, not records, so a table of cases can be written down before any
// reference exists. The expected text is compared by content, since the other side is a
// std::string.
struct Case {
    const char* what;
    Lookup lookup;
    Arg key;
    Arg handle;
    const char* expected;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The trace lasts to the end of the loop body and adds the case's description to a failure
        // of either check below.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Call(c.lookup, c.key, c.handle), c.expected);
        // Checked after each case so that a kept copy is reported with the case that caused it.
        // The count is not reset in between, so the cases after it fail as well.
        EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0);
    }
}

TEST_F(CountryCodesTest, LookupsInTheDefaultTable) {
    // A missing handle means the table ISO3166-1, and a counter such as ":5" is dropped before the
    // table is looked for. Names match in any case and without trailing blanks, so "aLGERIA \t"
    // finds Algeria and gives 12. Rows are taken from the top: code 4 stands in the first and
    // fourth rows and gives Afghanistan, not Repeated Four.
    RunCases({
        {"number to Alpha-3", xlCountryNumToAlpha3, Num(4), Missing(), "AFG"},
        {"number to Alpha-2", xlCountryNumToAlpha2, Num(8), Missing(), "AL"},
        {"number to name, stored as a Double", xlCountryNumToName, Num(12), Missing(), "Algeria"},
        {"Numeric from a one-cell reference", xlCountryNumToAlpha3, OneCell(CellNum(12)), Missing(), "DZA"},
        {"Alpha-3 to number", xlCountryAlpha3ToNum, Text("AFG"), Missing(), "=4"},
        {"Alpha-2 to number", xlCountryAlpha2ToNum, Text("DZ"), Missing(), "=12"},
        {"name to number", xlCountryNameToNum, Text("Albania"), Missing(), "=8"},
        {"name in any case with trailing blanks", xlCountryNameToNum, Text("aLGERIA \t"), Missing(), "=12"},
        {"the first of two equal codes", xlCountryNumToName, Num(4), Missing(), "Afghanistan"},
        {"a code written as a text is 0", xlCountryNumToAlpha2, Num(0), Missing(), "TC"},
        {"its codes still lead back to 0", xlCountryAlpha2ToNum, Text("T2"), Missing(), "=0"},
        {"the handle with a counter", xlCountryNumToAlpha3, Num(4), Text("ISO3166-1:5"), "AFG"},
        {"the handle named", xlCountryAlpha3ToNum, Text("ALB"), Text("ISO3166-1"), "=8"},
        {"the handle from a one-cell reference", xlCountryAlpha3ToNum, Text("ALB"), OneCell(CellText("ISO3166-1")),
         "=8"},
    });
}

// The key is compared as it is and cut to a whole number just for the message. So 4.5 does not
// find code 4, and -0.5 does not find the text codes that count as 0, though the message says 0.
TEST_F(CountryCodesTest, KeysThatMatchNothing) {
    // Cutting goes toward zero: -3.7 is shown as -3, where rounding down would give -4. The cases
    // around 2147483647 show that the message does not wrap at 32 bits. Codes, unlike names, must
    // match exactly in case and blanks, and the message repeats the key unchanged, hence the two
    // spaces after "AFG ".
    RunCases({
        {"4.5 is reported as 4", xlCountryNumToName, Num(4.5), Missing(), "4 is not a recognized numeric country code"},
        {"-3.7 as -3", xlCountryNumToName, Num(-3.7), Missing(), "-3 is not a recognized numeric country code"},
        {"-0.5 as 0", xlCountryNumToAlpha2, Num(-0.5), Missing(), "0 is not a recognized numeric country code"},
        {"5 does not find the text 5", xlCountryNumToAlpha3, Num(5), Missing(),
         "5 is not a recognized numeric country code"},
        {"the largest 32-bit number", xlCountryNumToAlpha3, Num(2147483647.9), Missing(),
         "2147483647 is not a recognized numeric country code"},
        {"just beyond 32 bits", xlCountryNumToAlpha3, Num(2147483648.5), Missing(),
         "2147483648 is not a recognized numeric country code"},
        {"1e10", xlCountryNumToAlpha3, Num(1e10), Missing(), "10000000000 is not a recognized numeric country code"},
        {"-1e10", xlCountryNumToAlpha2, Num(-1e10), Missing(), "-10000000000 is not a recognized numeric country code"},
        {"1e300", xlCountryNumToName, Num(1e300), Missing(),
         "1e+300 is not a recognized numeric country code"},
        {"a lower-case code", xlCountryAlpha2ToNum, Text("af"), Missing(),
         "af is not a recognized Alpha-2 country code"},
        {"a code with a trailing blank", xlCountryAlpha3ToNum, Text("AFG "), Missing(),
         "AFG  is not a recognized Alpha-3 country code"},
        {"an Alpha-2 code as Alpha-3", xlCountryAlpha3ToNum, Text("AF"), Missing(),
         "AF is not a recognized Alpha-3 country code"},
        {"a name with a leading blank", xlCountryNameToNum, Text(" Albania"), Missing(),
         " Albania is not a recognized country name"},
        {"the empty name", xlCountryNameToNum, Text(""), Missing(), " is not a recognized country name"},
    });
}

// Arguments of the wrong type are refused, not converted: the text 004 is no number, TRUE is not 1
// and an empty cell is neither 0 nor an empty text.
TEST_F(CountryCodesTest, ArgumentMessages) {
    // These messages begin with "Err: ", unlike those for a key or table that is not found. With
    // both arguments wrong, Numeric is the one reported. An empty cell as CodeHandle is an error,
    // while a missing CodeHandle selects the default table.
    RunCases({
        {"Numeric a text", xlCountryNumToAlpha2, Text("004"), Missing(), "Err: Could not convert Numeric to a float"},
        {"Numeric TRUE", xlCountryNumToAlpha2, Bool(true), Missing(), "Err: Could not convert Numeric to a float"},
        {"Numeric an empty cell", xlCountryNumToName, EmptyCell(), Missing(),
         "Err: Could not convert Numeric to a float"},
        {"Numeric missing", xlCountryNumToAlpha3, Missing(), Missing(), "Err: Could not convert Numeric to a float"},
        {"Numeric before CodeHandle", xlCountryNumToAlpha3, Text("x"), Num(1),
         "Err: Could not convert Numeric to a float"},
        {"Alpha3 a number", xlCountryAlpha3ToNum, Num(4), Missing(), "Err: Could not convert Alpha3 to a string"},
        {"Alpha2 a number", xlCountryAlpha2ToNum, Num(4), Missing(), "Err: Could not convert Alpha2 to a string"},
        {"Name a logical", xlCountryNameToNum, Bool(false), Missing(), "Err: Could not convert Name to a string"},
        {"Name an empty cell", xlCountryNameToNum, EmptyCell(), Missing(), "Err: Could not convert Name to a string"},
        {"CodeHandle a number", xlCountryNumToAlpha3, Num(4), Num(1), "Err: Could not convert CodeHandle to a string"},
        {"CodeHandle an empty cell", xlCountryAlpha2ToNum, Text("AF"), EmptyCell(),
         "Err: Could not convert CodeHandle to a string"},
        {"CodeHandle an error value", xlCountryNameToNum, Text("Albania"), [] { return CellErr(kHostErrNA); },
         "Err: Could not convert CodeHandle to a string"},
    });
}

TEST_F(CountryCodesTest, FindingTheTable) {
    // Property value, column names and subtable name all differ in case from the usual ones, and
    // the table must still be found.
    Store("CC_LOWER", CodeTable({PropertyValue("countrycode")}, {"name", "numeric", "alpha-2", "ALPHA-3"}, SampleRows(),
                                "codes"));
    // Case is ignored in the ResultsType but a trailing blank is not, so this table counts as not
    // found.
    Store("CC_BLANK", CodeTable({PropertyValue("COUNTRYCODE ")}, kColumns, SampleRows()));
    Store("CC_NO_VALUE", CodeTable({}, kColumns, SampleRows()));
    Store("CC_CSDATA", CodeTable({PropertyValue("CSDATA")}, kColumns, SampleRows()));
    Store("CC_SECOND", CodeTable({PropertyValue("COUNTRYCODE"), PropertyValue("other")}, kColumns, SampleRows()));
    // Added directly because Store files objects under RESULTS. The contents are a valid code
    // table, so the type in the pool is the one reason for not finding it.
    ObjectPool::Instance().Add("CC_OTHER_TYPE", "CSDATA", CodeTable(kCountryCode, kColumns, SampleRows()));
    // The message repeats the handle as it was given, counter included, as in CC_CSDATA:3. Object
    // names are compared with their case, unlike the names inside a table.
    RunCases({
        {"ResultsType and names in lower case", xlCountryNumToAlpha3, Num(8), Text("CC_LOWER"), "ALB"},
        {"ResultsType with a trailing blank", xlCountryNumToAlpha3, Num(8), Text("CC_BLANK"),
         "Could not find results object CC_BLANK with ResultsType COUNTRYCODE"},
        {"ResultsType without a value", xlCountryNumToAlpha3, Num(8), Text("CC_NO_VALUE"),
         "Could not find results object CC_NO_VALUE with ResultsType COUNTRYCODE"},
        {"a RESULTS object of another ResultsType", xlCountryAlpha3ToNum, Text("ALB"), Text("CC_CSDATA:3"),
         "Could not find results object CC_CSDATA:3 with ResultsType COUNTRYCODE"},
        {"only the first ResultsType value counts", xlCountryAlpha3ToNum, Text("ALB"), Text("CC_SECOND"), "=8"},
        {"an object of another type", xlCountryNumToAlpha3, Num(8), Text("CC_OTHER_TYPE"),
         "Could not find results object CC_OTHER_TYPE with ResultsType COUNTRYCODE"},
        {"names are case-sensitive", xlCountryNumToAlpha3, Num(4), Text("iso3166-1"),
         "Could not find results object iso3166-1 with ResultsType COUNTRYCODE"},
        {"no such object", xlCountryNameToNum, Text("Albania"), Text("CC_NONE"),
         "Could not find results object CC_NONE with ResultsType COUNTRYCODE"},
    });
    // TearDown would miss this object, since it deletes under the type RESULTS.
    ObjectPool::Instance().Delete("CC_OTHER_TYPE", "CSDATA");
    ObjectPool::Instance().Delete("ISO3166-1", "RESULTS");
    // With the default table gone, a missing handle is reported under the default name and not as
    // a missing argument.
    EXPECT_EQ(Call(xlCountryNumToAlpha3, Num(4), Missing()),
              "Could not find results object ISO3166-1 with ResultsType COUNTRYCODE");
}

TEST_F(CountryCodesTest, TheShapeOfTheTable) {
    std::vector<CodeRow> rows = SampleRows();
    Store("CC_NO_CODES", CodeTable(kCountryCode, kColumns, rows, "Other"));
    // Lacks both Name and Alpha-3, so the message about Name proves that it is tested before
    // Alpha-3.
    Store("CC_NO_NAME", CodeTable(kCountryCode, {"Country", "Numeric", "Alpha-2", "Region"}, rows));
    Store("CC_NO_NUMERIC", CodeTable(kCountryCode, {"Name", "Number", "Alpha-2", "Alpha-3"}, rows));
    Store("CC_NO_ALPHA2", CodeTable(kCountryCode, {"Name", "Numeric", "Alpha2", "Alpha-3"}, rows));
    Store("CC_NO_ALPHA3", CodeTable(kCountryCode, {"Name", "Numeric", "Alpha-2", "Alpha 3"}, rows));
    Object shortColumn = CodeTable(kCountryCode, kColumns, rows);
    // Leaves five Alpha-3 cells beside six in the other columns; just the last row is incomplete.
    shortColumn.m_Subtables.At("Codes").At("Alpha-3").pop_back();
    Store("CC_SHORT", shortColumn);
    Object extra = CodeTable(kCountryCode, kColumns, rows);
    // One cell against six rows: the size of a column the lookups do not use must not matter.
    extra.m_Subtables.At("Codes").At("Region") = {PropertyValue("Asia")};
    extra.SetProperty("Source", {PropertyValue("test")});
    Store("CC_EXTRA", extra);
    // The whole shape is tested before the key is searched. A missing Alpha-3 column stops even a
    // lookup from number to Alpha-2, and the short column is refused although key 4 stands in the
    // first row, where all four cells exist.
    RunCases({
        {"no Codes subtable", xlCountryNumToAlpha3, Num(4), Text("CC_NO_CODES:2"),
         "No Codes subtable in CC_NO_CODES:2."},
        {"no Name column, tested first", xlCountryNumToAlpha3, Num(4), Text("CC_NO_NAME"),
         "No Name column in Codes subtable of CC_NO_NAME."},
        {"no Numeric column", xlCountryAlpha3ToNum, Text("AFG"), Text("CC_NO_NUMERIC"),
         "No Numeric column in Codes subtable of CC_NO_NUMERIC."},
        {"no Alpha-2 column", xlCountryAlpha3ToNum, Text("AFG"), Text("CC_NO_ALPHA2"),
         "No Alpha-2 column in Codes subtable of CC_NO_ALPHA2."},
        {"no Alpha-3 column", xlCountryNumToAlpha2, Num(4), Text("CC_NO_ALPHA3"),
         "No Alpha-3 column in Codes subtable of CC_NO_ALPHA3."},
        {"a short column, key in the first row", xlCountryNumToAlpha2, Num(4), Text("CC_SHORT"),
         "Name, Numeric, Alpha-2, and Alpha-3 columns must have same size"},
        {"a short column, name lookup", xlCountryNameToNum, Text("Afghanistan"), Text("CC_SHORT"),
         "Name, Numeric, Alpha-2, and Alpha-3 columns must have same size"},
        {"further columns and properties are ignored", xlCountryNumToName, Num(8), Text("CC_EXTRA"), "Albania"},
    });
}

// Nothing is cached: a replaced or deleted table counts from the next call.
TEST_F(CountryCodesTest, TheTableIsReadAtEveryCall) {
    // This first call gives a cache, if there were one, the chance to keep AFG; the calls below
    // must then show the changed table.
    EXPECT_EQ(Call(xlCountryNumToAlpha3, Num(4), Missing()), "AFG");
    std::vector<CodeRow> rows = SampleRows();
    rows[0].alpha3 = PropertyValue("AFX");
    // Adding under a name already in the pool replaces the object there.
    ObjectPool::Instance().Add("ISO3166-1", "RESULTS", CodeTable(kCountryCode, kColumns, rows));
    EXPECT_EQ(Call(xlCountryNumToAlpha3, Num(4), Missing()), "AFX");
    EXPECT_EQ(Call(xlCountryNumToAlpha3, Num(4), Text("ISO3166-1:1")), "AFX");
    ObjectPool::Instance().Delete("ISO3166-1", "RESULTS");
    EXPECT_EQ(Call(xlCountryNumToAlpha3, Num(4), Missing()),
              "Could not find results object ISO3166-1 with ResultsType COUNTRYCODE");
}

// Tables kept as files in the Results folder of a data directory made for
// the test; the add-in's data directory is pointed there and back.
class CountryCodesDataDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeHost::Instance().Reset();
        // Read before the load below moves the data directory, so that TearDown can put it back.
        m_Previous = DataDirectory::Instance().GetPath();
        // The process number keeps test processes running at the same time out of each other's
        // folder.
        m_Folder = std::filesystem::temp_directory_path() / ("ombry-country-codes-" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process number may have left; a folder that
        // does not exist is no error.
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder / "Results");
        std::vector<CodeRow> rows = SampleRows();
        std::ofstream file(m_Folder / "Results" / "codes.txt");
        // Written before the Alpha-3 code of row 1 changes, so code 8 is ALB in this table and FIL
        // in the ones that follow.
        WriteFileTable(file, "CC_FILE", kCountryCode, rows);
        // A file table under the name of a pool object that is no code table.
        rows[1].alpha3 = PropertyValue("FIL");
        WriteFileTable(file, "CC_SHADOW", kCountryCode, rows);
        // And one under the name of a pool code table, which wins.
        WriteFileTable(file, "CC_BOTH", kCountryCode, rows);
        WriteFileTable(file, "CC_FILE_CSDATA", {PropertyValue("CSDATA")}, rows);
        file.close();
        // Tested after close, which flushes the stream, so a failed open or write shows up here
        // and not as a puzzling lookup failure.
        ASSERT_TRUE(file);
        std::string error;
        // A fatal failure here skips the test body, but TearDown still runs and restores the data
        // directory.
        ASSERT_TRUE(LoadObjsFromDataDirectory(m_Folder.string(), error)) << error;
    }
    void TearDown() override {
        std::string error;
        // The data directory is pointed back before the folder it names is removed.
        SetDataDirectory(m_Previous, error);
        std::filesystem::remove_all(m_Folder);
        // The test body adds these two, not SetUp; they are deleted here so that they go even if
        // the test stops early.
        ObjectPool::Instance().Delete("CC_SHADOW", "RESULTS");
        ObjectPool::Instance().Delete("CC_BOTH", "RESULTS");
        EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0);
    }
    static void WriteFileTable(std::ostream& out, const std::string& name, const PropertyVector& resultsType,
                               const std::vector<CodeRow>& rows) {
        Object o = CodeTable(resultsType, kColumns, rows);
        // In a file the object carries its own name, and this is the name a handle has to give.
        o.m_Name = name;
        WriteObject(out, o);
        out << "\n";
    }

    std::string m_Previous;
    std::filesystem::path m_Folder;
};

TEST_F(CountryCodesDataDirectoryTest, TablesAreReadFromTheFolder) {
    std::vector<CodeRow> rows = SampleRows();
    // Marks the pool's tables: for code 8 the answer POL comes from the pool and FIL from the
    // folder.
    rows[1].alpha3 = PropertyValue("POL");
    // Same name as a code table in the folder but another ResultsType, so the search has to pass
    // over it and go on to the file.
    ObjectPool::Instance().Add("CC_SHADOW", "RESULTS", CodeTable({PropertyValue("CSDATA")}, kColumns, rows));
    ObjectPool::Instance().Add("CC_BOTH", "RESULTS", CodeTable(kCountryCode, kColumns, rows));
    // The pool is asked first, but an object there counts just when it is a COUNTRYCODE table;
    // otherwise the folder is searched by the same rule. Hence CC_SHADOW gives FIL, CC_BOTH gives
    // POL, and CC_FILE_CSDATA is found in neither.
    RunCases({
        {"a table only in the folder", xlCountryNumToAlpha3, Num(4), Text("CC_FILE"), "AFG"},
        {"texts read back from the file", xlCountryNameToNum, Text("algeria"), Text("CC_FILE:0"), "=12"},
        {"an Int and a Double code read back", xlCountryNumToAlpha2, Num(12), Text("CC_FILE"), "DZ"},
        {"a CSDATA object in the pool gives way", xlCountryNumToAlpha3, Num(8), Text("CC_SHADOW"), "FIL"},
        {"a code table in the pool comes first", xlCountryNumToAlpha3, Num(8), Text("CC_BOTH"), "POL"},
        {"a file object of another ResultsType", xlCountryNumToAlpha3, Num(8), Text("CC_FILE_CSDATA"),
         "Could not find results object CC_FILE_CSDATA with ResultsType COUNTRYCODE"},
        {"names in the folder are case-sensitive", xlCountryNumToAlpha3, Num(8), Text("cc_file"),
         "Could not find results object cc_file with ResultsType COUNTRYCODE"},
    });
    // The file is read at every call: once it is gone the table is not found.
    std::filesystem::remove_all(m_Folder);
    EXPECT_EQ(Call(xlCountryNumToAlpha3, Num(4), Text("CC_FILE")),
              "Could not find results object CC_FILE with ResultsType COUNTRYCODE");
}

}  // namespace
