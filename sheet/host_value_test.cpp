/*
 * Pins down which records each argument reader accepts, what it makes of them, and what the result
 * makers hand back. Reader tests run on a fixture around the shared fake host, which counts the
 * coerced copies still held; the count must be back at zero when each test ends. Single cells are
 * passed as plain records, while Column and Block make ranges that the reader must have the host
 * coerce. Result tests need no fixture: each record sits in a HostResult, which frees it at the
 * end of its scope.
 */
#include "sheet/host_value.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sheet/fake_host.h"

namespace {

// The fake host is one instance shared by all tests, so it is reset before each of them. The check
// in TearDown covers every reader call of a test, including those that answer false.
class HostValueTest : public ::testing::Test {
protected:
    void SetUp() override { FakeHost::Instance().Reset(); }
    void TearDown() override { EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0) << "a coerced copy was kept"; }
    HostValue Column(const std::vector<HostValue>& cells) {
        std::vector<std::vector<HostValue>> rows;
        // Each cell becomes a row of its own, giving a range of n rows and one column.
        for (const HostValue& c : cells) rows.push_back({c});
        return FakeHost::Instance().Range(rows);
    }
    HostValue Block(const std::vector<std::vector<HostValue>>& rows) { return FakeHost::Instance().Range(rows); }
};

TEST_F(HostValueTest, DoubleReader) {
    double x = 0;
    const HostValue num = CellNum(2.5);
    EXPECT_TRUE(HostValueToDouble(&num, x));
    EXPECT_EQ(x, 2.5);
    // None of these is a number record: the text "2.5" is not parsed, a logical does not count as
    // 1, and even an integer record is refused.
    const HostValue cases[] = {CellBool(true), CellText("2.5"), CellMissing(), CellNil(), CellInt(3), CellErr(15)};
    for (const HostValue& v : cases) {
        SCOPED_TRACE(v.type);
        EXPECT_FALSE(HostValueToDouble(&v, x));
    }
    EXPECT_FALSE(HostValueToDouble(nullptr, x));
    const HostValue one = Column({CellNum(7.5)});
    EXPECT_TRUE(HostValueToDouble(&one, x));
    EXPECT_EQ(x, 7.5);
    // Two cells are refused rather than read as the first one.
    const HostValue two = Column({CellNum(1), CellNum(2)});
    EXPECT_FALSE(HostValueToDouble(&two, x));
}

TEST_F(HostValueTest, IntReaderTruncatesOnlyWhenAskedAndNeverOverflows) {
    struct Case { HostValue value; bool acceptNumber; bool ok; int out; };
    // Truncation is toward zero, so -2.7 gives -2 and not -3. 2147483647.9 is accepted because it
    // truncates to the largest int, so a range check must not simply compare the number with that
    // int. 3e9, -3e9 and NaN have to be refused before any cast, as converting them to int is
    // undefined in C++. Logicals are read with either setting of acceptNumber.
    const Case cases[] = {
        {CellNum(-2.7), true, true, -2},       {CellNum(-2.7), false, false, 0},
        {CellBool(true), false, true, 1},      {CellBool(true), true, true, 1},
        {CellBool(false), true, true, 0},      {CellInt(4), true, false, 0},
        {CellNum(2147483647.9), true, true, 2147483647},
        {CellNum(3e9), true, false, 0},        {CellNum(-3e9), true, false, 0},
        {CellNum(std::nan("")), true, false, 0}, {CellText("3"), true, false, 0},
    };
    for (const Case& c : cases) {
        // Only a number record has a meaningful val.num; the other kinds are traced as -1.
        SCOPED_TRACE(c.value.type == kHostNum ? c.value.val.num : -1.0);
        int out = -99;
        EXPECT_EQ(HostValueToInt(&c.value, out, c.acceptNumber), c.ok);
        // On failure the out argument may hold anything, so it is compared only on success.
        if (c.ok) {
            EXPECT_EQ(out, c.out);
        }
    }
}

TEST_F(HostValueTest, StringReaderTakesTextsOnly) {
    std::string s;
    const HostValue three = CellNum(3);
    EXPECT_FALSE(HostValueToString(&three, s));
    const HostValue one = Column({CellText("MORT")});
    EXPECT_TRUE(HostValueToString(&one, s));
    EXPECT_EQ(s, "MORT");
}

TEST_F(HostValueTest, PropertyValueReaderKeepsTextsUnparsed) {
    PropertyValue v;
    const HostValue text = CellText("12");
    ASSERT_TRUE(HostValueToPropertyValue(&text, v, false));
    EXPECT_EQ(v.GetKind(), PropertyKind::String);
    EXPECT_EQ(v.GetString(), "12");
    // A whole number still becomes a Double; Int comes from logicals alone. Callers that need an
    // integer cannot rely on the kind to tell them that 3 was typed.
    const HostValue whole = CellNum(3);
    ASSERT_TRUE(HostValueToPropertyValue(&whole, v, false));
    EXPECT_EQ(v.GetKind(), PropertyKind::Double);
    const HostValue truth = CellBool(true);
    ASSERT_TRUE(HostValueToPropertyValue(&truth, v, false));
    EXPECT_EQ(v.GetKind(), PropertyKind::Int);
    EXPECT_EQ(v.GetInt(), 1);
    const HostValue missing = CellMissing();
    EXPECT_FALSE(HostValueToPropertyValue(&missing, v, false));
    ASSERT_TRUE(HostValueToPropertyValue(&missing, v, true));
    EXPECT_EQ(v.GetKind(), PropertyKind::Empty);
    // A reference to one empty cell is not Missing: it fails even with allowEmpty.
    const HostValue emptyCell = Column({CellNil()});
    EXPECT_FALSE(HostValueToPropertyValue(&emptyCell, v, true));
    // allowEmpty excuses absent values, not error values.
    const HostValue error = CellErr(kHostErrValue);
    EXPECT_FALSE(HostValueToPropertyValue(&error, v, true));
}

TEST_F(HostValueTest, ListReaderStopsAtTheFirstCellThatDoesNotConvert) {
    // Without allowEmpty the empty third cell ends the list at {1, 2}, the 4 is never reached, and
    // the reader still answers true. With allowEmpty the same cell becomes an Empty entry and all
    // four are read.
    const HostValue column = Column({CellNum(1), CellNum(2), CellNil(), CellNum(4)});
    PropertyVector strict;
    ASSERT_TRUE(HostValueToPropertyValueList(&column, strict, false));
    EXPECT_EQ(ToDoubleVector(strict), (std::vector<double>{1, 2}));
    PropertyVector loose;
    ASSERT_TRUE(HostValueToPropertyValueList(&column, loose, true));
    ASSERT_EQ(loose.size(), 4u);
    EXPECT_EQ(loose[2].GetKind(), PropertyKind::Empty);
    EXPECT_EQ(loose[3].GetDouble(), 4);

    // An error cell ends the list even with allowEmpty: the 1 is kept, the 3 behind it is lost,
    // and the answer is true. A caller notices the cut only by the size.
    const HostValue withError = Column({CellNum(1), CellErr(7), CellNum(3)});
    PropertyVector cut;
    ASSERT_TRUE(HostValueToPropertyValueList(&withError, cut, true));
    EXPECT_EQ(cut.size(), 1u);

    const HostValue square = Block({{CellNum(1), CellNum(2)}, {CellNum(3), CellNum(4)}});
    PropertyVector none;
    EXPECT_FALSE(HostValueToPropertyValueList(&square, none, true));
    // A list whose very first cell does not convert is a failure, not an empty list.
    const HostValue empty = Column({CellNil()});
    EXPECT_FALSE(HostValueToPropertyValueList(&empty, none, false));
    // Unlike the single value reader, the list reader refuses Missing even with allowEmpty, so a
    // caller with an optional list must test IsMissing itself.
    const HostValue missing = CellMissing();
    EXPECT_FALSE(HostValueToPropertyValueList(&missing, none, true));
}

TEST_F(HostValueTest, StringListReader) {
    // The number in third place ends the list, so "c" is dropped although it is a text.
    const HostValue row = Block({{CellText("a"), CellText("b"), CellNum(1), CellText("c")}});
    std::vector<std::string> list;
    ASSERT_TRUE(HostValueToStringList(&row, list));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
    const HostValue number = CellNum(1);
    EXPECT_FALSE(HostValueToStringList(&number, list));
}

TEST_F(HostValueTest, MatrixReaderByRowsAndColumns) {
    // The third row, 5 and 6, is full but never read, because the second begins with an empty
    // cell.
    const HostValue block = Block({{CellNum(1), CellNum(2)}, {CellNil(), CellNum(4)}, {CellNum(5), CellNum(6)}});
    PropertyMatrix byRows;
    ASSERT_TRUE(HostValueToPropertyValueMatrix(&block, byRows, true, false));
    ASSERT_EQ(byRows.size(), 1u);  // the second row begins empty: reading stops
    EXPECT_EQ(byRows[0].size(), 2u);

    // Read by columns, one row of three cells gives three vectors of one value each.
    const HostValue line = Block({{CellNum(1), CellNum(2), CellNum(3)}});
    PropertyMatrix byColumns;
    ASSERT_TRUE(HostValueToPropertyValueMatrix(&line, byColumns, false, false));
    ASSERT_EQ(byColumns.size(), 3u);
    EXPECT_EQ(byColumns[2][0].GetDouble(), 3);

    // An empty cell that is not the first of its row shortens only that row: the first keeps one
    // value and the second is still read whole.
    const HostValue ragged = Block({{CellNum(1), CellNil()}, {CellNum(3), CellNum(4)}});
    PropertyMatrix cut;
    ASSERT_TRUE(HostValueToPropertyValueMatrix(&ragged, cut, true, false));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].size(), 1u);
    EXPECT_EQ(cut[1].size(), 2u);

    PropertyMatrix single;
    const HostValue text = CellText("x");
    ASSERT_TRUE(HostValueToPropertyValueMatrix(&text, single, true, false));
    EXPECT_EQ(single.size(), 1u);
}

TEST_F(HostValueTest, ACopyOfTheWrongTypeIsStillReleased) {
    // Makes the fake host's coercion succeed with a copy of another type than the one asked for.
    // The reader must answer false and still release that copy.
    FakeHost::Instance().coerceWrongType = true;
    const HostValue one = Column({CellNum(7.5)});
    double x = 0;
    EXPECT_FALSE(HostValueToDouble(&one, x));
    // TearDown checks that nothing was kept.
}

TEST(HostResult, ArrayPadsShortVectorsWithEmptyTexts) {
    std::string message;
    // The second vector holds a single Empty value, so by rows the array is 2 by 3. Cells lie row
    // after row: 3 is the Empty value itself, 4 and 5 are padding, and all three come out as empty
    // texts.
    PropertyMatrix m{{PropertyValue(1), PropertyValue("a"), PropertyValue(2.5)}, {PropertyValue()}};
    const HostResult array = NewHostArray(m, true, message);
    ASSERT_TRUE(array);
    ASSERT_EQ(array->type, kHostMulti | kHostDLLFree);
    ASSERT_EQ(array->val.array.rows, 2);
    ASSERT_EQ(array->val.array.columns, 3);
    const HostValue* cells = array->val.array.values;
    EXPECT_EQ(cells[0].type, kHostNum);
    EXPECT_EQ(cells[0].val.num, 1.0);
    EXPECT_EQ(TextOf(cells[1]), "a");
    // Texts inside an array carry the DLLFree bit as well, while a number cell has the bare number
    // type.
    EXPECT_EQ(cells[1].type, kHostStr | kHostDLLFree);
    for (int k = 3; k < 6; ++k) {
        EXPECT_EQ(cells[k].type, kHostStr | kHostDLLFree);
        EXPECT_EQ(TextOf(cells[k]), "");
    }
    const HostResult byColumns = NewHostArray(m, false, message);
    EXPECT_EQ(byColumns->val.array.rows, 3);
    EXPECT_EQ(byColumns->val.array.columns, 2);

    // No vectors at all give one empty text, not an array without cells.
    const HostResult none = NewHostArray(PropertyMatrix{}, true, message);
    EXPECT_EQ(none->type, kHostStr | kHostDLLFree);
    EXPECT_EQ(TextOf(*none), "");
}

TEST(HostResult, ArraySizeLimitsAreRefusedBeforeAllocation) {
    struct Case { long long rows; long long columns; bool ok; };
    // 4096 by 4096 is exactly 16777216 cells and passes; 4097 by 4096 is 16781312 and fails,
    // though both counts are far below 65535. Negative counts are refused and 0 by 0 is accepted.
    const Case cases[] = {{-1, 3, false},     {3, -1, false},       {65535, 1, true},
                          {65536, 1, false},  {1, 65536, false},    {4096, 4096, true},
                          {4097, 4096, false}, {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        std::string message;
        EXPECT_EQ(CheckHostArraySize(c.rows, c.columns, message), c.ok);
        // The message is set exactly when the size is refused, so callers may take an empty one as
        // success.
        EXPECT_EQ(message.empty(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(message.rfind("Err: ", 0), 0u);
        }
    }
    std::string message;
    // As a column, 65536 values need one row more than the host takes. The maker answers null with
    // the message instead of a shortened array.
    const HostResult tooLong = NewHostArrayFromList(PropertyVector(65536, PropertyValue(1)), false, message);
    EXPECT_FALSE(tooLong);
    EXPECT_NE(message.find("too large"), std::string::npos);
}

TEST(HostResult, TextsAreCountedAndCut) {
    // The length is kept in one byte, so 255 characters is the most a counted text can hold.
    const HostResult long_ = NewHostString(std::string(300, 'x'));
    EXPECT_EQ(TextOf(*long_), std::string(255, 'x'));
    // The explicit length keeps the NUL and "cd" in the string; built from the literal alone it
    // would already end at "ab", and the cut would go untested.
    const HostResult nul = NewHostString(std::string("ab\0cd", 5));
    EXPECT_EQ(TextOf(*nul), "ab");
    std::string message;
    const HostResult column = NewHostStringColumn({"a", "b"}, message);
    ASSERT_EQ(column->type, kHostMulti | kHostDLLFree);
    EXPECT_EQ(TextOf(column->val.array.values[1]), "b");
    // Even Nil carries the DLLFree bit, as the record itself was allocated and must come back to
    // be released.
    const HostResult nil = NewHostStringColumn({}, message);
    EXPECT_EQ(nil->type, kHostNil | kHostDLLFree);
}

TEST(HostResult, PropertyValuesBecomeNumbersAndTexts) {
    // An Int goes out as a number record, so the sheet sees no difference between 3 and 3.0.
    const HostResult i = NewHostValue(PropertyValue(3));
    EXPECT_EQ(i->type, kHostNum | kHostDLLFree);
    EXPECT_EQ(i->val.num, 3.0);
    // Empty goes out as an empty text, not as Nil.
    const HostResult e = NewHostValue(PropertyValue());
    EXPECT_EQ(e->type, kHostStr | kHostDLLFree);
    EXPECT_EQ(TextOf(*e), "");
    const HostResult d = NewHostValue(PropertyValue(0.25));
    EXPECT_EQ(d->val.num, 0.25);
}

}  // namespace
