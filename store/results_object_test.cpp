/*
 * Checks which copy of an object FindResultsObject returns when the pool, the data directory or
 * both hold the name. Each test object carries a Marker number, and the fixture gives file objects
 * and pool objects different numbers, so the returned Marker tells where the object came from. One
 * test walks a table of handles against a fixed set of objects; the other deletes the files
 * between two lookups.
 */
#include "store/results_object.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "store/data_directory.h"
#include "store/object_file.h"
#include "store/store_testing.h"

namespace {

using store_testing::TempDir;

Object Results(const std::string& name, const PropertyVector& resultsType, double marker) {
    Object o;
    o.m_Name = name;
    o.m_Type = "RESULTS";
    o.SetProperty("ResultsType", resultsType);
    o.SetProperty("Marker", {PropertyValue(marker)});
    return o;
}

// The added newline keeps objects apart when SetUp joins several of these texts into one file.
std::string FileText(const Object& o) {
    std::ostringstream out;
    WriteObject(out, o);
    out << "\n";
    return out.str();
}

// A data directory of file objects made for the test (its Results folder),
// beside pool objects of some of the same names; the add-in's data
// directory is pointed there and back.
class ResultsObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path has to be taken before the load below points the directory elsewhere; TearDown
        // hands it back.
        m_Previous = DataDirectory::Instance().GetPath();
        const PropertyVector csdata = {PropertyValue("CSDATA")};
        // File objects have the markers 1 to 4. RoShadowed and RoBoth are stored in the pool as
        // well, with 12 and 13, so a lookup of RoBoth that gives 13 was answered by the pool and 3
        // would mean the file.
        m_Dir.Write("Results/results.txt", FileText(Results("RoFile", csdata, 1)) +
                                               FileText(Results("RoShadowed", csdata, 2)) +
                                               FileText(Results("RoBoth", csdata, 3)) +
                                               FileText(Results("RoLower", {PropertyValue("csdata")}, 4)));
        std::string error;
        ASSERT_TRUE(LoadObjsFromDataDirectory(m_Dir.Text(), error)) << error;
        Add(Results("RoShadowed", {PropertyValue("csdata")}, 12));
        Add(Results("RoBoth", csdata, 13));
        Add(Results("RoPoolOnly", {PropertyValue("CSDATA ")}, 14));
        Add(Results("RoNoValue", {}, 15));
    }
    void TearDown() override {
        std::string error;
        SetDataDirectory(m_Previous, error);
        // The pool is one instance for the whole process, so what SetUp added is deleted by name.
        // A new Add in SetUp needs its name here too.
        for (const char* name : {"RoShadowed", "RoBoth", "RoPoolOnly", "RoNoValue"}) {
            ObjectPool::Instance().Delete(name, "RESULTS");
        }
    }
    static void Add(const Object& o) { ObjectPool::Instance().Add(o.m_Name, o.m_Type, o); }

    std::string m_Previous;
    TempDir m_Dir{"ombry-results-"};
};

TEST_F(ResultsObjectTest, PoolFirstThenTheDataDirectory) {
    struct Case {
        const char* handle;
        ResultsTypeMatch match;
        double marker;  // 0: not found
    };
    // "RoFile:3" shows that a handle with a counter finds the object of its base name. "rofile"
    // fails on the handle, since the file object's ResultsType would qualify.
    const Case cases[] = {
        {"RoFile", ResultsTypeMatch::Exact, 1},
        {"RoFile:3", ResultsTypeMatch::Exact, 1},
        // The pool object's ResultsType is lower-case: the file's object is used.
        {"RoShadowed", ResultsTypeMatch::Exact, 2},
        {"RoShadowed", ResultsTypeMatch::IgnoreCase, 12},
        {"RoBoth", ResultsTypeMatch::Exact, 13},
        {"RoLower", ResultsTypeMatch::Exact, 0},
        {"RoLower", ResultsTypeMatch::IgnoreCase, 4},
        // A trailing blank and a property without values never match.
        {"RoPoolOnly", ResultsTypeMatch::IgnoreCase, 0},
        {"RoNoValue", ResultsTypeMatch::Exact, 0},
        {"RoMissing", ResultsTypeMatch::Exact, 0},
        {"rofile", ResultsTypeMatch::Exact, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handle) + (c.match == ResultsTypeMatch::Exact ? " exact" : " any case"));
        Object out;
        // A name to recognise later: a failed lookup must leave out as it was.
        out.m_Name = "untouched";
        const bool found = FindResultsObject(c.handle, "CSDATA", c.match, out);
        EXPECT_EQ(found, c.marker != 0);
        if (found) {
            // Asserted rather than expected, so that the next line does not run without the
            // property.
            ASSERT_TRUE(out.HasProperty("Marker"));
            EXPECT_EQ(out.m_Body.At("Marker").front().GetDouble(), c.marker);
        } else {
            EXPECT_EQ(out.m_Name, "untouched");
        }
    }
}

// The file is read at every call: a file removed after the scan is not found.
TEST_F(ResultsObjectTest, FilesAreReadAtEveryCall) {
    Object out;
    ASSERT_TRUE(FindResultsObject("RoFile", "CSDATA", ResultsTypeMatch::Exact, out));
    // The directory is not loaded again after the removal, so the second lookup of RoFile depends
    // on reading the file anew. RoBoth is still found because its pool copy answers first.
    std::filesystem::remove_all(m_Dir.Path() / "Results");
    EXPECT_FALSE(FindResultsObject("RoFile", "CSDATA", ResultsTypeMatch::Exact, out));
    EXPECT_TRUE(FindResultsObject("RoBoth", "CSDATA", ResultsTypeMatch::Exact, out));
}

}  // namespace
