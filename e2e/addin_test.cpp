// The real add-in, loaded by the host in process: registration of every row,
// a computed book, and the return of every value in both directions.
#include <gtest/gtest.h>

#include <sstream>

#include "host/addin.h"
#include "host/dispatcher.h"
#include "host/evaluator.h"
#include "host/workbook.h"

namespace {

// Each test loads the add-in afresh and drives it through an in-process host, and TearDown then
// checks that closing left nothing behind. The host's lookup lambda captures this and reads
// m_AddIn, so m_AddIn is declared before m_Host and destroyed after it.
class RealAddIn : public ::testing::Test {
protected:
    void SetUp() override {
        std::string message;
        m_AddIn = AddIn::Load(OMBRY_ADDIN, message);
        ASSERT_TRUE(m_AddIn) << message;
        m_Host.emplace(m_AddIn->Path(), [this](const std::string& name) { return m_AddIn->Find(name); }, m_Alerts,
                       m_Warnings);
        // The host is made active before AutoOpen, because the tests then read the registered
        // names from m_Host.
        m_Active.emplace(*m_Host);
        ASSERT_EQ(m_AddIn->AutoOpen(), 1);
    }
    void TearDown() override {
        // The close comes before the checks, which read from the still living host what it left:
        // names, stored values, bad releases and warnings.
        EXPECT_EQ(m_AddIn->AutoClose(), 1);
        EXPECT_TRUE(m_Host->Functions().empty()) << "xlAutoClose left names registered";
        EXPECT_EQ(m_Host->Store().LiveCount(), 0u);
        EXPECT_EQ(m_Host->BadReleases(), 0u);
        EXPECT_EQ(m_Warnings.str(), "");
        // m_Active was built on *m_Host, so it goes first.
        m_Active.reset();
        m_Host.reset();
    }

    // Reads text as a tab-separated workbook, evaluates it through the add-in and returns the
    // written sheet. Any diagnostic fails the test.
    std::string Compute(const std::string& text) {
        std::vector<std::string> messages;
        std::istringstream in(text);
        const std::optional<Workbook> book = ReadWorkbook(in, "book.tsv", messages);
        EXPECT_TRUE(book);
        std::ostringstream errors;
        Diagnostics diagnostics(errors);
        AddInFunctions functions(*m_Host, *m_AddIn, diagnostics);
        std::ostringstream out;
        WriteSheet(Evaluate(*book, functions, diagnostics), out);
        EXPECT_EQ(errors.str(), "");
        // Read after Evaluate, when the calls have been made; the sum runs over every Compute of
        // one test.
        m_Returned += functions.AutoFreeCalls();
        return out.str();
    }

    std::optional<AddIn> m_AddIn;
    std::ostringstream m_Alerts;
    std::ostringstream m_Warnings;
    std::optional<HostDispatcher> m_Host;
    std::optional<ActiveHost> m_Active;
    std::size_t m_Returned = 0;
};

TEST_F(RealAddIn, RegistersEveryRowInOrder) {
    const std::vector<RegisteredFunction>& functions = m_Host->Functions();
    // With 62 rows the last index is 61, so the names checked below pin both ends of the table.
    ASSERT_EQ(functions.size(), 62u);
    EXPECT_EQ(functions[0].worksheetName, "Ombry");
    EXPECT_EQ(functions[1].worksheetName, "ColSort");
    EXPECT_EQ(functions[61].worksheetName, "CreateOneYearMig");
    EXPECT_TRUE(functions[0].Available());
    for (const RegisteredFunction& f : functions) {
        SCOPED_TRACE(f.worksheetName);
        EXPECT_EQ(f.category, "Ombry");
        EXPECT_EQ(f.macroType, "1");
        // Comparing the two booleans tests both directions: GetObj must be volatile and every
        // other function must not be.
        EXPECT_EQ(f.isVolatile, f.worksheetName == "GetObj");
    }
    // The register call carries the file name and the row's texts: nine
    // fixed slots, then the argument helps.
    const auto callArguments = [](const RegisteredFunction& f) { return 1 + 9 + f.argumentHelps.size(); };
    // 11 is 1 + 9 + 1 argument help; the 30 below is 1 + 9 + 20.
    EXPECT_EQ(callArguments(functions[0]), 11u);
    EXPECT_EQ(callArguments(functions[3]), 30u);
    EXPECT_EQ(functions[8].worksheetName, "MatrixToList");
    EXPECT_EQ(functions[9].worksheetName, "ListToMatrix");
    EXPECT_TRUE(functions[8].Available());
    EXPECT_TRUE(functions[9].Available());
}

TEST_F(RealAddIn, ComputesABookAndTakesEveryResultBack) {
    const std::string sheet = Compute(
        "=Ombry()\n"
        "=CreateObj(\"M1\",\"mortality\",{\"Population\";\"BuildMethod\"},{\"Total\";\"CONSTANT_FORCE\"})\n"
        "=CreateObj(\"M1\",\"mortality\",A4:A5,B4:B5)\tTotal\n"
        "Population\tTotal\n"
        "BuildMethod\tCONSTANT_FORCE\n"
        "=DisplaySubtableNames(\"M1\",\"MORTALITY\")\n");
    // Creating M1 a second time moves its suffix from 0 to 1, whether the table comes as array
    // constants or as the ranges A4:A5 and B4:B5. The sixth row leaves no line in the expected
    // text.
    EXPECT_EQ(sheet,
              "Ombry v0\n"
              "M1:0\n"
              "M1:1\tTotal\n"
              "Population\tTotal\n"
              "BuildMethod\tCONSTANT_FORCE\n");
    // One returned result for each of the four formulas; the plain text cells add none.
    EXPECT_EQ(m_Returned, 4u);
}

TEST_F(RealAddIn, AlertsOnAddAndRemove) {
    const auto autoAdd = reinterpret_cast<int (*)()>(m_AddIn->Find("xlAutoAdd"));
    const auto autoRemove = reinterpret_cast<int (*)()>(m_AddIn->Find("xlAutoRemove"));
    // Both exports are looked up by name, so the pointers are checked before they are called.
    ASSERT_TRUE(autoAdd && autoRemove);
    EXPECT_EQ(autoAdd(), 1);
    EXPECT_EQ(autoRemove(), 1);
    EXPECT_NE(m_Alerts.str().find("Ombry v0 has been loaded."), std::string::npos);
    EXPECT_NE(m_Alerts.str().find("Ombry v0 has been removed."), std::string::npos);
}

}  // namespace
