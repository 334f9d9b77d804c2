/*
 * Tests the worksheet procedures that save objects, load them and name the data directory, using
 * real files in a temporary folder. The fixture puts three objects of a test type into the shared
 * pool, so a later load of the same names shows up as a higher number in the handle. Arguments are
 * built as host cells, and results are read and freed through Take, TakeText or Rows. Besides the
 * answers, the tests check what ended up in the file and in the pool, since a failed load must
 * leave the pool as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/data_directory.h"
#include "store/object_file.h"
#include "store/store.h"
#include "store/store_testing.h"

extern "C" {
// These must match the definitions by hand, as C linkage does not check the parameters.
HostValue* xlSaveObjs(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlLoadObjs(HostValue*, HostValue*, HostValue*);
HostValue* xlLoadObjsFromDataDirectory(HostValue*);
}

namespace {

using namespace fake_host;

namespace fs = std::filesystem;

// A type of its own lets TearDown find and delete what the tests stored without touching other
// objects.
constexpr const char* kType = "FILETEST_XL";

using store_testing::TempDir;

// Binary mode keeps line ends as they are, so the comparison is byte for byte. A file that cannot
// be opened reads as an empty text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cells of an array result as texts, row by row; handed back afterwards.
std::vector<std::vector<std::string>> Rows(HostValue* result) {
    std::vector<std::vector<std::string>> rows;
    const Returned returned = Take(result);
    if (returned.type != kHostMulti) {
        ADD_FAILURE() << "no array: " << (returned.type == kHostStr ? returned.Text() : "");
        return rows;
    }
    // Only texts are kept; a number would come out as an empty string.
    for (int r = 0; r < returned.rows; ++r) {
        rows.emplace_back();
        for (int c = 0; c < returned.columns; ++c) rows.back().push_back(returned.At(r, c).text);
    }
    return rows;
}

Object Stored(const std::string& name) {
    Object o;
    o.m_Name = name;
    o.m_Type = kType;
    o.SetProperty("StartAge", {PropertyValue(0)});
    o.SetProperty("Rates", {PropertyValue(1e-11), PropertyValue(0.25)});
    return o;
}

class FileFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeHost::Instance().Reset();
        // The first store of a name has number 0, so the next one in a test answers with ":1".
        for (const char* name : {"M1", "M2", "N1"}) ObjectPool::Instance().Add(name, kType, Stored(name));
    }
    void TearDown() override {
        EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0) << "a coerced copy was kept";
        for (const std::string& name : ObjectPool::Instance().ListNames(kType)) ObjectPool::Instance().Delete(name, kType);
    }
    // Each cell becomes a row of its own, so one cell gives a 1 by 1 range. The range belongs to
    // the fake host and lasts until the next Reset.
    static HostValue Column(const std::vector<HostValue>& cells) {
        std::vector<std::vector<HostValue>> rows;
        for (const HostValue& c : cells) rows.push_back({c});
        return FakeHost::Instance().Range(rows);
    }
    TempDir m_Dir{"ombry-xlfiles-"};
};

struct SaveCase { const char* label; HostValue handles; HostValue types; HostValue file; HostValue append; std::string answer; };

TEST_F(FileFunctionsTest, SaveObjsAnswersTheCountOrTheFirstFailure) {
    const std::string file = m_Dir.File("saved.txt");
    const std::string noFolder = m_Dir.File("no/such.txt");
    // The pool takes a name with a blank, but the file format cannot, so this object serves the
    // case that saving refuses.
    ObjectPool::Instance().Add("b d", kType, Stored("b d"));
    // The order matters: the failing cases come first and the two that write come last, the append
    // after the plain save. Three handles with two types fail, whereas a single type is spread
    // over all three.
    const SaveCase cases[] = {
        {"Handles not texts", CellNum(1), CellText(kType), CellText(file), CellMissing(),
         "Err: Could not convert Handles to a string vector."},
        {"Handles missing", CellMissing(), CellText(kType), CellText(file), CellMissing(),
         "Err: Could not convert Handles to a string vector."},
        {"ObjectTypes not texts", CellText("M1"), CellBool(true), CellText(file), CellMissing(),
         "Err: Could not covert ObjectTypes to a string vector."},
        {"FileName not a text", CellText("M1"), CellText(kType), CellNum(3), CellMissing(),
         "Err: Could not convert FileName to a string."},
        {"Append a text", CellText("M1"), CellText(kType), CellText(file), CellText("1"),
         "Err: Could not convert Append to a number."},
        {"Append an empty cell", CellText("M1"), CellText(kType), CellText(file), Column({CellNil()}),
         "Err: Could not convert Append to a number."},
        {"lists of different lengths", Column({CellText("M1"), CellText("M2"), CellText("N1")}),
         Column({CellText(kType), CellText(kType)}), CellText(file), CellMissing(),
         "Err: Handles and ObjectTypes must have same size."},
        {"an object not stored", Column({CellText("M1"), CellText("Q1")}), CellText(kType), CellText(file),
         CellMissing(), "Err: Object Q1 of type FILETEST_XL does not exist in the pool."},
        {"an object that cannot be read back", CellText("b d"), CellText(kType), CellText(file), CellMissing(),
         "Err: Object b d of type FILETEST_XL cannot be saved: its name holds a blank, TAB or line end."},
        {"a file that cannot be opened", CellText("M1"), CellText(kType), CellText(noFolder), CellMissing(),
         "Could not open file " + noFolder},
        {"one type for three handles", Column({CellText("M1"), CellText("M2"), CellText("N1:0")}), CellText(kType),
         CellText(file), CellMissing(), "3 objects saved to file " + file + "."},
        {"Append 1", CellText("M2"), Column({CellText("filetest_xl")}), CellText(file), CellNum(1),
         "1 objects saved to file " + file + "."},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The functions take pointers to non-const cells, so each case is copied. Text pointers in
        // the copy still point into the fake host's store.
        SaveCase a = c;
        EXPECT_EQ(TakeText(xlSaveObjs(&a.handles, &a.types, &a.file, &a.append)), c.answer);
    }
    // Only the last two calls wrote: three objects, then one appended after an empty line.
    auto block = [](const std::string& name) {
        // One object as it stands in the file: a NEW line with type and name, then one line per
        // property with TABs between its values. The empty line between objects is not part of the
        // block.
        return "NEWFILETEST_XL " + name + "\nStartAge\t0\nRates\t1e-11\t0.2500000000\n";
    };
    EXPECT_EQ(ReadFile(file), block("M1") + "\n" + block("M2") + "\n" + block("N1") + "\n" + block("M2"));
    std::string loadError;
    // Three objects plus the appended one make four, with M2 counted twice. A failed load counts
    // as 0 and shows its message.
    EXPECT_EQ(LoadObjs("*", kType, file, loadError).value_or(PropertyMatrix{}).size(), 4u) << loadError;
}

struct LoadCase { const char* label; HostValue handles; HostValue type; HostValue file; std::string answer; };

TEST_F(FileFunctionsTest, LoadObjsAnswersItsMessagesAsTexts) {
    const std::string missing = m_Dir.File("missing.txt");
    const std::string file = m_Dir.File("objs.txt");
    std::string error;
    ASSERT_TRUE(SaveObjs({"M1"}, {kType}, file, false, error)) << error;
    const std::string junk = m_Dir.File("junk.txt");
    // The empty line ends J1, so the third line belongs to no object. The unnamed stream closes at
    // the end of the statement, which puts the text on disk before it is read.
    std::ofstream(junk) << "NEW" << kType << " J1\n\nM1\t0\n";
    // A file that does not exist and a pattern without a match get the same answer, while a folder
    // or a stray line is an error with its own message.
    const LoadCase cases[] = {
        {"Handles a number", CellNum(1), CellMissing(), CellText(file),
         "Err: Could not convert Handles to a string or string vector."},
        {"Handles an empty cell", Column({CellNil()}), CellMissing(), CellText(file),
         "Err: Could not convert Handles to a string or string vector."},
        {"TargetType a number", CellMissing(), CellNum(2), CellText(file), "Err: Could not convert TargetType to a string."},
        {"FileName missing", CellMissing(), CellMissing(), CellMissing(), "Err: Could not convert FileName to a string."},
        {"a file that does not exist", CellMissing(), CellMissing(), CellText(missing), "No objects read from file " + missing},
        {"no object matches", CellText("Z*"), CellMissing(), CellText(file), "No objects read from file " + file},
        {"no type matches", CellMissing(), CellText("OTHER"), CellText(file), "No objects read from file " + file},
        {"a folder", CellMissing(), CellMissing(), CellText(m_Dir.Path().string()),
         "Err: Cannot load objects from file " + m_Dir.Path().string() + ": it is not a regular file."},
        {"a line outside any object", CellMissing(), CellMissing(), CellText(junk),
         "Err: Line 3 of file " + junk + " is not part of an object: M1\t0"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.label);
        LoadCase a = c;
        EXPECT_EQ(TakeText(xlLoadObjs(&a.handles, &a.type, &a.file)), c.answer);
    }
    // A store of M1 would have raised its number from 0 to 1.
    EXPECT_EQ(ObjectPool::Instance().GetCounter("M1", kType), 0);  // none of these stored anything
}

TEST_F(FileFunctionsTest, LoadObjsAnswersOneRowPerStore) {
    const std::string file = m_Dir.File("objs.txt");
    std::string error;
    ASSERT_TRUE(SaveObjs({"M1", "M2", "N1"}, {kType, kType, kType}, file, false, error)) << error;
    HostValue all = CellMissing();
    HostValue anyType = CellMissing();
    HostValue name = CellText(file);
    // With both optional arguments missing, every object in the file is loaded, in file order.
    EXPECT_EQ(Rows(xlLoadObjs(&all, &anyType, &name)),
              (std::vector<std::vector<std::string>>{{"M1:1", kType}, {"M2:1", kType}, {"N1:1", kType}}));
    // M1 matches both patterns and is stored once for each, hence M1:2 and M1:3. Rows follow the
    // order of the patterns, so M2 comes last.
    HostValue patterns = Column({CellText("M1"), CellText("M*")});
    // Types match without regard to case, but the answer shows the type as the file has it.
    HostValue lower = CellText("filetest_xl");
    EXPECT_EQ(Rows(xlLoadObjs(&patterns, &lower, &name)),
              (std::vector<std::vector<std::string>>{{"M1:2", kType}, {"M1:3", kType}, {"M2:2", kType}}));
    // A range of one cell is read as a single text, and its wildcard still works.
    HostValue one = Column({CellText("N*")});
    EXPECT_EQ(Rows(xlLoadObjs(&one, &lower, &name)), (std::vector<std::vector<std::string>>{{"N1:2", kType}}));
    // After three stores M2 must still equal the original, so nothing was lost on the way through
    // the file.
    EXPECT_EQ(ObjectPool::Instance().Get("M2", kType), Stored("M2"));
}

// A file saved by an editor that begins it with a UTF-8 byte-order mark loses
// nothing.
TEST_F(FileFunctionsTest, LoadObjsReadsAFileThatBeginsWithAByteOrderMark) {
    const std::string file = m_Dir.File("bom.txt");
    // The three bytes stand before the first NEW, which would not be recognised if they were kept.
    // The escape ends at the N; a following letter from A to F would be taken as part of it.
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFNEW" << kType << " First\nA\t1\n\nNEW" << kType << " Second\n";
    HostValue all = CellMissing();
    HostValue anyType = CellMissing();
    HostValue name = CellText(file);
    // Neither name was in the pool before, so both start at 0.
    EXPECT_EQ(Rows(xlLoadObjs(&all, &anyType, &name)),
              (std::vector<std::vector<std::string>>{{"First:0", kType}, {"Second:0", kType}}));
}

// More rows than the host takes: the call fails before it stores anything.
TEST_F(FileFunctionsTest, LoadObjsStoresNothingWhenTheAnswerWouldBeTooLarge) {
    const std::string file = m_Dir.File("big.txt");
    {
        // The enclosing block closes the stream, so the whole file is written before it is loaded.
        std::ofstream out(file);
        // 3300 objects, each matched by 20 patterns, would give 66000 rows.
        for (int k = 0; k < 3300; ++k) out << "NEWFILETEST_XLBIG o" << k << "\n\n";
    }
    // Twenty equal patterns in one row; repeated matches are not merged, which makes the answer
    // large while the file stays small.
    std::vector<HostValue> cells(20, CellText("*"));
    HostValue patterns = FakeHost::Instance().Range({cells});
    HostValue type = CellText("FILETEST_XLBIG");
    HostValue name = CellText(file);
    std::string expected;
    // The check supplies the expected message, so the test does not repeat its wording, and it
    // confirms that this size is refused.
    ASSERT_FALSE(CheckHostArraySize(66000, 2, expected));
    EXPECT_EQ(TakeText(xlLoadObjs(&patterns, &type, &name)), expected);
    EXPECT_TRUE(ObjectPool::Instance().ListNames("FILETEST_XLBIG").empty());
}

TEST_F(FileFunctionsTest, LoadObjsFromDataDirectoryNamesAndScansTheFolder) {
    HostValue number = CellNum(1);
    EXPECT_EQ(TakeText(xlLoadObjsFromDataDirectory(&number)), "Problem converting DataDirectory to a string");
    HostValue missing = CellMissing();
    EXPECT_EQ(TakeText(xlLoadObjsFromDataDirectory(&missing)), "Problem converting DataDirectory to a string");

    fs::create_directories(m_Dir.File("Results"));
    // The file sits in a subfolder, so the scan has to look below the folder it is given.
    std::ofstream(m_Dir.File("Results/codes.txt")) << "NEWRESULTS FILETEST-CODES\nResultsType\t\"COUNTRYCODE\"\n";
    HostValue folder = CellText(m_Dir.Text());
    EXPECT_EQ(TakeText(xlLoadObjsFromDataDirectory(&folder)), "Objects loaded from DataDirectory " + m_Dir.Text());
    EXPECT_TRUE(DataDirectory::Instance().Contains("FILETEST-CODES", "RESULTS"));
    // Naming the directory only lists what it holds: the object is known there but has not been
    // put into the pool.
    EXPECT_EQ(ObjectPool::Instance().Find("FILETEST-CODES", "RESULTS"), nullptr);
    // A folder that does not exist still answers the same way.
    HostValue absent = CellText(m_Dir.File("absent"));
    EXPECT_EQ(TakeText(xlLoadObjsFromDataDirectory(&absent)), "Objects loaded from DataDirectory " + m_Dir.File("absent"));
    std::string error;
    // The data directory is shared by the whole process. Without this, later tests would still
    // point at the last folder named here.
    SetDataDirectory(DefaultDataDirectory, error);
}

}  // namespace
