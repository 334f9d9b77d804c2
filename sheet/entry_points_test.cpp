/*
 * Calls the add-in's entry points as the host would and checks both their answers and the calls
 * they make back. The fake host records those calls in order, and CallsOf picks out the ones of
 * one function, so an index into its result is a row of the registration table. Results are handed
 * to xlAutoFree, and the fixture checks that no coerced copy is left.
 */
#include <gtest/gtest.h>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"

extern "C" {
int xlAutoOpen();
int xlAutoClose();
int xlAutoAdd();
int xlAutoRemove();
void xlAutoFree(HostValue*);
HostValue* xlAddInManagerInfo(HostValue*);
HostValue* xlOmbry();
}

namespace {

class EntryPointTest : public ::testing::Test {
protected:
    void SetUp() override { FakeHost::Instance().Reset(); }
    void TearDown() override { EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0); }
    static std::vector<FakeCall> CallsOf(int function) {
        std::vector<FakeCall> found;
        for (const FakeCall& c : FakeHost::Instance().calls) {
            if (c.function == function) found.push_back(c);
        }
        return found;
    }
};

TEST_F(EntryPointTest, OpenRegistersEveryRowWithTheFileNameFirst) {
    EXPECT_EQ(xlAutoOpen(), 1);
    const std::vector<FakeCall> registers = CallsOf(kHostFnRegister);
    ASSERT_EQ(registers.size(), kRegistrationRows);
    // The file name counts too: 11 arguments are the name and 10 texts of the row, 30 are the name
    // and 29 texts.
    EXPECT_EQ(registers[0].count, 11);
    EXPECT_EQ(registers[3].count, 30);
    EXPECT_EQ(registers[0].texts[0], "/fake/libombry.so");
    EXPECT_EQ(registers[0].texts[1], "xlOmbry");
    // With the file name at 0, texts[2] is slot 1 of the row.
    EXPECT_EQ(registers[25].texts[2], "RRR!");
    EXPECT_EQ(CallsOf(kHostFnGetName).size(), kRegistrationRows);
}

TEST_F(EntryPointTest, OpenRegistersNothingWithoutAFileName) {
    FakeHost::Instance().failGetName = true;
    // A failed registration does not show in the answer, which stays 1.
    EXPECT_EQ(xlAutoOpen(), 1);
    EXPECT_TRUE(CallsOf(kHostFnRegister).empty());
    EXPECT_FALSE(RegisterFunctionRow(0));
    // The number of rows is the first index past the end.
    EXPECT_FALSE(RegisterFunctionRow(kRegistrationRows));
}

TEST_F(EntryPointTest, CloseDeletesWorksheetNames) {
    EXPECT_EQ(xlAutoClose(), 1);
    const std::vector<FakeCall> deletes = CallsOf(kHostFnSetName);
    ASSERT_EQ(deletes.size(), kRegistrationRows);
    // One argument means a name without a value, which is how the host is told to delete it. The
    // text is the row's slot 2, the worksheet name.
    EXPECT_EQ(deletes[1].count, 1);
    EXPECT_EQ(deletes[1].texts[0], "ColSort");
}

TEST_F(EntryPointTest, AddAndRemoveAlert) {
    EXPECT_EQ(xlAutoAdd(), 1);
    EXPECT_EQ(xlAutoRemove(), 1);
    const std::vector<FakeCall> alerts = CallsOf(kHostFnAlert);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].texts[0], "Ombry v0 has been loaded.");
    EXPECT_EQ(alerts[1].texts[0], "Ombry v0 has been removed.");
    EXPECT_EQ(alerts[0].types[1], kHostInt);
}

TEST_F(EntryPointTest, AddInManagerInfoAnswersOnlyTheLongNameRequest) {
    struct Case { HostValue action; bool name; };
    // The number 1 counts in either numeric type, while the text "1" is not converted.
    const Case cases[] = {{CellNum(1.0), true}, {CellInt(1), true}, {CellNum(2.0), false},
                          {CellText("1"), false}, {CellMissing(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action.type);
        HostValue action = c.action;
        HostValue* answer = xlAddInManagerInfo(&action);
        ASSERT_NE(answer, nullptr);
        if (c.name) {
            // The type carries the kHostDLLFree bit, which tells the host to hand the record to
            // xlAutoFree when it is done.
            EXPECT_EQ(answer->type, kHostStr | kHostDLLFree);
            EXPECT_EQ(TextOf(*answer), "Ombry");
        } else {
            EXPECT_EQ(answer->type, kHostErr | kHostDLLFree);
            EXPECT_EQ(answer->val.err, kHostErrValue);
        }
        xlAutoFree(answer);
    }
}

TEST_F(EntryPointTest, VersionFunction) {
    HostValue* version = xlOmbry();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->type, kHostStr | kHostDLLFree);
    EXPECT_EQ(TextOf(*version), "Ombry v0");
    xlAutoFree(version);
}

TEST(AnswerCell, ExceptionsBecomeMessages) {
    using fake_host::TextOfReturned, fake_host::Take;
    // bad_alloc has a message of its own; the thrown int below shows that even something not
    // derived from std::exception is caught.
    EXPECT_EQ(TextOfReturned(Take(AnswerCell([](std::string&) -> HostResult { throw std::bad_alloc(); }))),
              "Err: Out of memory.");
    EXPECT_EQ(TextOfReturned(Take(AnswerCell([](std::string&) -> HostResult { throw 3; }))), "Err: Internal error.");
    // A null result with the message filled in is how a procedure reports a bad argument; the
    // message becomes the cell's text.
    HostValue* message = AnswerCell([](std::string& m) -> HostResult {
        m = "Err: Could not convert Age to a float.";
        return nullptr;
    });
    EXPECT_EQ(TextOfReturned(Take(message)), "Err: Could not convert Age to a float.");
}

}  // namespace
