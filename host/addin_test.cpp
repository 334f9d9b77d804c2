/*
 * Runs the host against a fake add-in library loaded into the test process. The fixture loads the
 * library, builds a dispatcher that looks up procedures in it, makes that dispatcher the active
 * one and then opens the add-in, whose rows arrive through the call-backs. Compute turns a short
 * text into a book and evaluates its formulas through the registered procedures. The tests compare
 * cells, and read the store's live count and the bad releases to see whether lent values came back
 * once.
 */
#include "host/addin.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(AddInLoad, NamesWhatIsWrongWithTheLibrary) {
    std::string message;
    EXPECT_FALSE(AddIn::Load("/nonexistent/libombry.so", message).has_value());
    EXPECT_EQ(message, "ombry: /nonexistent/libombry.so: no such add-in");
    // A book file stands where a library is expected. Its message differs from the one for a
    // missing path, and a fragment of it is compared.
    const std::string notALibrary = std::string(OMBRY_HOST_TESTDATA) + "/fake_book.tsv";
    EXPECT_FALSE(AddIn::Load(notALibrary, message).has_value());
    EXPECT_NE(message.find("cannot load the add-in"), std::string::npos) << message;
}

HostValue* Echo0() { return nullptr; }
// Returns its second argument, so the pointer that comes back shows whether the records arrived in
// order.
HostValue* Second(HostValue*, HostValue* b) { return b; }

TEST(InvokeProcedure, PassesEachRecordInItsPlace) {
    HostValue a{};
    HostValue b{};
    EXPECT_EQ(InvokeProcedure(reinterpret_cast<void*>(&Second), {&a, &b}), &b);
    EXPECT_EQ(InvokeProcedure(reinterpret_cast<void*>(&Echo0), {}), nullptr);
    // 31 pointers, one above the limit of 30. Second would hand back a non-null pointer here, so a
    // null answer tells the two outcomes apart.
    const std::vector<HostValue*> tooMany(kMaxFunctionArguments + 1, &a);
    EXPECT_EQ(InvokeProcedure(reinterpret_cast<void*>(&Second), tooMany), nullptr);  // not called
}

// The fake add-in loaded into this process, opened, with the tests' own
// program answering its call-backs.
class FakeAddIn : public ::testing::Test {
protected:
    // Members are built in declaration order: the library first, because host asks it for its
    // path, and active last. AutoOpen waits for the body because registration needs an active
    // host. Destruction runs the other way, so the library outlives the dispatcher that holds
    // addresses in it.
    FakeAddIn()
        : addIn(Load()),
          host(addIn->Path(), [this](const std::string& name) { return addIn->Find(name); }, alerts, warnings),
          active(host) {
        addIn->AutoOpen();
    }

    static std::optional<AddIn> Load() {
        std::string message;
        std::optional<AddIn> loaded = AddIn::Load(OMBRY_FAKE_ADDIN, message);
        EXPECT_TRUE(loaded.has_value()) << message;
        return loaded;
    }

    ComputedSheet Compute(std::string text, AddInFunctions& functions) {
        // Books are written with "|" between cells for legibility, so a cell's text cannot itself
        // contain that character.
        for (char& c : text) {
            if (c == '|') c = '\t';
        }
        std::istringstream in(text);
        std::vector<std::string> read;
        const std::optional<Workbook> book = ReadWorkbook(in, "book.tsv", read);
        EXPECT_TRUE(book.has_value());
        return Evaluate(*book, functions, diagnostics);
    }

    std::optional<AddIn> addIn;
    std::ostringstream alerts;
    std::ostringstream warnings;
    std::ostringstream messages;
    Diagnostics diagnostics{messages};
    HostDispatcher host;
    ActiveHost active;
};

TEST_F(FakeAddIn, RegistersItsRowsAndReleasesTheFileNames) {
    ASSERT_EQ(host.Functions().size(), 7u);
    EXPECT_EQ(host.Functions()[0].worksheetName, "FakeSum");
    EXPECT_EQ(host.Functions()[1].argumentText, "Text,[Times]");
    EXPECT_EQ(host.Functions()[1].argumentCount, 2u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(host.Functions()[i].Available()) << i;
    EXPECT_FALSE(host.Functions()[6].Available());  // FakeAbsent is registered, not exported
    EXPECT_EQ(host.Store().LiveCount(), 0u);         // seven file names lent and released
    EXPECT_EQ(host.BadReleases(), 0u);
    EXPECT_EQ(alerts.str(), "Fake add-in opened.\n");
}

TEST_F(FakeAddIn, ComputesABookAndHandsEveryResultBackOnce) {
    AddInFunctions functions(host, *addIn, diagnostics);
    const ComputedSheet sheet =
        Compute("2|3|\"ab\"|=FakeSum(A1:B1)\n=FakeGrid(2,3)|||=FakeText(C1,2)\n|||=FakeKind(A2:C3)\n"
                "=FakeKind()|=FakeKind({1,2})|=FakeAbsent(1)|=FakeSum(D1:D2)",
                functions);
    EXPECT_EQ(sheet.Read({0, 3}), CellValue(5.0));  // 2 + 3 through a coerced copy
    // FakeGrid(2,3) in A2 fills A2:C3, so B3 and C3 hold results without a formula of their own,
    // and D3 reads the filled range.
    EXPECT_EQ(sheet.Read({1, 0}), CellValue(11.0));
    EXPECT_EQ(sheet.Read({2, 1}), CellValue(22.0));
    EXPECT_EQ(sheet.Read({2, 2}), CellValue(std::string("r2c3")));
    EXPECT_EQ(sheet.Read({1, 3}), CellValue(std::string("abab")));
    EXPECT_EQ(sheet.Read({2, 3}), CellValue(std::string("Ref 2x3: Num,Num,Str,Num,Num,Str")));
    EXPECT_EQ(sheet.Read({3, 0}), CellValue(std::string("Missing")));
    EXPECT_EQ(sheet.Read({3, 1}), CellValue(std::string("Multi 1x2: Num,Num")));
    // FakeAbsent has a row but no address. It shows #NAME? and adds nothing to the seven calls
    // counted below.
    EXPECT_EQ(sheet.Read({3, 2}), CellValue(CellError::Name));
    EXPECT_EQ(sheet.Read({3, 3}), CellValue(5.0));  // 5 plus the text "abab", which is skipped
    EXPECT_EQ(functions.AutoFreeCalls(), 7u);        // one per call made
    EXPECT_EQ(host.Store().LiveCount(), 0u);
    EXPECT_EQ(host.BadReleases(), 0u);
    EXPECT_TRUE(messages.str().empty()) << messages.str();
}

TEST_F(FakeAddIn, CountsCopiesTheAddInKeepsOrReleasesTwice) {
    AddInFunctions functions(host, *addIn, diagnostics);
    const ComputedSheet sheet = Compute("1|2|=FakeLeak(A1:B1)|=FakeTwice(A1:B1)", functions);
    // Both sums are right (1 + 2); the mistakes show in the host's counts alone.
    EXPECT_EQ(sheet.Read({0, 2}), CellValue(3.0));
    EXPECT_EQ(sheet.Read({0, 3}), CellValue(3.0));
    EXPECT_EQ(host.Store().LiveCount(), 1u);  // FakeLeak's copy
    EXPECT_EQ(host.BadReleases(), 1u);        // FakeTwice's second release
}

TEST_F(FakeAddIn, AutoCloseDeletesEveryName) {
    addIn->AutoClose();
    EXPECT_TRUE(host.Functions().empty());
}

}  // namespace
