#include <gtest/gtest.h>


#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/store.h"

extern "C" {
HostValue* xlCreateObj(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlGetObj(HostValue*, HostValue*);
HostValue* xlGetObjInfo(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlDisplayObj(HostValue*, HostValue*);
HostValue* xlDisplayObjLabels(HostValue*, HostValue*, HostValue*);
HostValue* xlDisplaySubtableNames(HostValue*, HostValue*);
HostValue* xlListObjs(HostValue*);
HostValue* xlDeleteObjs(HostValue*, HostValue*);
}

namespace {

using namespace fake_host;

ReturnedCell Num(double x) { return ReturnedCell{kHostNum, x, ""}; }
ReturnedCell Text(const std::string& s) { return ReturnedCell{kHostStr, 0, s}; }

class ObjectFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { FakeHost::Instance().Reset(); }
    void TearDown() override { EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0); }

    HostValue Range(const std::vector<std::vector<HostValue>>& rows) { return FakeHost::Instance().Range(rows); }
    HostValue Column(const std::vector<HostValue>& cells) {
        std::vector<std::vector<HostValue>> rows;
        for (const HostValue& c : cells) rows.push_back({c});
        return Range(rows);
    }

    // CreateObj with the given arguments; arguments left out are Missing.
    std::string Create(std::vector<HostValue> args) {
        return Take(CallPadded<19>(xlCreateObj, std::move(args))).Text();
    }

    // The example object: body A (1, 2) and B (x); subtable S with Age (0, 1, 5) and Rate (0.1, 0.2).
    std::string CreateExample(const std::string& name, const std::string& type) {
        return Create({CellText(name), CellText(type), Column({CellText("A"), CellText("B")}),
                       Range({{CellNum(1), CellNum(2)}, {CellText("x"), CellNil()}}), CellText("S"),
                       Range({{CellText("Age"), CellText("Rate")}}),
                       Range({{CellNum(0), CellNum(0.1)}, {CellNum(1), CellNum(0.2)}, {CellNum(5), CellNil()}})});
    }
};

TEST_F(ObjectFunctionsTest, CreateStoresAndReplaces) {
    EXPECT_EQ(CreateExample("M1", "create_t"), "M1:0");
    EXPECT_EQ(CreateExample("M1:0", "CREATE_T"), "M1:1");
    const Object* o = ObjectPool::Instance().Find("M1", "CREATE_T");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_Type, "CREATE_T");
    EXPECT_EQ(o->m_Body.Keys(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(o->m_Subtables.Find("s")->Find("Rate")->size(), 2u);  // columns keep their own lengths
    EXPECT_EQ(Create({CellText(""), CellText("CREATE_T"), CellText("P"), CellBool(true)}), ":0");
    EXPECT_EQ(ObjectPool::Instance().Find("", "CREATE_T")->m_Body.Find("P")->at(0).GetKind(), PropertyKind::Int);
}

TEST_F(ObjectFunctionsTest, CreateRepeatedNamesKeepFirstPlaceAndLastValues) {
    EXPECT_EQ(Create({CellText("R1"), CellText("CREATE_R"), Column({CellText("Pop"), CellText("Date"), CellText("POP")}),
                      Range({{CellText("a")}, {CellNum(3)}, {CellText("3")}}), CellText("T"), CellText("C"),
                      CellNum(1), CellText("t"), Range({{CellText("D"), CellText("E")}}),
                      Range({{CellNum(7), CellNum(8)}})}),
              "R1:0");
    const Object& o = *ObjectPool::Instance().Find("R1", "CREATE_R");
    EXPECT_EQ(o.m_Body.Keys(), (std::vector<std::string>{"Pop", "Date"}));
    EXPECT_EQ(o.m_Body.Find("pop")->at(0).GetString(), "3");
    EXPECT_EQ(o.m_Subtables.Keys(), std::vector<std::string>{"T"});
    EXPECT_EQ(o.m_Subtables.Find("T")->Keys(), (std::vector<std::string>{"D", "E"}));
}

TEST_F(ObjectFunctionsTest, CreateFailuresNameTheFirstBadArgumentAndStoreNothing) {
    ASSERT_EQ(CreateExample("Keep", "CREATE_F"), "Keep:0");
    const HostValue name = CellText("Keep");
    const HostValue type = CellText("CREATE_F");
    const HostValue props = CellText("P");
    const HostValue one = CellNum(1);
    struct Case { std::vector<HostValue> args; const char* message; };
    const std::vector<Case> cases = {
        {{CellNum(1), type, props, one}, "Err: Could not convert Handle to string"},
        {{name, Column({CellNil()}), props, one}, "Err: Could not convert ObjType to string"},
        {{name, type, Range({{CellText("a"), CellText("b")}, {CellText("c"), CellText("d")}}), one},
         "Err: Could not convert BodyProps to string vector"},
        {{name, type, props, CellMissing()}, "Err: Could not convert BodyValues to matrix of values"},
        {{name, type, props, one, Column({CellNil()}), props, one}, "Err: Could not convert TableName to string"},
        {{name, type, props, one, props, CellNum(3), one}, "Err: Could not conver TableCols to string vector"},
        {{name, type, props, one, props, props, CellErr(7)}, "Err: Could not convert TableValues to matrix of values"},
        {{name, type, Column({CellText("P"), CellText("Q")}), one, CellText("T"), props, one, CellText("U"), props,
          one, CellText("V"), props, CellErr(7)},
         "Err: Could not convert TableValues3 to matrix of values"},
        {{name, type, Column({CellText("P"), CellText("Q")}), one}, "Err: Property name and value vectors are not the same size."},
        {{name, type, Column({CellText("P"), CellText("Q")}), one, CellText("T"), props, one, CellText("U"),
          Column({CellText("x"), CellText("y")}), one},
         "Err: Property name and value vectors are not the same size."},
        {{name, type, props, one, CellText("T"), props, one, CellText("U"), Column({CellText("x"), CellText("y")}), one},
         "Err: Table2 Cols and Values are not the same size."},
        {{name, type, props, one, CellText("T"), Column({CellText("x"), CellText("y")}), one},
         "Err: Table Cols and Values are not the same size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Create(c.args), c.message);
    }
    EXPECT_EQ(ObjectPool::Instance().GetCounter("Keep", "CREATE_F"), 0);
    EXPECT_EQ(ObjectPool::Instance().Find("Keep", "CREATE_F")->m_Body.Keys(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ObjectFunctionsTest, MissingTriplesEndTheSubtables) {
    const HostValue t = CellText("T");
    const HostValue c = CellText("C");
    const HostValue v = CellNum(1);
    // Triple 1 lacks its values: no subtable, no message.
    EXPECT_EQ(Create({CellText("N1"), CellText("CREATE_M"), c, v, t, c}), "N1:0");
    EXPECT_TRUE(ObjectPool::Instance().Find("N1", "CREATE_M")->m_Subtables.Empty());
    // Triple 2 missing, triple 3 given: only subtable 1.
    EXPECT_EQ(Create({CellText("N2"), CellText("CREATE_M"), c, v, t, c, v, CellMissing(), c, v, CellText("Z"), c, v}),
              "N2:0");
    EXPECT_EQ(ObjectPool::Instance().Find("N2", "CREATE_M")->m_Subtables.Keys(), std::vector<std::string>{"T"});
}

TEST_F(ObjectFunctionsTest, DisplayObjLaysOutBodyThenSubtables) {
    ASSERT_EQ(CreateExample("D1", "DISPLAY_T"), "D1:0");
    HostValue name = CellText("D1:0");
    HostValue type = CellText("display_t");
    const Returned a = Take(xlDisplayObj(&name, &type));
    ASSERT_EQ(a.rows, 8);
    ASSERT_EQ(a.columns, 3);
    const ReturnedCell e = Text("");
    const std::vector<std::vector<ReturnedCell>> expected = {
        {Text("A"), Num(1), Num(2)}, {Text("B"), Text("x"), e},  {e, e, e},           {Text("S"), e, e},
        {e, Text("Age"), Text("Rate")}, {e, Num(0), Num(0.1)}, {e, Num(1), Num(0.2)}, {e, Num(5), e}};
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            EXPECT_EQ(a.At(r, c), expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        }
    }
    HostValue absent = CellText("D9:3");
    EXPECT_EQ(Take(xlDisplayObj(&absent, &type)).Text(), "Err: Object D9:3 of type display_t does not exist");
}

TEST_F(ObjectFunctionsTest, GetObjInfoSelectsPropertyBodyColumnOrSubtable) {
    ASSERT_EQ(Create({CellText("I1"), CellText("INFO_T"), Column({CellText("P"), CellText("Q")}),
                      Range({{CellNum(10), CellNum(20), CellNum(30)}, {CellText("q")}}), CellText("S"),
                      Range({{CellText("Age"), CellText("Rate")}}),
                      Range({{CellNum(0), CellNum(0.5)}, {CellNum(1), CellNum(0.25)}})}),
              "I1:0");
    const HostValue m = CellMissing();
    struct Case { HostValue property, number, column, row; int rows, columns; std::vector<ReturnedCell> cells; };
    const std::vector<Case> cases = {
        {CellText("p"), CellNum(1), m, m, 1, 1, {Num(20)}},
        {CellText("P"), CellNum(-1), m, m, 1, 3, {Num(10), Num(20), Num(30)}},
        {CellText("P"), CellNum(2.9), m, m, 1, 1, {Num(30)}},
        {CellText("P"), CellNum(-0.5), m, m, 1, 1, {Num(10)}},
        {m, CellNum(-1), CellText("ignored"), CellNum(5), 2, 4,
         {Text("P"), Num(10), Num(20), Num(30), Text("Q"), Text("q"), Text(""), Text("")}},
        {CellText("S"), m, m, CellNum(-1), 3, 2, {Text("Age"), Text("Rate"), Num(0), Num(0.5), Num(1), Num(0.25)}},
        {CellText("s"), m, CellText("rate"), m, 1, 1, {Num(0.5)}},
        {CellText("S"), m, CellText("Age"), CellNum(-1), 2, 1, {Num(0), Num(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases.data());
        HostValue h = CellText("I1:0"), t = CellText("info_t");
        HostValue p = c.property, n = c.number, col = c.column, r = c.row;
        const Returned a = Take(xlGetObjInfo(&h, &t, &p, &n, &col, &r));
        ASSERT_EQ(a.type, kHostMulti);
        EXPECT_EQ(a.rows, c.rows);
        EXPECT_EQ(a.columns, c.columns);
        EXPECT_EQ(a.cells, c.cells);
    }
}

TEST_F(ObjectFunctionsTest, GetObjInfoMessages) {
    ASSERT_EQ(Create({CellText("I2"), CellText("INFO_M"), CellText("P"), Range({{CellNum(1), CellNum(2)}}),
                      CellText("S"), CellText("Age"), CellNum(0)}),
              "I2:0");
    const HostValue m = CellMissing();
    const HostValue h = CellText("I2:5");
    const HostValue t = CellText("info_m");
    struct Case { HostValue handle, type, property, number, column, row; const char* message; };
    const std::vector<Case> cases = {
        {CellNum(1), t, m, m, m, m, "Err: Could not convert Handle to a string"},
        {h, CellNum(1), m, m, m, m, "Err: Could not convert ObjectType to a string"},
        {h, t, CellText("P"), CellText("x"), m, m, "Err: Could not convert PropertyNumber to an integer"},
        {h, t, m, m, m, m, "Err: Could not convert Property to a string"},
        {h, t, CellText("S"), m, m, CellText("r"), "Err: Could not convert RowNumber to a number"},
        {h, t, CellText("S"), m, m, CellNum(0), "Err: Could not convert ColumnName to a string"},
        {CellText("None"), t, CellText("P"), m, m, m, "Err: Object None of type INFO_M does not exist in the pool"},
        {h, t, CellText("Pz"), m, m, m, "Err: Object I2 of type INFO_M does not have property Pz."},
        {h, t, CellText("P"), CellNum(2), m, m, "Err: PropertyNumber is out of bounds"},
        {h, t, CellText("S"), m, m, m, "Err: Object I2 of type INFO_M does not have property S."},
        {h, t, CellText("Sx"), m, m, CellNum(-1), "Err: Object I2 of type INFO_M does not have a subtable Sx"},
        {h, t, CellText("S"), m, CellText("Rate"), m,
         "Err: Object I2 of type INFO_M does not have a column Rate in subtable S."},
        {h, t, CellText("S"), m, CellText("AGE"), CellNum(1), "Err: RowNumber is out of bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        HostValue a = c.handle, b = c.type, p = c.property, n = c.number, col = c.column, r = c.row;
        EXPECT_EQ(Take(xlGetObjInfo(&a, &b, &p, &n, &col, &r)).Text(), c.message);
    }
}

TEST_F(ObjectFunctionsTest, GetObjFollowsTheLatestStore) {
    for (int i = 0; i < 3; ++i) CreateExample("G1", "GET_T");
    HostValue old = CellText("G1:0"), type = CellText("get_t");
    EXPECT_EQ(Take(xlGetObj(&old, &type)).Text(), "G1:2");
    HostValue num = CellNum(1);
    EXPECT_EQ(Take(xlGetObj(&num, &type)).Text(), "Problem converting Handle to a string");
    EXPECT_EQ(Take(xlGetObj(&old, &num)).Text(), "Problem converting ObjectType to a string");
    HostValue names = CellText("G1");
    HostValue upper = CellText("GET_T");
    EXPECT_EQ(Take(xlDeleteObjs(&names, &upper)).Text(), "Deleted 1 objects of type GET_T.");
    EXPECT_EQ(Take(xlGetObj(&old, &type)).Text(), "Object G1 of type get_t does not exist.");
}

TEST_F(ObjectFunctionsTest, LabelsAndSubtableNames) {
    ASSERT_EQ(CreateExample("L1", "LABEL_T"), "L1:0");
    HostValue h = CellText("L1:0"), t = CellText("label_t"), m = CellMissing(), s = CellText("s");
    Returned body = Take(xlDisplayObjLabels(&h, &t, &m));
    EXPECT_EQ(body.cells, (std::vector<ReturnedCell>{Text("A"), Text("B")}));
    EXPECT_EQ(Take(xlDisplayObjLabels(&h, &t, &s)).cells, (std::vector<ReturnedCell>{Text("Age"), Text("Rate")}));
    HostValue x = CellText("X");
    EXPECT_EQ(Take(xlDisplayObjLabels(&h, &t, &x)).Text(),
              "Err: subtable X is not present in object L1:0 of type label_t.");
    HostValue num = CellNum(2);
    EXPECT_EQ(Take(xlDisplayObjLabels(&h, &t, &num)).Text(), "Err: Problem converting TableName to a string");
    HostValue absent = CellText("L9");
    EXPECT_EQ(Take(xlDisplayObjLabels(&absent, &t, &m)).Text(),
              "Err: Object L9 of type label_t does not exist.");
    EXPECT_EQ(Take(xlDisplaySubtableNames(&h, &t)).cells, std::vector<ReturnedCell>{Text("S")});
    EXPECT_EQ(Take(xlDisplaySubtableNames(&absent, &t)).Text(), "Object L9 of type LABEL_T does not exist in the pool.");
    Create({CellText("L2"), CellText("LABEL_T"), CellText("P"), CellNum(1)});
    HostValue bare = CellText("L2");
    EXPECT_EQ(Take(xlDisplaySubtableNames(&bare, &t)).type, kHostNil);
}

TEST_F(ObjectFunctionsTest, ListAndDelete) {
    Create({CellText("b"), CellText("LIST_T"), CellText("P"), CellNum(1)});
    Create({CellText("A"), CellText("LIST_T"), CellText("P"), CellNum(1)});
    HostValue lower = CellText("list_t");
    EXPECT_EQ(Take(xlListObjs(&lower)).cells,
              (std::vector<ReturnedCell>{Text("A"), Text("list_t"), Text("b"), Text("list_t")}));
    HostValue empty = CellText("EMPTY_LIST_T");
    EXPECT_EQ(Take(xlListObjs(&empty)).cells, std::vector<ReturnedCell>{Text("")});

    HostValue handles = Column({CellText("A"), CellText("A"), CellText("b:4"), CellNil(), CellText("zzz")});
    EXPECT_EQ(Take(xlDeleteObjs(&handles, &lower)).Text(), "Deleted 2 objects of type list_t.");
    HostValue blank = CellText("");
    EXPECT_EQ(Take(xlDeleteObjs(&handles, &blank)).Text(), "Handles cannot be specified if ObjectType is empty string");
    HostValue emptyCell = Column({CellNil()});
    EXPECT_EQ(Take(xlDeleteObjs(&handles, &emptyCell)).Text(), "Err: Problem converting ObjectType to string");
    HostValue number = CellNum(3);
    EXPECT_EQ(Take(xlDeleteObjs(&number, &lower)).Text(), "Problem converting Handles to a string vector");
}

TEST_F(ObjectFunctionsTest, DeleteEverything) {
    Create({CellText("E1"), CellText("WIPE_A"), CellText("P"), CellNum(1)});
    Create({CellText("E2"), CellText("WIPE_B"), CellText("P"), CellNum(1)});
    const int before = static_cast<int>(ListObjects().size());
    HostValue blank = CellText(""), m = CellMissing();
    EXPECT_EQ(Take(xlDeleteObjs(&m, &blank)).Text(), "Deleted " + std::to_string(before) + " objects.");
    EXPECT_TRUE(ListObjects().empty());
    EXPECT_EQ(Take(xlListObjs(&m)).cells, std::vector<ReturnedCell>{Text("")});
}

}  // namespace
