/*
 * Checks the data directory catalogue from outside: which files a scan records, how names, types
 * and counters are matched, and what a read gives or reports when it fails. SetUp writes small
 * object files into a temporary folder, a test points its own DataDirectory there, and the queries
 * are compared with values built by City or written out by hand. The fuzz test runs the same path
 * over random and cut-off texts. One test uses the shared DataDirectory::Instance(), so it has to
 * put the default folder back at its end.
 */
#include "store/data_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "store/object_file.h"
#include "store/text.h"
#include "store/store_testing.h"

namespace {

namespace fs = std::filesystem;

using store_testing::TempDir;

// The header line gets its own line end but the body does not: a body must close its last line
// itself, or the next block's header would be glued to it. Block("CITY", "Oslo") gives "NEWCITY
// Oslo" and a line end.
std::string Block(const std::string& type, const std::string& name, const std::string& body = "") {
    return "NEW" + type + " " + name + "\n" + body;
}

// An observer that writes down every notice it gets.
class RecordingObserver final : public ObjectObserver {
public:
    // Keeps the type exactly as the notice brings it, so the tests can see whether the caller's
    // spelling or the catalogue's key was passed on.
    void ObjectChanged(std::string name, std::string type, bool removed) override {
        notices.push_back(name + " " + type + (removed ? " removed" : " stored"));
    }
    std::vector<std::string> notices;
};

// A data directory of two subfolders, files beside and below them that the
// scan must not read, and hand-made blocks (CR LF, a header directly after
// SubTableEnd).
class DataDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // London's block ends at SubTableEnd and Paris follows with no blank line between, while
        // aachen comes after a blank line, has no body and spells its type in lower case. All
        // three must still be catalogued as CITY objects.
        m_Cities = m_Dir.Write("Cities/cities.txt",
                               Block("CITY", "London", "Country\t\"GB\"\nSubTableBegin Holidays\nDate\n20240101\n"
                                                       "SubTableEnd\n") +
                                   Block("CITY", "Paris", "Country\t\"FR\"\n") + "\n" + Block("city", "aachen"));
        m_Results = m_Dir.Write("Results/codes.txt",
                                "NEWRESULTS ISO3166-1\r\nResultsType\t\"COUNTRYCODE\"\r\nSubTableBegin Codes\r\n"
                                "Name\tNumeric\tAlpha-2\tAlpha-3\r\n\"Norway\"\t578\t\"NO\"\t\"NOR\"\r\nSubTableEnd\r\n"
                                "NEWRESULTS CS1\r\nResultsType\t\"CSDATA\"\r\n");
        m_Dir.Write("Cities/sub/hidden.txt", Block("CITY", "Hidden"));
        m_Dir.Write("beside.txt", Block("CITY", "Beside"));
    }
    TempDir m_Dir{"ombry-datadir-"};
    std::string m_Cities;
    std::string m_Results;
};

// The expected result of a read: the type is in capitals because Read stores it that way, even
// when the caller or the file spells it in lower case.
Object City(const std::string& name, const std::string& country) {
    Object o;
    o.m_Name = name;
    o.m_Type = "CITY";
    o.m_Body.At("Country") = {PropertyValue(country)};
    return o;
}

TEST(DataDirectoryDefault, StartsAtTheBuiltInFolderAndScansOnTheFirstQuery) {
    DataDirectory directory;
    EXPECT_EQ(directory.GetPath(), "C:\\Vorlin\\");
    EXPECT_FALSE(directory.IsScanned());
    // The first query triggers the scan. The folder counts as scanned afterwards although nothing
    // was found, so a missing folder is not searched again at each query.
    EXPECT_FALSE(directory.Contains("ISO3166-1", "RESULTS"));
    EXPECT_TRUE(directory.IsScanned());
    // The folder does not exist here: only the types made at construction.
    EXPECT_EQ(directory.ListTypes(),
              (std::vector<std::string>{"CITY", "CURVE", "MODEL", "RESULTS", "SECURITY", "VOL"}));
    EXPECT_TRUE(directory.ListNames("CITY").empty());
}

TEST_F(DataDirectoryTest, CataloguesBothSubfoldersAndReadsObjectsOnDemand) {
    DataDirectory directory;
    ASSERT_TRUE(directory.SetPath(m_Dir.Text()));
    EXPECT_EQ(directory.GetPath(), m_Dir.Text() + "/");
    // Asking for "city" also finds aachen, stored under "city", since both spellings share one
    // entry. The order is by byte, so capitals come before small letters and aachen is last.
    EXPECT_EQ(directory.ListNames("city"), (std::vector<std::string>{"London", "Paris", "aachen"}));
    EXPECT_EQ(directory.ListNames("RESULTS"), (std::vector<std::string>{"CS1", "ISO3166-1"}));
    // The counter part of a handle is cut off before the lookup: London stands at counter 0 here,
    // yet "London:3" finds it.
    EXPECT_TRUE(directory.Contains("London:3", "City"));
    EXPECT_FALSE(directory.Contains("london", "CITY"));
    EXPECT_FALSE(directory.Contains("Hidden", "CITY"));   // in a subfolder of Cities
    EXPECT_FALSE(directory.Contains("Beside", "CITY"));   // beside the subfolders

    Object paris;
    std::string error;
    ASSERT_TRUE(directory.Read("Paris:0", "city", paris, error)) << error;
    EXPECT_EQ(paris, City("Paris", "FR"));
    Object codes;
    ASSERT_TRUE(directory.Read("ISO3166-1", "RESULTS", codes, error)) << error;
    // 578 is unquoted in the file and must come back as a number, which also shows that the CR LF
    // line ends leave nothing behind in the values.
    EXPECT_EQ(*codes.m_Subtables.Find("Codes")->Find("Numeric"), PropertyVector{PropertyValue(578)});
    Object cs;
    ASSERT_TRUE(directory.Read("CS1", "RESULTS", cs, error)) << error;  // read after SubTableEnd
    EXPECT_EQ(*cs.m_Body.Find("ResultsType"), PropertyVector{PropertyValue("CSDATA")});
    // Nothing of the data directory enters the object store.
    EXPECT_EQ(ObjectPool::Instance().Find("Paris", "CITY"), nullptr);
    EXPECT_EQ(ObjectPool::Instance().Find("ISO3166-1", "RESULTS"), nullptr);
}

// A folder text with or without its last separator, with slashes or
// backslashes, names the same folder.
TEST_F(DataDirectoryTest, FolderTextsGetATrailingSeparatorAndMayUseBackslashes) {
    const std::string slashes = m_Dir.Text();
    const std::string backslashes = ReplaceAll(slashes, "/", "\\");
    // A separator is added only where one is missing, and its kind follows the text: backslashes
    // stay backslashes in GetPath, although the files are found through slashes.
    const struct { std::string folder; std::string path; } cases[] = {
        {slashes, slashes + "/"},
        {slashes + "/", slashes + "/"},
        {backslashes, backslashes + "\\"},
        {backslashes + "\\", backslashes + "\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        DataDirectory directory;
        directory.SetPath(c.folder);
        EXPECT_EQ(directory.GetPath(), c.path);
        EXPECT_TRUE(directory.Contains("Paris", "CITY"));
        EXPECT_TRUE(directory.Contains("CS1", "RESULTS"));
    }
    EXPECT_EQ(WithTrailingSeparator(""), "");
}

TEST_F(DataDirectoryTest, ScanningAgainCountsUpAndKeepsNamesOfTheOldFolder) {
    DataDirectory directory;
    directory.SetPath(m_Dir.Text());
    EXPECT_EQ(directory.GetCounter("London", "CITY"), 0);
    // Scanning the same folder again registers London a second time, which raises its counter from
    // 0 to 1. The third scan, of the other folder, makes it 2, while Oslo starts at 0.
    directory.SetPath(m_Dir.Text());
    EXPECT_EQ(directory.GetCounter("London:0", "city"), 1);
    EXPECT_EQ(directory.GetCounter("Nowhere", "CITY"), -1);

    // The folder must exist until the reads below, because the catalogue holds just the path and
    // London's file is opened at Read.
    TempDir other{"ombry-datadir-"};
    const std::string otherCities = other.Write("Cities/new.txt", Block("CITY", "London", "Country\t\"UK\"\n") +
                                                                      "\n" + Block("CITY", "Oslo"));
    directory.SetPath(other.Text());
    EXPECT_EQ(directory.GetCounter("London", "CITY"), 2);
    EXPECT_EQ(directory.GetCounter("Oslo", "CITY"), 0);
    EXPECT_EQ(directory.ListNames("CITY"), (std::vector<std::string>{"London", "Oslo", "Paris", "aachen"}));
    Object london;
    Object paris;
    std::string error;
    ASSERT_TRUE(directory.Read("London", "CITY", london, error)) << error;
    EXPECT_EQ(london, City("London", "UK"));
    ASSERT_TRUE(directory.Read("Paris", "CITY", paris, error)) << error;  // still from the old folder
    EXPECT_EQ(paris, City("Paris", "FR"));
}

// Files are read in byte order of their names and "Results" after "Cities",
// so the last registration of a name decides its file; inside one file the
// first of two objects of one name is the one read.
TEST_F(DataDirectoryTest, TheFileReadLastHoldsTheObjectAndItsFirstCopyIsRead) {
    m_Dir.Write("Cities/b.txt", Block("CITY", "Twin", "Country\t\"B\"\n"));
    m_Dir.Write("Cities/a.txt", Block("CITY", "Twin", "Country\t\"A\"\n"));
    m_Dir.Write("Results/z.txt", Block("CITY", "Twin", "Country\t\"first\"\n") + "\n" +
                                     Block("CITY", "Twin", "Country\t\"second\"\n"));
    DataDirectory directory;
    directory.SetPath(m_Dir.Text());
    // Four registrations count from 0 to 3: a.txt gives 0, b.txt 1, and the two copies in z.txt 2
    // and 3. The CITY objects in "Results" count too, as the header line and not the subfolder
    // sets the type.
    EXPECT_EQ(directory.GetCounter("Twin", "CITY"), 3);
    Object twin;
    std::string error;
    ASSERT_TRUE(directory.Read("Twin", "CITY", twin, error)) << error;
    EXPECT_EQ(twin, City("Twin", "first"));
}

TEST_F(DataDirectoryTest, ReadFailsWithTheFileWhenTheObjectIsNoLongerThere) {
    DataDirectory directory;
    directory.SetPath(m_Dir.Text());
    fs::remove(m_Cities);
    // Contains answers from the catalogue without touching the file, so it stays true after the
    // file is gone; the loss shows up at Read.
    EXPECT_TRUE(directory.Contains("Paris", "CITY"));
    const Object before = City("Kept", "K");
    Object out = before;
    std::string error;
    EXPECT_FALSE(directory.Read("Paris:2", "city", out, error));
    // The message repeats the type as the caller wrote it but the name without its counter:
    // "Paris:2" is reported as Paris.
    EXPECT_EQ(error, "Could not read city object Paris from file " + m_Cities);
    EXPECT_EQ(out, before);
    EXPECT_FALSE(DataDirectory::ReadFromFile("Nope", "RESULTS", m_Results, out, error));
    EXPECT_EQ(error, "Could not read RESULTS object Nope from file " + m_Results);
    EXPECT_FALSE(directory.Read("Nope", "VOL", out, error));
    // A name that was never catalogued has no file to report, so the message names the folder
    // instead.
    EXPECT_EQ(error, "Could not read VOL object Nope from data directory " + directory.GetPath());
    EXPECT_EQ(out, before);
}

TEST_F(DataDirectoryTest, SetPathNoScanScansAtTheNextQuery) {
    DataDirectory directory;
    ASSERT_TRUE(directory.SetPathNoScan(m_Dir.Text()));
    EXPECT_FALSE(directory.IsScanned());
    // The scan happens inside this query, before the names are collected, so the two RESULTS
    // objects are already in the first answer.
    EXPECT_EQ(directory.ListNames("RESULTS").size(), 2u);
    EXPECT_TRUE(directory.IsScanned());
    // The counter handed in is dropped, not continued: "Extra:4" is registered as Extra with
    // counter 0. The second call finds the same entry under "MODEL" and gives 1.
    EXPECT_EQ(directory.Register("Extra:4", "model", "somewhere"), "Extra:0");
    EXPECT_EQ(directory.Register("Extra", "MODEL", "elsewhere"), "Extra:1");
}

TEST_F(DataDirectoryTest, DeleteForgetsANameAndTellsTheObservers) {
    DataDirectory directory;
    directory.SetPath(m_Dir.Text());
    RecordingObserver observer;
    directory.AddObserver("CITY", &observer);
    EXPECT_EQ(directory.Delete("London:0", "city"), 1);
    EXPECT_FALSE(directory.Contains("London", "CITY"));
    EXPECT_EQ(directory.GetCounter("London", "CITY"), -1);
    // Nothing is left to remove, so the count is 0, yet the observer is told "removed" again; that
    // is the second of the two notices expected below.
    EXPECT_EQ(directory.Delete("London", "CITY"), 0);
    // Observers are not owned, so a local one has to be taken off before it goes out of scope.
    // Paris, deleted afterwards, must leave no notice.
    directory.RemoveObserver("city", &observer);
    directory.Delete("Paris", "CITY");
    EXPECT_EQ(observer.notices, (std::vector<std::string>{"London city removed", "London CITY removed"}));
}

TEST_F(DataDirectoryTest, ListFilesGivesTheRegularFilesOfOneFolderInByteOrder) {
    m_Dir.Write("list/b.txt", "");
    m_Dir.Write("list/a", "");
    m_Dir.Write("list/C.dat", "");
    m_Dir.Write("list/sub/inner.txt", "");
    // The capital C sorts before the small letters by byte value, and the folder "sub" is left out
    // along with the file in it.
    EXPECT_EQ(ListFiles(m_Dir.Path() / "list"), (std::vector<std::string>{"C.dat", "a", "b.txt"}));
    EXPECT_TRUE(ListFiles(m_Dir.Path() / "missing").empty());
}

TEST_F(DataDirectoryTest, TheAddInsDirectoryIsSetAndScannedByLoadObjsFromDataDirectory) {
    DataDirectory& instance = DataDirectory::Instance();
    std::string error;
    EXPECT_TRUE(LoadObjsFromDataDirectory(m_Dir.Text(), error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(instance.IsScanned());
    EXPECT_EQ(instance.GetPath(), m_Dir.Text() + "/");
    EXPECT_TRUE(instance.Contains("ISO3166-1", "RESULTS"));
    // The instance outlives this test, so it is pointed back at the default folder, which also
    // marks it as not scanned.
    EXPECT_TRUE(SetDataDirectory(DefaultDataDirectory, error));
    EXPECT_FALSE(instance.IsScanned());
    EXPECT_EQ(instance.GetPath(), DefaultDataDirectory);
}

// ---- Malformed files: the scan and the reads end without a crash and
// every catalogued object either reads or fails with its message.
// Deterministic (fixed seed) and small.

std::string RandomObjectText(std::mt19937& random) {
    // Valid headers, a handle as a name, a name with a space, table markers that may come
    // unpaired, and rows of differing width, so that random sequences often get past the header
    // and into the table reading.
    static const char* const kPieces[] = {
        "NEWCITY a", "NEWRESULTS r", "NEWx", "NEWCITY a:1", "NEWCITY b c", "SubTableBegin T", "SubTableEnd", "A\tB",
        "1\t2", "1", "\t", "", "\"s\"", "P\t1", "\r", "SubTableBegin", "NEW CITY"};
    // Both ends of the distribution are included, hence the size minus 1.
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> coin(0, 9);
    std::string text;
    // Gives 0 to 36 lines in steps of 4; a draw of 0 leaves the file empty, which is a case of its
    // own.
    for (int k = coin(random) * 4; k > 0; --k) {
        if (coin(random) == 0) {
            // Drawn as int and then cast, since the standard does not define the distribution for
            // char types. The bytes may include zero or a line end.
            for (int b = coin(random); b > 0; --b) text += static_cast<char>(byte(random));
        } else {
            text += kPieces[piece(random)];
        }
        text += '\n';
    }
    return text;
}

TEST(DataDirectoryFuzz, ScanAndReadSurviveMalformedFiles) {
    TempDir dir{"ombry-datadir-"};
    std::ostringstream valid;
    Object city = City("Fuzz", "F");
    city.m_Subtables.At("Holidays").At("Date") = {PropertyValue(20240101), PropertyValue(1.5e-11)};
    WriteObject(valid, city);
    const std::string text = valid.str();
    std::mt19937 random(2109);
    for (int k = 0; k < 40; ++k) {
        dir.Write(std::string(k % 2 == 0 ? "Cities/" : "Results/") + "r" + std::to_string(k), RandomObjectText(random));
    }
    // Writes each prefix of even length, from the empty text on. A cut text may still read as an
    // object, so success is not judged; a failure must carry the full message. The files stay in
    // "Cities" and are scanned again below.
    for (std::size_t cut = 0; cut <= text.size(); cut += 2) {
        const std::string file = dir.Write("Cities/cut" + std::to_string(cut), text.substr(0, cut));
        Object out;
        std::string error;
        if (!DataDirectory::ReadFromFile("Fuzz", "CITY", file, out, error)) {
            EXPECT_EQ(error, "Could not read CITY object Fuzz from file " + file);
        }
    }
    // Read last of all files, so the catalogue names it for Fuzz.
    dir.Write("Results/zz-whole", text);
    DataDirectory directory;
    directory.SetPath(dir.Text());
    std::size_t read = 0;
    for (const std::string& type : directory.ListTypes()) {
        for (const std::string& name : directory.ListNames(type)) {
            SCOPED_TRACE(type + " " + name);
            Object out;
            std::string error;
            if (directory.Read(name, type, out, error)) {
                EXPECT_EQ(out.m_Name, name);
                EXPECT_EQ(out.m_Type, ToUpper(type));
                ++read;
            } else {
                // With start position 0, rfind can match at the very beginning only, so this tests
                // for a prefix.
                EXPECT_EQ(error.rfind("Could not read ", 0), 0u) << error;
            }
        }
    }
    // Without this the loop would also pass if no object could be read at all.
    EXPECT_GT(read, 0u);
    Object fuzz;
    std::string error;
    ASSERT_TRUE(directory.Read("Fuzz", "CITY", fuzz, error)) << error;
    // Compares the whole object, so the date number and 1.5e-11 must survive being written as text
    // and parsed back.
    EXPECT_EQ(fuzz, city);
}

}  // namespace
