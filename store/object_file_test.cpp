/*
 * Checks that objects written to text files come back unchanged, that what cannot come back is
 * refused, and that a refusal leaves the pool and the file as they were. Small builders make
 * objects in memory; these pass through string streams to test the reader and writer, and through
 * the shared ObjectPool and a temporary folder to test saving and loading. The pool outlives a
 * single test, so tests delete the types they stored, and a snapshot taken before a call is
 * compared with one taken after it. Random, cut and spoiled texts come from generators with fixed
 * seeds.
 */
#include "store/object_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <utility>

#include "store/text.h"
#include "store/store_testing.h"

namespace {

namespace fs = std::filesystem;

using store_testing::TempDir;

// Binary mode keeps CR LF and lone LF bytes exactly as given, which the line-end cases depend on.
// The stream closes on return, so the text is in the file before a load opens it.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A file that does not open gives an empty string, the same as an empty file, so tests that must
// tell the two apart ask fs::exists as well.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The builders fix the kind of a value and not just its number: D(1) is a Double although the
// literal is an int, and comparisons in the tests also depend on the kind.
PropertyValue I(int i) { return PropertyValue(i); }
PropertyValue D(double x) { return PropertyValue(x); }
PropertyValue S(const std::string& s) { return PropertyValue(s); }
PropertyValue E() { return PropertyValue(); }

using Columns = std::vector<std::pair<std::string, PropertyVector>>;

// Columns is a list of pairs, so the order written in a test becomes the order of the table. A
// name given twice would fill the same entry again and keep the later values.
PropertyTable Table(const Columns& columns) {
    PropertyTable table;
    for (const auto& [name, values] : columns) table.At(name) = values;
    return table;
}

// The type is stored as given, without upper-casing, so an expected object must spell it the way
// the reader returns it, for example MORTALITY for a header NEWmortality.
Object Obj(const std::string& type, const std::string& name, const Columns& body = {},
           const std::vector<std::pair<std::string, Columns>>& subtables = {}) {
    Object o;
    o.m_Type = type;
    o.m_Name = name;
    o.m_Body = Table(body);
    for (const auto& [subtable, columns] : subtables) o.m_Subtables.At(subtable) = Table(columns);
    return o;
}

// One Object is reused for all reads, so anything ReadObject left over from an earlier block would
// show up in the next copy. The loop ends when ReadObject returns false, which it does at the end
// of the stream.
std::vector<Object> ReadAll(const std::string& text) {
    std::istringstream in(text);
    std::vector<Object> objects;
    Object o;
    while (ReadObject(in, o)) objects.push_back(o);
    return objects;
}

// Gives the bare block without a separating empty line; SaveObjs adds that line between blocks,
// and ValidFile adds it by hand.
std::string Written(const Object& object) {
    std::ostringstream out;
    WriteObject(out, object);
    return out.str();
}

// The pool's contents and the counters of its names, to show that a call
// changed nothing.
struct StoreSnapshot {
    // The counters are kept beside the listing because storing an object again under its old name
    // leaves the name and type alike and shows only in the counter, as when M1:0 becomes M1:1.
    std::vector<std::string> types;
    PropertyMatrix objects;
    std::vector<int> counters;
    bool operator==(const StoreSnapshot&) const = default;
};

// The rows of ListObjects hold the name first and the type second, the order in which GetCounter
// takes them. Counters are gathered in row order, so two snapshots can be compared position by
// position.
StoreSnapshot Snapshot() {
    ObjectPool& pool = ObjectPool::Instance();
    StoreSnapshot s{pool.ListTypes(), ListObjects(), {}};
    for (const PropertyVector& row : s.objects) s.counters.push_back(pool.GetCounter(row[0].GetString(), row[1].GetString()));
    return s;
}

// Also resets the counters as far as the tests see them: an object stored after this starts again
// at :0. A type without objects gives an empty list and nothing happens.
void DeleteAll(const std::string& type) {
    ObjectPool& pool = ObjectPool::Instance();
    for (const std::string& name : pool.ListNames(type)) pool.Delete(name, type);
}

// The rows of a load that must succeed.
PropertyMatrix Load(const std::string& handles, const std::string& type, const std::string& file) {
    std::string error;
    // A failure is reported with EXPECT because ASSERT cannot be used in a function that returns a
    // value. The empty matrix returned then makes the caller's ASSERT on the number of rows stop
    // the test before it indexes a row.
    const std::optional<PropertyMatrix> rows = LoadObjs(handles, type, file, error);
    EXPECT_TRUE(rows) << error;
    return rows.value_or(PropertyMatrix{});
}

// ---- Writer.

// The block of an object with a body and a ragged subtable: every value in
// its file form, the short Rate column padded with an empty last cell.
TEST(WriteObject, WritesHeaderBodyAndSubtableLineByLine) {
    // Age has three values and Rate two, so the third row is written as 5, a TAB and nothing after
    // it. Without that TAB the row would have a cell too few and the reader would drop the object.
    const Object m1 = Obj("MORTALITY", "M1", {{"StartAge", {I(0)}}, {"Population", {S("Total")}}},
                          {{"DeathRates", {{"Age", {I(0), I(1), I(5)}}, {"Rate", {D(0.01), D(0.002)}}}}});
    EXPECT_EQ(Written(m1),
              "NEWMORTALITY M1\n"
              "StartAge\t0\n"
              "Population\t\"Total\"\n"
              "SubTableBegin DeathRates\n"
              "Age\tRate\n"
              "0\t0.0100000000\n"
              "1\t0.0020000000\n"
              "5\t\n"
              "SubTableEnd\n");
    const std::vector<Object> back = ReadAll(Written(m1));
    ASSERT_EQ(back.size(), 1u);
    // The padding does not vanish on reading: Rate went out with two values and comes back with
    // three, the last one empty. The file does not record how long a column was.
    const PropertyVector& rate = *back[0].m_Subtables.Find("DeathRates")->Find("Rate");
    EXPECT_EQ(rate, (PropertyVector{D(0.01), D(0.002), E()}));
    EXPECT_EQ(*back[0].m_Body.Find("StartAge"), PropertyVector{I(0)});
    EXPECT_EQ(*back[0].m_Body.Find("Population"), PropertyVector{S("Total")});
}

TEST(WriteObject, GivesAPropertyWithoutValuesATabAndASubtableWithoutColumnsNoHeader) {
    // A property without values is still written with its TAB, since a body line without one
    // spoils the object. The nothing after the TAB reads as one empty value, so an empty list
    // comes back with one entry, while the subtable without columns comes back as it was.
    const Object o = Obj("X", "a", {{"Nothing", {}}}, {{"Bare", {}}});
    EXPECT_EQ(Written(o), "NEWX a\nNothing\t\nSubTableBegin Bare\nSubTableEnd\n");
    const std::vector<Object> back = ReadAll(Written(o));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], Obj("X", "a", {{"Nothing", {E()}}}, {{"Bare", {}}}));
}

// The 10-decimal form where it reads back as the same double; otherwise the
// shortest decimal that does (the digits a correctly rounded shortest
// conversion gives: 1/3 needs 16 of them, 2^-1074 is 5e-324).
struct FileTextCase { double x; const char* text; };
// With ten decimals 1e-11 would be written as 0.0000000000 and read back as 0, and 0.1234567890123
// would lose its last three digits, so both take the shortest form. 0.1 and 0.002 stay in the
// 10-decimal form because it already gives the same double.
constexpr FileTextCase kFileTexts[] = {
    {1.5, "1.5000000000"},         {-2.0, "-2.0000000000"},   {0.1, "0.1000000000"},
    {0.002, "0.0020000000"},       {1e-11, "1e-11"},          {0.1234567890123, "0.1234567890123"},
    {1.0 / 3.0, "0.3333333333333333"}, {5e-324, "5e-324"},   {-1e-12, "-1e-12"},
    {123.45678901234, "123.45678901234"}, {1e15, "1000000000000000.0000000000"},
};

TEST(ObjectFileText, WritesDoublesSoThatTheyReadBackExactly) {
    for (const FileTextCase& c : kFileTexts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ObjectFileText(D(c.x)), c.text);
        const PropertyValue back = ParsePropertyValue(ObjectFileText(D(c.x)));
        // The kind is checked apart from the number: -2.0 must not come back as the integer -2,
        // and 5e-324 must be a Double although its text has no decimal point.
        EXPECT_EQ(back.GetKind(), PropertyKind::Double);
        EXPECT_EQ(back.GetDouble(), c.x);
    }
    // Other kinds keep their file text.
    EXPECT_EQ(ObjectFileText(I(-7)), "-7");
    // A quote inside a text is not escaped; only one pair of quotes is put around the whole, so
    // the three characters a"b become five. The reader therefore cannot end a text at the first
    // inner quote.
    EXPECT_EQ(ObjectFileText(S("a\"b")), "\"a\"b\"");
    EXPECT_EQ(ObjectFileText(E()), "");
}

TEST(ObjectFileText, EveryFiniteDoubleComesBackAsTheSameDouble) {
    // The standard fixes the sequence of mt19937_64 for a given seed, so a failing value turns up
    // again on each run.
    std::mt19937_64 random(20240601);
    for (int k = 0; k < 5000; ++k) {
        const std::uint64_t bits = random();
        double x = 0.0;
        // Copying raw bits spreads the samples over all exponents, including subnormal numbers,
        // where a uniform real distribution would hardly go. About one pattern in 2048 has the
        // exponent of infinity or NaN and is skipped below, as those have no file form.
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) continue;
        const std::string text = ObjectFileText(D(x));
        SCOPED_TRACE(text);
        const PropertyValue back = ParsePropertyValue(text);
        ASSERT_EQ(back.GetKind(), PropertyKind::Double);
        const double y = back.GetDouble();
        // Bytes are compared because == takes -0.0 and 0.0 as equal.
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);  // also the sign of zero
    }
}

// ---- Reader.

struct ReadCase { const char* label; std::string text; std::vector<Object> objects; };

// Shows how the reader finds its place again after a bad block. In "NEWX a b" with three pieces
// the property line below it is skipped too, and reading resumes at the next header. A block ends
// at an empty line or at the next header, whichever comes first, so a missing empty line between
// objects loses nothing.
TEST(ReadObject, ReadsWellFormedBlocksAndSkipsMalformedOnes) {
    // Some results are easy to misjudge. In A TAB 1 CR CR LF one CR goes with the line end and the
    // other stays in the cell, so the cell is no longer a number and reads as empty. For the lines
    // A 1, b 2, a 3 4 the third fills the entry of the first, giving A with 3 and 4, then b with
    // 2.
    const ReadCase cases[] = {
        {"lines outside blocks are skipped", "junk\n\nNEWX a\nA\t1\n", {Obj("X", "a", {{"A", {I(1)}}})}},
        {"the type is upper-cased", "NEWmortality M1\nA\t1\n", {Obj("MORTALITY", "M1", {{"A", {I(1)}}})}},
        {"a header of three pieces is skipped with its block", "NEWX a b\nA\t1\n\nNEWX c\n", {Obj("X", "c")}},
        {"a body line without TAB spoils its object only", "NEWX a\nA\t1\nbroken\n\nNEWX b\nB\t2\n",
         {Obj("X", "b", {{"B", {I(2)}}})}},
        {"a row with a cell too few spoils its object", "NEWX a\nSubTableBegin T\nA\tB\n1\nSubTableEnd\n\nNEWX b\n",
         {Obj("X", "b")}},
        {"a blank row in a block spoils its object", "NEWX a\nSubTableBegin T\nA\n1\n\n2\nSubTableEnd\n", {}},
        {"a header directly after SubTableEnd is read",
         "NEWX a\nSubTableBegin T\nA\n1\nSubTableEnd\nNEWX b\nB\t2\n",
         {Obj("X", "a", {}, {{"T", {{"A", {I(1)}}}}}), Obj("X", "b", {{"B", {I(2)}}})}},
        {"a header directly after body lines is read", "NEWX a\nA\t1\nNEWY b\nB\t2\n",
         {Obj("X", "a", {{"A", {I(1)}}}), Obj("Y", "b", {{"B", {I(2)}}})}},
        {"a header directly after a header is read", "NEWX a\nNEWX b\n", {Obj("X", "a"), Obj("X", "b")}},
        {"a header-like line with a TAB is a property", "NEWX a\nNEWY b\t1\n",
         {Obj("X", "a", {{"NEWY b", {I(1)}}})}},
        {"CR LF ends lines like LF", "NEWX a\r\nA\t1\t2.5\r\n\r\nNEWX b\r\nSubTableBegin T\r\nC\r\n\"s\"\r\nSubTableEnd\r\n",
         {Obj("X", "a", {{"A", {I(1), D(2.5)}}}), Obj("X", "b", {}, {{"T", {{"C", {S("s")}}}}})}},
        {"only one CR is dropped", "NEWX a\nA\t1\r\r\n", {Obj("X", "a", {{"A", {E()}}})}},
        {"a last line without its line end", "NEWX a\r\nA\t1\r", {Obj("X", "a", {{"A", {I(1)}}})}},
        {"a stream that ends inside a block keeps its rows", "NEWX a\nSubTableBegin T\nA\n1\n2",
         {Obj("X", "a", {}, {{"T", {{"A", {I(1), I(2)}}}}})}},
        {"an end line right after the begin line is an empty table",
         "NEWX a\nSubTableBegin T\nSubTableEnd\nSubTableBegin U\nC\n1\nSubTableEnd\n",
         {Obj("X", "a", {}, {{"T", {}}, {"U", {{"C", {I(1)}}}}})}},
        {"a header line with a TAB is a header even when it begins like the end line",
         "NEWX a\nSubTableBegin T\nSubTableEnd\tB\n1\t2\nSubTableEnd\n",
         {Obj("X", "a", {}, {{"T", {{"SubTableEnd", {I(1)}}, {"B", {I(2)}}}}})}},
        {"a repeated property keeps its first place and takes the later values",
         "NEWX a\nA\t1\nb\t2\na\t3\t4\n", {Obj("X", "a", {{"A", {I(3), I(4)}}, {"b", {I(2)}}})}},
        {"a repeated column and a repeated subtable take the later one",
         "NEWX a\nSubTableBegin T\nA\tB\ta\n1\t2\t3\nSubTableEnd\nSubTableBegin t\nC\n4\nSubTableEnd\n",
         {Obj("X", "a", {}, {{"T", {{"C", {I(4)}}}}})}},
        {"unquoted words and trailing blanks read as empty values", "NEWX a\nA\tword\t1 \t\"q\"  \n",
         {Obj("X", "a", {{"A", {E(), E(), S("q")}}})}},
    };
    for (const ReadCase& c : cases) {
        // The label goes into the failure message, since the cases share the same check.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ReadAll(c.text), c.objects);
    }
}

TEST(ReadObject, LeavesTheOutputAloneAtTheEnd) {
    // A filled object is passed in, because an empty one would not reveal that the reader had
    // cleared or half filled it.
    const Object before = Obj("KEEP", "k", {{"A", {I(1)}}});
    Object out = before;
    std::istringstream empty("");
    EXPECT_FALSE(ReadObject(empty, out));
    // The reader has already accepted the header of object a when the line without a TAB spoils
    // it, so this shows that the output is assigned only after a whole block has been read.
    std::istringstream malformed("NEWX a\nbroken\n");
    EXPECT_FALSE(ReadObject(malformed, out));
    EXPECT_EQ(out, before);
}

// ---- Saving.

class SaveObjsTest : public ::testing::Test {
protected:
    // A type name used by this fixture alone, so DeleteAll does not touch objects of other tests.
    // It is in upper case because loaded objects carry their type that way and are compared with
    // it.
    static constexpr const char* kType = "FILETEST_SAVE";
    // GoogleTest runs this also after a failed ASSERT has left the test body, so later tests do
    // not meet leftover objects. The second type belongs to the refusal case with a blank in its
    // type.
    void TearDown() override {
        DeleteAll(kType);
        DeleteAll("FILETEST SPACE");
    }
    // Passes the save check as long as the name does: the subtable has two columns of equal length
    // and no empty cell. A refusal of such an object is therefore due to its name.
    static Object Valid(const std::string& name) {
        return Obj(kType, name, {{"StartAge", {I(0)}}}, {{"T", {{"A", {I(1)}}, {"B", {S("x")}}}}});
    }
    // The pool key is taken from the object's own fields, so key and contents agree even for the
    // odd names in the refusal cases.
    static void Store(const Object& o) { ObjectPool::Instance().Add(o.m_Name, o.m_Type, o); }
    // Each test gets a new fixture and with it its own folder, so file names can repeat between
    // tests.
    TempDir m_Dir{"ombry-files-"};
};

TEST_F(SaveObjsTest, SeparatesBlocksByOneEmptyLineAndAppendsWithOne) {
    Store(Obj(kType, "s1", {{"A", {I(1)}}}));
    Store(Obj(kType, "s2"));
    const std::string file = m_Dir.File("two.txt");
    std::string error;
    // The number after the colon in s2:7 plays no part in finding the object, and the type is
    // matched without regard to case.
    ASSERT_TRUE(SaveObjs({"s1", "s2:7"}, {kType, "filetest_save"}, file, false, error)) << error;
    EXPECT_EQ(ReadFile(file), "NEWFILETEST_SAVE s1\nA\t1\n\nNEWFILETEST_SAVE s2\n");
    // The file already ends with a line end, so one more is put before the appended block. The
    // result looks the same as if both blocks had been saved in one call.
    ASSERT_TRUE(SaveObjs({"s2"}, {kType}, file, true, error)) << error;
    EXPECT_EQ(ReadFile(file), "NEWFILETEST_SAVE s1\nA\t1\n\nNEWFILETEST_SAVE s2\n\nNEWFILETEST_SAVE s2\n");
    // Without Append the file is replaced.
    ASSERT_TRUE(SaveObjs({"s2"}, {kType}, file, false, error)) << error;
    EXPECT_EQ(ReadFile(file), "NEWFILETEST_SAVE s2\n");
}

// What SaveObjs then LoadObjs must give back unchanged: every kind, doubles
// the 10-decimal form would round, names in their letter case and order,
// empty texts and texts with blanks, quotes and trailing blanks. Short
// columns come back padded with empty values, a property without values
// with one empty value.
TEST_F(SaveObjsTest, RoundTripsObjectsThroughLoadObjs) {
    // Each part aims at one way to lose data: 2147483647 is the largest int, S("") must stay apart
    // from an empty value, and the trailing blanks of "Total Pop  " lie inside the quotes. The
    // column names "" and " " are allowed because the table has two columns, so its header line
    // still holds a TAB.
    const Object rich = Obj(kType, "Rich",
        {{"StartAge", {I(0)}},
         {"population Name", {S("Total Pop  ")}},
         {"Rates", {D(1e-11), D(0.1234567890123), D(-2.5), D(1.0 / 3.0), D(5e-324), D(-0.0)}},
         {"Mixed", {I(-7), E(), S(""), S("a\"b"), I(2147483647)}},
         {"Nothing", {}}},
        {{"DeathRates", {{"Age", {I(0), I(1), I(5)}}, {"Rate", {D(0.01), D(0.002)}}}},
         {"NoColumns", {}},
         {"Single", {{"only", {I(1), S("x"), D(0.5)}}}},
         {"NoRows", {{"A", {}}, {"B", {}}}},
         {"emptyNames", {{"", {I(1)}}, {" ", {E()}}}}});
    const Object bare = Obj(kType, "bare");
    Store(rich);
    Store(bare);
    const std::string file = m_Dir.File("round.txt");
    std::string error;
    ASSERT_TRUE(SaveObjs({"Rich", "bare"}, {kType, kType}, file, false, error)) << error;
    // Without this the load would replace the stored objects: the handles would not be :0, and a
    // load that stored nothing could pass on the old copies.
    DeleteAll(kType);

    const PropertyMatrix rows = Load("*", kType, file);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (PropertyVector{S("Rich:0"), S(kType)}));
    EXPECT_EQ(rows[1], (PropertyVector{S("bare:0"), S(kType)}));

    Object expected = rich;
    // These are the two changes a file makes by design: an empty list becomes one empty value, and
    // Rate grows from two values to three to match Age.
    expected.m_Body.At("Nothing") = {E()};
    expected.m_Subtables.At("DeathRates").At("Rate").push_back(E());
    EXPECT_EQ(ObjectPool::Instance().Get("Rich", kType), expected);
    EXPECT_EQ(ObjectPool::Instance().Get("bare", kType), bare);
    // Index 5 is the -0.0 in Rates. Equal doubles may still differ in the sign of zero, so the
    // sign is checked on its own.
    const double zero = (*ObjectPool::Instance().Get("Rich", kType).m_Body.Find("Rates"))[5].GetDouble();
    EXPECT_TRUE(std::signbit(zero));
}

// The object is what gets stored, while handle and type are what SaveObjs is asked for. They
// differ on purpose in the cases of an absent object.
struct RefusalCase { const char* label; Object object; std::string handle; std::string type; std::string message; };

// Every object the reader could not give back is refused, with the store
// and the file left as they were.
TEST_F(SaveObjsTest, RefusesWhatCannotBeReadBackBeforeTouchingTheFile) {
    const std::string t = kType;
    const std::string head = "Err: Object ";
    // Builds the common frame of the messages; only the handle and the reason vary. It uses kType,
    // so the case with a different type spells its message out.
    auto refused = [&](const std::string& handle, const std::string& why) {
        return head + handle + " of type " + t + " cannot be saved: " + why + ".";
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Rules for a lone column exist because its lines hold no TAB. An empty cell or name would
    // give an empty line, which spoils the block, and a name beginning with SubTableEnd would be
    // taken for the end line. The spare column B or C in other cases keeps these rules out of the
    // way. Positions in messages count from 1, so D(1), D(-inf) is refused at row 2.
    const RefusalCase cases[] = {
        {"no such object", Valid("there"), "absent", t, head + "absent of type " + t + " does not exist in the pool."},
        {"the type as passed", Valid("there"), "absent:3", "filetest_save",
         head + "absent:3 of type filetest_save does not exist in the pool."},
        {"empty name", Valid(""), "", t, refused("", "its name is empty")},
        {"name with a blank", Valid("a b"), "a b", t, refused("a b", "its name holds a blank, TAB or line end")},
        {"name with a TAB", Valid("a\tb"), "a\tb", t, refused("a\tb", "its name holds a blank, TAB or line end")},
        {"name with a LF", Valid("a\nb"), "a\nb", t, refused("a\nb", "its name holds a blank, TAB or line end")},
        {"name ending in FF", Valid("ab\f"), "ab\f", t, refused("ab\f", "its name holds a blank, TAB or line end")},
        {"type with a blank", Obj("FILETEST SPACE", "ty"), "ty", "FILETEST SPACE",
         head + "ty of type FILETEST SPACE cannot be saved: its type holds a blank, TAB or line end."},
        {"property name with a TAB", Obj(t, "p1", {{"a\tb", {I(1)}}}), "p1", t,
         refused("p1", "property name a\tb holds a TAB or line end")},
        {"property name with a CR", Obj(t, "p2", {{"a\r", {I(1)}}}), "p2", t,
         refused("p2", "property name a\r holds a TAB or line end")},
        {"property name that begins a subtable", Obj(t, "p3", {{"SubTableBeginX", {I(1)}}}), "p3", t,
         refused("p3", "property name SubTableBeginX begins with SubTableBegin")},
        {"blank property name with only empty values", Obj(t, "p4", {{" ", {E(), E()}}}), "p4", t,
         refused("p4", "a property with a blank name has only empty values")},
        {"text value with a TAB", Obj(t, "v1", {{"A", {I(1), S("x\ty")}}}), "v1", t,
         refused("v1", "value 2 of property A holds a TAB or line end")},
        {"text value with a LF", Obj(t, "v2", {{"A", {S("x\n")}}}), "v2", t,
         refused("v2", "value 1 of property A holds a TAB or line end")},
        {"NaN in the body", Obj(t, "v3", {{"A", {D(nan)}}}), "v3", t,
         refused("v3", "value 1 of property A is a Double that is NaN or infinite")},
        {"infinity in a column", Obj(t, "v4", {}, {{"T", {{"A", {D(1), D(-inf)}}, {"B", {}}}}}), "v4", t,
         refused("v4", "row 2 of column A in subtable T is a Double that is NaN or infinite")},
        {"text cell with a CR", Obj(t, "v5", {}, {{"T", {{"A", {S("\r")}}, {"B", {}}}}}), "v5", t,
         refused("v5", "row 1 of column A in subtable T holds a TAB or line end")},
        {"subtable name with a blank", Obj(t, "s1", {}, {{"T U", {{"A", {I(1)}}}}}), "s1", t,
         refused("s1", "subtable name T U holds a blank, TAB or line end")},
        {"column name with a TAB", Obj(t, "c1", {}, {{"T", {{"A\tB", {I(1)}}, {"C", {}}}}}), "c1", t,
         refused("c1", "column name A\tB in subtable T holds a TAB or line end")},
        {"lone column with an empty name", Obj(t, "c2", {}, {{"T", {{"", {I(1)}}}}}), "c2", t,
         refused("c2", "the only column of subtable T has an empty name")},
        {"lone column named like the end line", Obj(t, "c3", {}, {{"T", {{"SubTableEnd ", {I(1)}}}}}), "c3", t,
         refused("c3", "the only column of subtable T has a name beginning with SubTableEnd")},
        {"lone column with an empty value", Obj(t, "c4", {}, {{"T", {{"A", {I(1), E()}}}}}), "c4", t,
         refused("c4", "row 2 of column A in subtable T is empty in the only column")},
    };
    const std::string file = m_Dir.File("kept.txt");
    // Known contents let the test see a file that was truncated or appended to by a refused save.
    WriteFile(file, "kept\n");
    const std::string absent = m_Dir.File("absent.txt");
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        Store(c.object);
        Store(Valid("good"));
        // Taken after both objects are stored, since storing good again in each round raises its
        // counter and would otherwise look like a change made by the save.
        const StoreSnapshot before = Snapshot();
        for (const bool append : {false, true}) {
            std::string error;
            // The valid object comes first, so code that wrote while it checked would already have
            // changed the file when it reached the bad one. This holds SaveObjs to checking the
            // whole list before opening.
            EXPECT_FALSE(SaveObjs({"good", c.handle}, {t, c.type}, file, append, error));
            EXPECT_EQ(error, c.message);
            // Saving to a path that does not exist yet shows that a refusal does not even create
            // an empty file.
            EXPECT_FALSE(SaveObjs({c.handle}, {c.type}, absent, append, error));
        }
        EXPECT_EQ(ReadFile(file), "kept\n");
        EXPECT_FALSE(fs::exists(absent));
        EXPECT_EQ(Snapshot(), before);
        // Removes the bad object before the next case. The one named good stays and is replaced in
        // the next round.
        ObjectPool::Instance().Delete(c.object.m_Name, c.object.m_Type);
    }
}

TEST_F(SaveObjsTest, RefusesListsOfDifferentLengthsAndFilesThatDoNotOpen) {
    Store(Valid("good"));
    std::string error;
    // Two handles with one type: the lengths are compared before the file is opened, so no file
    // appears.
    EXPECT_FALSE(SaveObjs({"good", "good"}, {kType}, m_Dir.File("n.txt"), false, error));
    EXPECT_EQ(error, "Err: Handles and ObjectTypes must have same size.");
    EXPECT_FALSE(fs::exists(m_Dir.File("n.txt")));
    const std::string inMissingFolder = m_Dir.File("no/such/folder.txt");
    // The parent folder is missing and is not created by the save. The message for a file that
    // does not open carries no "Err: " prefix, unlike the other refusals here.
    EXPECT_FALSE(SaveObjs({"good"}, {kType}, inMissingFolder, false, error));
    EXPECT_EQ(error, "Could not open file " + inMissingFolder);
    // A folder exists but cannot be opened for writing, not even for appending.
    EXPECT_FALSE(SaveObjs({"good"}, {kType}, m_Dir.Path().string(), true, error));
    EXPECT_EQ(error, "Could not open file " + m_Dir.Path().string());
}

// A device that refuses every write: the failure shows when the buffered
// text is flushed at the close.
TEST_F(SaveObjsTest, ReportsAFailedWriteAsAFailure) {
    // The skip ends the test body here, while TearDown still runs.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    Store(Valid("good"));
    // Both modes are tried, because each must notice the failure although the file itself opened
    // without trouble.
    for (const bool append : {false, true}) {
        std::string error;
        EXPECT_FALSE(SaveObjs({"good"}, {kType}, "/dev/full", append, error));
        EXPECT_EQ(error, "Err: Problem saving objects to file /dev/full");
    }
}

// ---- Loading.

class LoadObjsTest : public ::testing::Test {
protected:
    // Covers the types this fixture's tests load, apart from FILETEST_FUZZ, which its own test
    // deletes at the end.
    void TearDown() override {
        for (const char* type : {"FILETEST_LA", "FILETEST_LB", "FILETEST_LC"}) DeleteAll(type);
    }
    TempDir m_Dir{"ombry-files-"};
};

TEST_F(LoadObjsTest, StoresMatchingObjectsAndCountsReplacements) {
    const std::string file = m_Dir.File("objs.txt");
    // Mixes what the patterns must tell apart: names in both letter cases, two types, both line
    // ends, and headers that follow a block without an empty line.
    WriteFile(file,
              "NEWFILETEST_LA M1\nA\t1\n\nNEWfiletest_la m2\n\nNEWFILETEST_LA M3\r\nSubTableBegin T\r\nC\r\n1\r\n"
              "SubTableEnd\r\nNEWFILETEST_LB M4\nB\t2\nNEWFILETEST_LA N1\n");
    // M* takes M1 and M3. It leaves m2 because names keep their letter case, N1 because of its
    // first letter, and M4 because its type is FILETEST_LB.
    const PropertyMatrix first = Load("M*", "filetest_la", file);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (PropertyVector{S("M1:0"), S("FILETEST_LA")}));
    EXPECT_EQ(first[1], (PropertyVector{S("M3:0"), S("FILETEST_LA")}));
    // The :5 in the handle is ignored when matching. M1 is already in the pool, so storing it
    // again raises its counter from 0 to 1 and the returned handle is M1:1.
    const PropertyMatrix again = Load("M1:5", "*", file);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], (PropertyVector{S("M1:1"), S("FILETEST_LA")}));
    // Types match ignoring case, names do not; the object after SubTableEnd is read.
    const PropertyMatrix other = Load("*4", "*LB", file);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0], (PropertyVector{S("M4:0"), S("FILETEST_LB")}));
    EXPECT_EQ(*ObjectPool::Instance().Get("M4", "FILETEST_LB").m_Body.Find("B"), PropertyVector{I(2)});
    // No match is a success without rows, and so is a missing file; neither sets off the EXPECT in
    // Load.
    EXPECT_TRUE(Load("n1", "*", file).empty());
    EXPECT_TRUE(Load("*", "*", m_Dir.File("missing.txt")).empty());
}

TEST_F(LoadObjsTest, StoresAnObjectOncePerMatchingPattern) {
    const std::string file = m_Dir.File("list.txt");
    WriteFile(file, "NEWFILETEST_LC M1\n\nNEWFILETEST_LC X1\n");
    std::string error;
    // M1 matches both "M1" and "M*" and is stored twice, giving M1:0 and then M1:1. Q* matches
    // nothing and adds no row, and X1 matches no pattern and stays out of the pool.
    const PropertyMatrix rows = LoadObjsByList({"M1", "M*", "Q*"}, "FILETEST_LC", file, error).value_or(PropertyMatrix{});
    ASSERT_EQ(rows.size(), 2u) << error;
    EXPECT_EQ(rows[0], (PropertyVector{S("M1:0"), S("FILETEST_LC")}));
    EXPECT_EQ(rows[1], (PropertyVector{S("M1:1"), S("FILETEST_LC")}));
    EXPECT_FALSE(ObjectPool::Instance().Contains("X1", "FILETEST_LC"));
}

// ---- Malformed input. Deterministic (fixed seeds) and small, so that it runs
// in well under a second also under the sanitizers.

// A valid file of several objects to cut and spoil.
std::string ValidFile() {
    // Holds the spots where a cut or a stray character matters most: a property without values, a
    // ragged subtable, one without columns, one with a lone column, and empty lines between
    // blocks.
    std::ostringstream out;
    WriteObject(out, Obj("FILETEST_FUZZ", "F1", {{"StartAge", {I(0)}}, {"Pop", {S("Total")}}, {"None", {}}},
                         {{"DeathRates", {{"Age", {I(0), I(1), I(5)}}, {"Rate", {D(0.01), D(1e-11)}}}},
                          {"Bare", {}},
                          {"One", {{"V", {I(3), S("q")}}}}}));
    out << '\n';
    WriteObject(out, Obj("FILETEST_FUZZ", "F2", {{"A", {D(-2.5), E(), I(7)}}}));
    out << '\n';
    WriteObject(out, Obj("FILETEST_FUZZ", "F3", {}, {{"T", {{"x", {S("a b")}}, {"y", {I(1), I(2)}}}}}));
    return out.str();
}

// Pieces of the format, so that random files reach deep into the reader.
std::string RandomText(std::mt19937& random, std::size_t lines) {
    // Besides good lines there are near misses, such as a bare NEW, a begin line without a name,
    // and end lines with something after them.
    static const char* const kPieces[] = {
        "NEWX a", "NEWFILETEST_FUZZ F9", "NEW", "NEWX a b", "SubTableBegin T", "SubTableBegin", "SubTableEnd",
        "A\tB", "1\t2", "1", "\t", "", " ", "\"s\"", "\"", "2.5e-3", "-", "P\t1\t\"x\"", "\r", "\xff\xfe", "SubTableEndX", "SubTableEnd\tX"};
    // The bounds of uniform_int_distribution are inclusive, hence the size minus one.
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
    // The distribution works on int and the result is cast, because the standard does not allow it
    // to be used with char types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> coin(0, 9);
    std::string text;
    for (std::size_t k = 0; k < lines; ++k) {
        if (coin(random) == 0) {
            // One line in ten is raw bytes, 0 to 27 of them in steps of three. A byte may itself
            // be a line end, so the text can have more lines than asked for.
            for (int b = coin(random) * 3; b > 0; --b) text += static_cast<char>(byte(random));
        } else {
            text += kPieces[piece(random)];
        }
        text += coin(random) == 0 ? "\r\n" : "\n";
    }
    return text;
}

// The valid file with TABs, blanks, CRs and line ends put in at random places.
std::string Spoiled(std::mt19937& random, std::string text) {
    // TAB is listed twice and so is chosen two times in six; it is the character that decides how
    // a line splits into cells.
    static const char kSpoilers[] = {'\t', '\t', ' ', '\r', '\n', '"'};
    // The upper bound equals the length, so an insertion at the very end is possible. The text
    // only grows in the loop below, so each position drawn stays valid.
    std::uniform_int_distribution<std::size_t> at(0, text.size());
    std::uniform_int_distribution<std::size_t> which(0, sizeof kSpoilers - 1);
    std::uniform_int_distribution<int> count(1, 4);
    for (int k = count(random); k > 0; --k) text.insert(at(random), 1, kSpoilers[which(random)]);
    return text;
}

// Whatever the reader makes of a text, an object it reads is either refused
// by the save check or written and read back unchanged.
void CheckReadObjectsRoundTrip(const std::string& text) {
    // ASSERT leaves only this helper, not the test that called it, so the caller goes on with its
    // next text. A text that gives no objects passes without a check.
    for (const Object& o : ReadAll(text)) {
        std::string error;
        // The reader accepts more than can be written back, so a refusal here is a valid outcome.
        // What counts is that an object which passes the check survives the trip.
        if (!CheckObjectSavable(o, o.m_Name, o.m_Type, error)) continue;
        const std::vector<Object> again = ReadAll(Written(o));
        ASSERT_EQ(again.size(), 1u) << Written(o);
        EXPECT_EQ(again[0], o) << Written(o);
    }
}

TEST(ObjectFileFuzz, ReaderSurvivesRandomTruncatedAndSpoiledText) {
    const std::string valid = ValidFile();
    // Confirms that the sample is whole; otherwise the cuts below would prove little.
    ASSERT_EQ(ReadAll(valid).size(), 3u);
    std::mt19937 random(1105);
    for (int k = 0; k < 300; ++k) {
        // The length runs from 1 to 40 lines and starts over, so short and long texts alternate
        // through the 300 rounds.
        const std::string text = RandomText(random, 1 + k % 40);
        SCOPED_TRACE(text);
        CheckReadObjectsRoundTrip(text);
    }
    // Runs from the empty text to the complete one, with both ends included, so each possible cut
    // is tried.
    for (std::size_t cut = 0; cut <= valid.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string text = valid.substr(0, cut);
        // A cut may drop or shorten an object but must not make one block count as two.
        EXPECT_LE(ReadAll(text).size(), 3u);
        CheckReadObjectsRoundTrip(text);
    }
    for (int k = 0; k < 300; ++k) {
        // This loop goes on with the generator the first loop used, so changing the number of
        // rounds there also changes the texts here.
        const std::string text = Spoiled(random, valid);
        SCOPED_TRACE(text);
        CheckReadObjectsRoundTrip(text);
    }
}

TEST_F(LoadObjsTest, LoadObjsSurvivesTruncatedAndRandomFiles) {
    const std::string valid = ValidFile();
    const std::string file = m_Dir.File("fuzz.txt");
    std::mt19937 random(1109);
    // Both outcomes are counted so that the test can show at its end that it met each of them.
    std::size_t stored = 0;
    std::size_t refused = 0;
    // A load either stores what the reader reads, or refuses and stores nothing.
    auto load = [&](const std::string& handles) {
        const StoreSnapshot before = Snapshot();
        std::string error;
        const std::optional<PropertyMatrix> rows = LoadObjs(handles, "FILETEST_FUZZ", file, error);
        if (rows) {
            stored += rows->size();
            return;
        }
        ++refused;
        // rfind with position 0 looks for the prefix only at the start of the message and gives 0
        // when it is there.
        EXPECT_EQ(error.rfind("Err: ", 0), 0u) << error;
        // A file may hold good objects before the bad line; an unchanged snapshot shows that those
        // were not stored either.
        EXPECT_EQ(Snapshot(), before);
    };
    // Steps of three keep the number of files written to disk low; the test of the reader already
    // goes through each cut in memory.
    for (std::size_t cut = 0; cut <= valid.size(); cut += 3) {
        WriteFile(file, valid.substr(0, cut));
        load("*");
    }
    for (int k = 0; k < 100; ++k) {
        WriteFile(file, k % 2 == 0 ? RandomText(random, 30) : Spoiled(random, valid));
        // F* matches F1 to F3 of the valid file and F9 of the random pieces, so both kinds of file
        // can store something.
        load("F*");
    }
    // Without these two checks the test would also pass if each load were refused, or if none
    // were.
    EXPECT_GT(stored, 0u);
    EXPECT_GT(refused, 0u);
    DeleteAll("FILETEST_FUZZ");
}

}  // namespace

// ---- What a load refuses, and the byte-order mark it skips.

TEST_F(LoadObjsTest, SkipsALeadingByteOrderMark) {
    const std::string file = m_Dir.File("bom.txt");
    // A hex escape takes in as many hex digits as follow. It ends here because N is not one; a
    // text starting with a letter from A to F or a digit would need to be split into two literals.
    WriteFile(file, "\xEF\xBB\xBFNEWFILETEST_LA First\nA\t1\n\nNEWFILETEST_LA Second\n");
    const PropertyMatrix rows = Load("*", "*", file);
    ASSERT_EQ(rows.size(), 2u);
    // The mark must not become part of the first line, or the header would not be recognised and
    // First would be missing.
    EXPECT_EQ(rows[0], (PropertyVector{S("First:0"), S("FILETEST_LA")}));
    EXPECT_EQ(*ObjectPool::Instance().Get("First", "FILETEST_LA").m_Body.Find("A"), PropertyVector{I(1)});
}

// The label names the case in a failure, and the message is compared whole, with its line number.
struct UnplacedCase { const char* label; std::string text; std::string message; };

// A line a load cannot place fails the load, naming the line; the store is
// left as it was.
TEST_F(LoadObjsTest, RefusesAFileWithALineItCannotPlace) {
    const std::string file = m_Dir.File("bad.txt");
    const std::string at = " of file " + file;
    const UnplacedCase cases[] = {
        {"text before the first object", "junk\n\nNEWFILETEST_LA a\n",
         "Err: Line 1" + at + " is not part of an object: junk"},
        {"a header of three pieces", "NEWFILETEST_LA a b\nA\t1\n", "Err: Line 1" + at + " is not part of an object: NEWFILETEST_LA a b"},
        {"a mark that is not at the start", "NEWFILETEST_LA a\n\n\xEF\xBB\xBFNEWFILETEST_LA b\n",
         "Err: Line 3" + at + " is not part of an object: \xEF\xBB\xBFNEWFILETEST_LA b"},
        {"a body line without TAB", "NEWFILETEST_LA a\nA\t1\nbroken\n",
         "Err: Line 3" + at + " cannot be read as part of object a (from line 1)."},
        {"a row with a cell too few", "NEWFILETEST_LA a\n\nNEWFILETEST_LA b\nSubTableBegin T\nA\tB\n1\nSubTableEnd\n",
         "Err: Line 6" + at + " cannot be read as part of object b (from line 3)."},
        {"a line after a block", "NEWFILETEST_LA a\nSubTableBegin T\nA\n1\nSubTableEnd\nstray\n",
         "Err: Line 6" + at + " is not part of an object: stray"},
    };
    for (const UnplacedCase& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(file, c.text);
        const StoreSnapshot before = Snapshot();
        std::string error;
        EXPECT_FALSE(LoadObjs("*", "*", file, error));
        EXPECT_EQ(error, c.message);
        // In several cases a valid object stands before the bad line, so this also shows that a
        // load stores nothing until the whole file has been accepted.
        EXPECT_EQ(Snapshot(), before);
    }
}

// Folders, devices and pipes are refused at once (a load would otherwise
// never end on an endless source), and so are files beyond the load's limits.
TEST_F(LoadObjsTest, RefusesWhatIsNotARegularFileAndFilesBeyondItsLimits) {
    // The folder is always tried, the device and the pipe only where the system has or allows
    // them.
    std::vector<std::string> paths = {m_Dir.Path().string()};
    if (fs::exists("/dev/zero")) paths.push_back("/dev/zero");
    const std::string pipe = m_Dir.File("pipe");
    // Nobody writes to this pipe, so opening it for reading would wait without end. The file type
    // must be looked at before the open, or the test hangs instead of failing.
    if (mkfifo(pipe.c_str(), 0600) == 0) paths.push_back(pipe);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(LoadObjs("*", "*", path, error));
        EXPECT_EQ(error, "Err: Cannot load objects from file " + path + ": it is not a regular file.");
    }

    const std::string huge = m_Dir.File("huge.txt");
    WriteFile(huge, "NEWFILETEST_LA a\n");
    // One byte over the limit is the smallest size that must be refused. The size alone decides,
    // as the file starts with a valid object.
    fs::resize_file(huge, kMaxObjectFileBytes + 1);  // sparse: nothing is written
    std::string error;
    EXPECT_FALSE(LoadObjs("*", "*", huge, error));
    EXPECT_EQ(error, "Err: Cannot load objects from file " + huge + ": it is larger than 268435456 bytes.");

    const std::string tall = m_Dir.File("tall.txt");
    // The header line and as many empty lines as the limit allows make one line too many. The file
    // is only about 16 MB, well under the limit on bytes, so it is the line count that refuses it.
    WriteFile(tall, "NEWFILETEST_LA a\n" + std::string(kMaxObjectFileLines, '\n'));
    EXPECT_FALSE(LoadObjs("*", "*", tall, error));
    EXPECT_EQ(error, "Err: Cannot load objects from file " + tall + ": it has more than 16777216 lines.");
    // Both files begin with a valid header, yet neither load has stored its object.
    EXPECT_TRUE(ObjectPool::Instance().ListNames("FILETEST_LA").empty());
}
