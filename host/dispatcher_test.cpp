/*
 * Tests the dispatcher with records built by hand, so no add-in library is needed. The fixture
 * supplies a resolver that knows one procedure name and a sheet backed by a map; its helpers build
 * records, coerce with the sheet in place and register rows the way an add-in does, file name
 * first. Tests check the answer code, the record written and, where values are lent, the store's
 * live count and bad releases. The last tests cover the record storage and the reading of result
 * records without a dispatcher.
 */
#include "host/dispatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <sstream>

#include "host/host_values.h"

namespace {

// The argument count and volatility are compared when ok is true; in refused cases they are
// fillers.
struct TypeTextCase {
    std::string text;
    bool ok;
    std::size_t arguments;
    bool isVolatile;
};

TEST(ParseTypeText, CountsOneArgumentPerRAfterTheResult) {
    // 31 letters are one result and 30 arguments, the most allowed; 32 go one beyond. Lower case
    // and a "!" inside the text are refused too.
    const std::vector<TypeTextCase> cases = {
        {"R", true, 0, false},           {"RRR", true, 2, false}, {"RRR!", true, 2, true},
        {std::string(31, 'R'), true, 30, false}, {std::string(32, 'R'), false, 0, false},
        {"", false, 0, false},           {"!", false, 0, false},  {"RP", false, 0, false},
        {"R!R", false, 0, false},        {"rr", false, 0, false},
    };
    for (const TypeTextCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a count no case expects, so an accepted text that leaves it unset is noticed.
        std::size_t arguments = 99;
        bool isVolatile = false;
        ASSERT_EQ(ParseTypeText(c.text, arguments, isVolatile), c.ok);
        if (c.ok) {
            EXPECT_EQ(arguments, c.arguments);
            EXPECT_EQ(isVolatile, c.isVolatile);
        }
    }
}

class MapSheet final : public CellReader {
public:
    // A cell absent from the map reads as empty, which is how A2 comes to be empty without an
    // entry.
    CellValue Read(CellAddress cell) const override {
        const auto it = cells.find(cell);
        return it == cells.end() ? CellValue{} : it->second;
    }
    std::map<CellAddress, CellValue> cells;
};

// Its address is what the resolver returns; the tests here do not call it.
HostValue* KnownProcedure(HostValue*, HostValue*) { return nullptr; }

// A dispatcher whose add-in exports only xlKnown, and a sheet holding
//   A1 = 1, B1 = "x", C1 = #N/A, B2 = TRUE, C2 = "12" (A2 empty).
class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest()
        : host("/addins/fake.so",
               [](const std::string& name) -> void* {
                   return name == "xlKnown" ? reinterpret_cast<void*>(&KnownProcedure) : nullptr;
               },
               alerts, warnings) {
        // Keys are zero-based row and column, so {1, 2} is C2.
        sheet.cells[{0, 0}] = 1.0;
        sheet.cells[{0, 1}] = std::string("x");
        sheet.cells[{0, 2}] = CellError::NA;
        sheet.cells[{1, 1}] = true;
        sheet.cells[{1, 2}] = std::string("12");
    }

    // The bytes belong to the fixture's storage, not to the host's store. They last for the whole
    // test, and releasing such a record counts as a bad release.
    HostValue Text(const std::string& text) { return storage.MakeScalar(CellValue(text)); }
    static HostValue Int(std::int16_t w) {
        HostValue v{};
        v.type = kHostInt;
        v.val.w = w;
        return v;
    }
    static HostValue Number(double x) {
        HostValue v{};
        v.type = kHostNum;
        v.val.num = x;
        return v;
    }
    // The casts narrow to the record's own widths, 16 bits for rows and 8 for columns. A last row
    // of 65535 still fits, which lets a test go one row beyond the sheet.
    static HostRect Rect(int rowFirst, int rowLast, int columnFirst, int columnLast) {
        return {static_cast<std::uint16_t>(rowFirst), static_cast<std::uint16_t>(rowLast),
                static_cast<std::uint8_t>(columnFirst), static_cast<std::uint8_t>(columnLast)};
    }
    // A Ref of one rectangle; its rectangle lives in the fixture.
    HostValue Ref(int rowFirst, int rowLast, int columnFirst, int columnLast, std::uint32_t sheetId = kHostSheetId) {
        HostMultiRef& area = areas.emplace_back();
        area.count = 1;
        area.rects[0] = Rect(rowFirst, rowLast, columnFirst, columnLast);
        HostValue v{};
        v.type = kHostRef;
        // The record points at the stored area, so a test can alter the area through refs after
        // the record is made.
        v.val.ref.refs = &area;
        v.val.ref.sheet = sheetId;
        return v;
    }
    static HostValue SRef(int rowFirst, int rowLast, int columnFirst, int columnLast) {
        HostValue v{};
        v.type = kHostSRef;
        v.val.sref.count = 1;
        v.val.sref.rect = Rect(rowFirst, rowLast, columnFirst, columnLast);
        return v;
    }

    int Call(int function, HostValue* result, std::vector<HostValue*> args) {
        return host.Call(function, result, static_cast<int>(args.size()), args.data());
    }
    // Puts the sheet in place for this one call. A lent result stays valid after the scope ends,
    // since the sheet is needed for reading the reference and not for the copy.
    int Coerce(HostValue source, std::uint16_t type, HostValue& result) {
        HostValue wanted = Int(static_cast<std::int16_t>(type));
        SheetScope scope(host, sheet);
        return Call(kHostFnCoerce, &result, {&source, &wanted});
    }
    int Free(HostValue& value) { return Call(kHostFnFree, nullptr, {&value}); }

    // Registers a row from its texts; the file name record goes first.
    int Register(const std::vector<std::string>& slots, HostValue& result) {
        HostValue name{};
        EXPECT_EQ(host.Call(kHostFnGetName, &name, 0, nullptr), kHostCallSuccess);
        std::vector<HostValue> records;
        // All records are made before an address is taken: push_back may move the elements, and
        // pointers collected in the same loop would dangle.
        for (const std::string& s : slots) records.push_back(Text(s));
        std::vector<HostValue*> args{&name};
        for (HostValue& r : records) args.push_back(&r);
        const int answer = Call(kHostFnRegister, &result, args);
        // The file name is returned whether or not the row was accepted, so it does not add to the
        // live count a test checks later.
        EXPECT_EQ(Free(name), kHostCallSuccess);
        return answer;
    }

    std::ostringstream alerts;
    std::ostringstream warnings;
    HostDispatcher host;
    MapSheet sheet;
    RecordStorage storage;
    std::deque<HostMultiRef> areas;  // the rectangles of Ref records; a deque keeps their addresses
};

TEST_F(DispatcherTest, LendsTheFileNameAsAnXLFreeTextUntilReleased) {
    HostValue name{};
    ASSERT_EQ(host.Call(kHostFnGetName, &name, 0, nullptr), kHostCallSuccess);
    EXPECT_EQ(name.type, kHostStr | kHostXLFree);
    EXPECT_EQ(CountedText(name.val.str), "/addins/fake.so");
    // Byte 0 holds the length and the text starts at byte 1, so for these 15 characters the
    // closing zero is at index 16.
    EXPECT_EQ(name.val.str[name.val.str[0] + 1], '\0');
    EXPECT_EQ(host.Store().LiveCount(), 1u);
    EXPECT_EQ(Free(name), kHostCallSuccess);
    EXPECT_EQ(host.Store().LiveCount(), 0u);
    EXPECT_EQ(host.BadReleases(), 0u);
}

TEST_F(DispatcherTest, ReleasesSeveralValuesInOneCallAndRefusesASecondRelease) {
    HostValue a{};
    HostValue b{};
    HostValue number = Number(3.0);  // owns nothing: releasing it is harmless
    ASSERT_EQ(host.Call(kHostFnGetName, &a, 0, nullptr), kHostCallSuccess);
    ASSERT_EQ(Coerce(Ref(0, 1, 0, 2), kHostMulti, b), kHostCallSuccess);
    EXPECT_EQ(host.Store().LiveCount(), 2u);
    // The number stands between two lent values to show that a record owning nothing neither fails
    // the call nor stops the release of what follows.
    EXPECT_EQ(Call(kHostFnFree, nullptr, {&a, &number, &b}), kHostCallSuccess);
    EXPECT_EQ(host.Store().LiveCount(), 0u);
    EXPECT_EQ(host.BadReleases(), 0u);

    // b still holds its old type and pointer, so the refusal has to come from the store's own
    // knowledge of what is lent.
    EXPECT_EQ(Free(b), kHostCallFailed);  // already released
    EXPECT_EQ(host.BadReleases(), 1u);
    EXPECT_NE(warnings.str().find("does not hold"), std::string::npos);
    HostValue foreign = Text("not lent");
    EXPECT_EQ(Free(foreign), kHostCallFailed);
    EXPECT_EQ(host.BadReleases(), 2u);
}

TEST_F(DispatcherTest, CoercesARangeToAnArrayWhoseTypeWordIsExactlyMulti) {
    HostValue copy{};
    ASSERT_EQ(Coerce(Ref(0, 1, 0, 2), kHostMulti, copy), kHostCallSuccess);
    // Compared as a whole word, so a stray ownership bit would fail here.
    ASSERT_EQ(copy.type, kHostMulti);
    ASSERT_EQ(copy.val.array.rows, 2);
    ASSERT_EQ(copy.val.array.columns, 3);
    // Cells come row by row: indexes 0 to 2 are A1:C1 and 3 to 5 are A2:C2.
    const HostValue* cells = copy.val.array.values;
    EXPECT_EQ(cells[0].type, kHostNum);
    EXPECT_EQ(cells[0].val.num, 1.0);
    EXPECT_EQ(cells[1].type, kHostStr);
    EXPECT_EQ(CountedText(cells[1].val.str), "x");
    EXPECT_EQ(cells[2].type, kHostErr);
    EXPECT_EQ(cells[2].val.err, kHostErrNA);
    EXPECT_EQ(cells[3].type, kHostNil);  // the empty A2
    EXPECT_EQ(cells[4].type, kHostBool);
    EXPECT_EQ(cells[4].val.boolean, 1);
    // C2 holds the text "12" and stays a text, because cells inside an array are not converted.
    EXPECT_EQ(cells[5].type, kHostStr);
    EXPECT_EQ(host.Store().LiveCount(), 1u);
    EXPECT_EQ(Free(copy), kHostCallSuccess);
    EXPECT_EQ(host.Store().LiveCount(), 0u);

    // One cell asked for as Multi still comes as an array, of one by one.
    ASSERT_EQ(Coerce(SRef(0, 0, 0, 0), kHostMulti, copy), kHostCallSuccess);
    EXPECT_EQ(copy.val.array.rows * copy.val.array.columns, 1);
    EXPECT_EQ(Free(copy), kHostCallSuccess);
}

// A Ref points to its rectangles, an SRef holds its one rectangle; the host
// reads exactly one and refuses a record that claims another count.
TEST_F(DispatcherTest, ReadsTheOneRectangleOfARefOrAnSRef) {
    // These calls go past the Coerce helper, so the test has to put the sheet in place itself.
    SheetScope scope(host, sheet);
    HostValue wanted = Int(kHostNum);
    HostValue result{};
    HostValue sref = SRef(1, 1, 2, 2);  // C2 = "12"
    ASSERT_EQ(Call(kHostFnCoerce, &result, {&sref, &wanted}), kHostCallSuccess);
    EXPECT_EQ(result.val.num, 12.0);

    HostValue twoAreas = Ref(0, 0, 0, 0);
    // The storage still holds one rectangle; the changed count alone must bring the refusal,
    // before a second one is looked for.
    twoAreas.val.ref.refs->count = 2;
    HostValue noAreas = Ref(0, 0, 0, 0);
    noAreas.val.ref.refs = nullptr;
    HostValue emptySRef = SRef(0, 0, 0, 0);
    emptySRef.val.sref.count = 0;
    for (HostValue* source : {&twoAreas, &noAreas, &emptySRef}) {
        SCOPED_TRACE(source == &twoAreas ? "two areas" : source == &noAreas ? "no areas" : "SRef of count 0");
        EXPECT_EQ(Call(kHostFnCoerce, &result, {source, &wanted}), kHostCallFailed);
    }
    EXPECT_EQ(host.Store().LiveCount(), 0u);
}

// source may point into the fixture's areas or storage, so a case must not outlive it. value
// matters when ok is true.
struct ScalarCoercion {
    const char* what;
    HostValue source;
    std::uint16_t type;
    bool ok;
    CellValue value;
};

TEST_F(DispatcherTest, CoercesToNumbersAndTexts) {
    // The cases asking for Num or Str show the order of preference: A1 stays a number and B1 a
    // text, each keeping its own type. For a range and a scalar type, the first cell decides.
    const std::vector<ScalarCoercion> cases = {
        {"A1 to Num", Ref(0, 0, 0, 0), kHostNum, true, 1.0},
        {"A1 to Str", Ref(0, 0, 0, 0), kHostStr, true, std::string("1")},
        {"B1 to Num", Ref(0, 0, 1, 1), kHostNum, false, {}},
        {"C2 to Num", Ref(1, 1, 2, 2), kHostNum, true, 12.0},
        {"B2 to Num", Ref(1, 1, 1, 1), kHostNum, true, 1.0},
        {"B2 to Str", Ref(1, 1, 1, 1), kHostStr, true, std::string("TRUE")},
        {"A2 to Num", Ref(1, 1, 0, 0), kHostNum, true, 0.0},
        {"A2 to Str", Ref(1, 1, 0, 0), kHostStr, true, std::string()},
        {"C1 to Num", Ref(0, 0, 2, 2), kHostNum, false, {}},
        {"A1:B1 to Num takes A1", Ref(0, 0, 0, 1), kHostNum, true, 1.0},
        {"2.5 to Str", Number(2.5), kHostStr, true, std::string("2.5")},
        {"text 12 to Num", Text("12"), kHostNum, true, 12.0},
        {"A1 to Num or Str", Ref(0, 0, 0, 0), kHostNum | kHostStr, true, 1.0},
        {"B1 to Num or Str", Ref(0, 0, 1, 1), kHostNum | kHostStr, true, std::string("x")},
        {"other sheet", Ref(0, 0, 0, 0, 7), kHostNum, false, {}},
        {"rows reversed", Ref(1, 0, 0, 0), kHostNum, false, {}},
        {"beyond row 65535", Ref(0, 65535, 0, 0), kHostMulti, false, {}},
        {"to Ref", Ref(0, 0, 0, 0), kHostRef, false, {}},
    };
    for (const ScalarCoercion& c : cases) {
        SCOPED_TRACE(c.what);
        HostValue result{};
        ASSERT_EQ(Coerce(c.source, c.type, result) == kHostCallSuccess, c.ok);
        if (!c.ok) continue;
        // Reads the record back into a cell value, so that one comparison serves numbers and texts
        // alike.
        const std::optional<CellValue> value = ScalarFromRecord(result);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.value);
        // No ownership bit is set, not even on a lent text; the add-in has to know that it must
        // return it.
        EXPECT_EQ(result.type & kHostOwnershipBits, 0);
        EXPECT_EQ(Free(result), kHostCallSuccess);  // a lent text comes back; a number owns nothing
    }
    // Refused cases count here too: a failed conversion must leave nothing lent.
    EXPECT_EQ(host.Store().LiveCount(), 0u);
    EXPECT_EQ(host.BadReleases(), 0u);
}

TEST_F(DispatcherTest, RefusesMalformedCoercions) {
    HostValue result{};
    HostValue source = Ref(0, 0, 0, 0);
    HostValue wanted = Int(kHostNum);
    HostValue missing{};
    missing.type = kHostMissing;
    EXPECT_EQ(Call(kHostFnCoerce, &result, {&source, &wanted}), kHostCallFailed);  // no sheet outside a call
    // The helper supplies a sheet, so this refusal is due to the Missing record itself.
    EXPECT_EQ(Coerce(missing, kHostNum, result), kHostCallFailed);
    // Opened after the helper call above, because the helper's own scope sets the sheet back to
    // null when it ends.
    SheetScope scope(host, sheet);
    EXPECT_EQ(Call(kHostFnCoerce, &result, {&source}), kHostCallFailed);
    EXPECT_EQ(Call(kHostFnCoerce, nullptr, {&source, &wanted}), kHostCallFailed);
    // A type code may also come as a number, provided it is whole; 1.5 below is refused.
    HostValue asNumber = Number(kHostNum);
    EXPECT_EQ(Call(kHostFnCoerce, &result, {&source, &asNumber}), kHostCallSuccess);
    EXPECT_EQ(result.val.num, 1.0);
    HostValue fraction = Number(1.5);
    EXPECT_EQ(Call(kHostFnCoerce, &result, {&source, &fraction}), kHostCallFailed);
    EXPECT_EQ(host.Store().LiveCount(), 0u);
}

TEST_F(DispatcherTest, RegistersARowWithAllItsTexts) {
    HostValue result{};
    // Twelve texts: nine fill the fixed fields and three become argument helps. The last help is
    // empty and must be kept.
    ASSERT_EQ(Register({"xlKnown", "RRR!", "Known", "A,[B]", "1", "Cat", "", "", "Does it", "help a", "help b", ""},
                       result),
              kHostCallSuccess);
    EXPECT_EQ(result.type, kHostNum);
    ASSERT_EQ(host.Functions().size(), 1u);
    const RegisteredFunction& f = host.Functions()[0];
    EXPECT_EQ(f.procedure, "xlKnown");
    EXPECT_EQ(f.worksheetName, "Known");
    EXPECT_EQ(f.argumentText, "A,[B]");
    EXPECT_EQ(f.category, "Cat");
    EXPECT_EQ(f.functionHelp, "Does it");
    EXPECT_EQ(f.argumentHelps, (std::vector<std::string>{"help a", "help b", ""}));
    EXPECT_EQ(f.argumentCount, 2u);
    EXPECT_TRUE(f.isVolatile);
    EXPECT_TRUE(f.Available());
    EXPECT_EQ(host.Find("KNOWN"), 0u);
    EXPECT_EQ(host.Store().LiveCount(), 0u);
}

TEST_F(DispatcherTest, MarksRowsItCannotCallUnavailable) {
    HostValue result{};
    // An unknown export still answers success and leaves a row; the failure shows in the error
    // record and in the row's problem.
    EXPECT_EQ(Register({"xlMissing", "RR", "Gone", "X", "1", "Cat", "", "", "Absent"}, result), kHostCallSuccess);
    EXPECT_EQ(result.type, kHostErr);
    // xlKnown can be resolved, so the type text is the one reason left for this row being
    // unavailable.
    EXPECT_EQ(Register({"xlKnown", "RPR", "Odd", "X", "1", "Cat", "", "", "Bad type"}, result), kHostCallSuccess);
    ASSERT_EQ(host.Functions().size(), 2u);
    EXPECT_FALSE(host.Functions()[0].Available());
    EXPECT_EQ(host.Functions()[0].problem, "the add-in does not export xlMissing");
    EXPECT_FALSE(host.Functions()[1].Available());
    EXPECT_NE(host.Functions()[1].problem.find("type text \"RPR\""), std::string::npos);
}

TEST_F(DispatcherTest, ReplacesARowRegisteredTwiceAndRefusesShortOrOddRows) {
    HostValue result{};
    EXPECT_EQ(Register({"xlMissing", "RR", "Same", "X", "1"}, result), kHostCallSuccess);
    // Differs from the first name in case alone, so it takes over that row, with its own spelling
    // and a procedure that can be resolved.
    EXPECT_EQ(Register({"xlKnown", "RRR", "same", "A,B", "1"}, result), kHostCallSuccess);
    ASSERT_EQ(host.Functions().size(), 1u);
    EXPECT_TRUE(host.Functions()[0].Available());
    EXPECT_EQ(host.Functions()[0].worksheetName, "same");

    EXPECT_EQ(Register({"xlKnown", "RR"}, result), kHostCallFailed);  // no worksheet name
    EXPECT_EQ(result.type, kHostErr);
    EXPECT_EQ(Register({"xlKnown", "RR", ""}, result), kHostCallFailed);
    // Built by hand because the Register helper makes every slot a text, and here one must be a
    // number.
    HostValue name{};
    ASSERT_EQ(host.Call(kHostFnGetName, &name, 0, nullptr), kHostCallSuccess);
    HostValue procedure = Text("xlKnown");
    HostValue type = Number(2.0);  // not a text
    HostValue sheetName = Text("Other");
    EXPECT_EQ(Call(kHostFnRegister, &result, {&name, &procedure, &type, &sheetName}), kHostCallFailed);
    EXPECT_EQ(Free(name), kHostCallSuccess);
    // The refused registrations neither added a row nor removed the existing one.
    EXPECT_EQ(host.Functions().size(), 1u);
}

TEST_F(DispatcherTest, DeletesAWorksheetNameGivenWithoutAValue) {
    HostValue result{};
    ASSERT_EQ(Register({"xlKnown", "RR", "Known", "X", "1"}, result), kHostCallSuccess);
    // The row exists and uses this procedure, yet the lookup goes by worksheet name and finds
    // nothing.
    HostValue procedureName = Text("xlKnown");
    EXPECT_EQ(Call(kHostFnSetName, nullptr, {&procedureName}), kHostCallFailed);  // names, not procedures
    HostValue name = Text("known");
    HostValue value = Number(1.0);
    EXPECT_EQ(Call(kHostFnSetName, nullptr, {&name, &value}), kHostCallFailed);  // defining is not kept
    EXPECT_EQ(host.Functions().size(), 1u);
    EXPECT_EQ(Call(kHostFnSetName, nullptr, {&name}), kHostCallSuccess);
    EXPECT_TRUE(host.Functions().empty());
    // The row is gone, so deleting it again fails.
    EXPECT_EQ(Call(kHostFnSetName, nullptr, {&name}), kHostCallFailed);
}

TEST_F(DispatcherTest, PrintsAlertsAndRefusesUnknownFunctionNumbers) {
    HostValue text = Text("Ombry v0 has been loaded.");
    // A second argument that Alert accepts without using it.
    HostValue style = Int(2);
    EXPECT_EQ(Call(kHostFnAlert, nullptr, {&text, &style}), kHostCallSuccess);
    EXPECT_EQ(alerts.str(), "Ombry v0 has been loaded.\n");
    HostValue result{};
    EXPECT_EQ(Call(12345, &result, {&text}), kHostCallFailed);
    // A negative count, then a count of two without an array: both must be refused before an
    // argument is read.
    EXPECT_EQ(host.Call(kHostFnFree, nullptr, -1, nullptr), kHostCallFailed);
    EXPECT_EQ(host.Call(kHostFnFree, nullptr, 2, nullptr), kHostCallFailed);
}

TEST_F(DispatcherTest, ExportedCallbacksReachOnlyTheActiveHost) {
    HostValue a{};
    HostValue b{};
    EXPECT_EQ(OmbryHostCallbackV(kHostFnGetName, &a, 0), kHostCallFailed);  // no active host yet
    {
        const ActiveHost active(host);
        ASSERT_EQ(OmbryHostCallbackV(kHostFnGetName, &a, 0), kHostCallSuccess);
        // With a count of zero the array is not read; it has one element because C++ has no empty
        // arrays.
        HostValue* args[] = {nullptr};
        ASSERT_EQ(OmbryHostCallbackArray(kHostFnGetName, &b, 0, args), kHostCallSuccess);
        EXPECT_EQ(host.Store().LiveCount(), 2u);
        EXPECT_EQ(OmbryHostCallbackV(kHostFnFree, nullptr, 2, &a, &b), kHostCallSuccess);
        EXPECT_EQ(host.Store().LiveCount(), 0u);
        // One above the limit of 255. The count is refused before the list is read, so the call
        // can go without the arguments it claims.
        EXPECT_EQ(OmbryHostCallbackV(kHostFnFree, nullptr, 256), kHostCallFailed);
    }
    EXPECT_EQ(OmbryHostCallbackV(kHostFnFree, nullptr, 1, &a), kHostCallFailed);
}

TEST(RecordStorage, CutsCountedTextsAt255Characters) {
    RecordStorage storage;
    // 300 characters do not fit the length byte, so the storage keeps the first 255 and puts the
    // closing zero after them, at index 256.
    const unsigned char* text = storage.NewText(std::string(300, 'y'));
    EXPECT_EQ(text[0], 255);
    EXPECT_EQ(CountedText(text), std::string(255, 'y'));
    EXPECT_EQ(text[256], '\0');
}

TEST(BlockFromRecord, CopiesArraysAndRefusesMalformedOnes) {
    RecordStorage storage;
    // Four cells for a two by two array, each testing one rule: an ownership bit is ignored, a NaN
    // becomes #NUM!, a nested array becomes #VALUE! and an Int becomes a double.
    HostValue* cells = storage.NewRecords(4);
    cells[0] = storage.MakeScalar(std::string("a"));
    cells[0].type |= kHostDLLFree;  // ownership bits do not change the value
    cells[1].type = kHostNum;
    cells[1].val.num = std::nan("");
    cells[2] = storage.MakeArray(CellBlock::Single(1.0));  // arrays do not nest
    cells[3].type = kHostInt;
    cells[3].val.w = -4;
    HostValue multi{};
    multi.type = kHostMulti | kHostDLLFree;
    multi.val.array = {cells, 2, 2};
    const std::optional<CellBlock> block = BlockFromRecord(multi);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(*block, (CellBlock{2, 2, {std::string("a"), CellError::Num, CellError::Value, -4.0}}));

    // An array without rows, one without cells and a text without bytes give no block at all,
    // unlike a bad cell inside a sound array, which turns into an error value.
    multi.val.array.rows = 0;
    EXPECT_FALSE(BlockFromRecord(multi).has_value());
    multi.val.array = {nullptr, 1, 1};
    EXPECT_FALSE(BlockFromRecord(multi).has_value());
    HostValue text{};
    text.type = kHostStr;
    text.val.str = nullptr;
    EXPECT_FALSE(BlockFromRecord(text).has_value());
    HostValue error{};
    error.type = kHostErr;
    // An unknown code still gives a block, holding #VALUE!.
    error.val.err = 999;  // not a host code
    EXPECT_EQ(BlockFromRecord(error)->cells[0], CellValue(CellError::Value));
}

}  // namespace
