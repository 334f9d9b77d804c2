// Fitted methods built from death probabilities with a skipped row, through
// the worksheet functions. The bootstrap around such a fit rebuilds the
// curve sweep after sweep; a build that refitted each time took about a
// minute on these shapes (four rows for HELIGMAN_POLLARD and SVM, 102 for
// SMOOTHED_ASDR). Each now answers with a curve that follows its data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mortality/testing.h"
#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/store.h"

extern "C" {
HostValue* xlCreateObj(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlSurvFrac(HostValue*, HostValue*, HostValue*);
HostValue* xlLifeExp(HostValue*, HostValue*);
}

namespace {

using namespace fake_host;

struct Row {
    double age, probability, use;
};

class BootstrapFitsTest : public ::testing::Test {
protected:
    void SetUp() override { FakeHost::Instance().Reset(); }
    void TearDown() override {
        ObjectPool::Instance().Delete("Boot", "MORTALITY");
        EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0);
    }

    // CreateObj of a MORTALITY object "Boot" with a DeathProbabilities table
    // of Age, Probability and Use; its answer (the handle or a message).
    static std::string Create(const std::string& method, const std::vector<Row>& rows, double openLifeExp) {
        std::vector<std::vector<HostValue>> table;
        for (const Row& r : rows) table.push_back({CellNum(r.age), CellNum(r.probability), CellNum(r.use)});
        FakeHost& host = FakeHost::Instance();
        std::vector<HostValue> args{
            CellText("Boot"),
            CellText("MORTALITY"),
            host.Range({{CellText("Population")}, {CellText("Date")}, {CellText("BuildMethod")}, {CellText("OpenLifeExp")}}),
            host.Range({{CellText("Total")}, {CellNum(20230315)}, {CellText(method)}, {CellNum(openLifeExp)}}),
            CellText("DeathProbabilities"),
            host.Range({{CellText("Age"), CellText("Probability"), CellText("Use")}}),
            host.Range(table)};
        return Take(CallPadded<19>(xlCreateObj, std::move(args))).Text();
    }

    static Returned SurvFrac(double x) { return Take(CallPadded<3>(xlSurvFrac, {CellText("Boot"), CellNum(x)})); }
};

// Ages 0-3 with age 1 at Use 0: the fit of three rows answers, l falls from
// 1 - q0 at age 1 and the life expectancy is a number (a fit of so few
// early-age rows reaches no particular value, so only its sign is checked).
TEST_F(BootstrapFitsTest, FourRowsWithASkippedRowAnswer) {
    const std::vector<Row> rows = {{0, 0.01, 1}, {1, 0.002, 0}, {2, 0.001, 1}, {3, 0.0009, 1}};
    for (const char* method : {"HELIGMAN_POLLARD", "SVM"}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(Create(method, rows, 50.0), "Boot:0");
        double previous = 1.0;
        for (const double x : {1.0, 2.0, 3.0, 4.0}) {
            SCOPED_TRACE(x);
            const Returned l = SurvFrac(x);
            ASSERT_EQ(l.type, kHostNum) << l.Text();
            EXPECT_LE(l.Num(), previous);
            EXPECT_GE(l.Num(), 0.0);
            if (x == 1.0) {
                EXPECT_NEAR(l.Num(), 0.99, 1e-4);
            }
            previous = l.Num();
        }
        const Returned e = Take(CallPadded<2>(xlLifeExp, {CellText("Boot")}));
        ASSERT_EQ(e.type, kHostNum) << e.Text();
        EXPECT_TRUE(std::isfinite(e.Num()) && e.Num() > 0.0) << e.Num();
        ObjectPool::Instance().Delete("Boot", "MORTALITY");
    }
}

// Single years 0-100 of a realistic schedule and the open row from 101, the
// row of age 40 at Use 0: the smoother's l follows the closed form
// l(x) = exp(-(m_0 + ... + m_(x-1))) of the schedule's rates m (the
// probabilities are 1 - exp(-m)) to 1e-3, the gap's row included.
TEST_F(BootstrapFitsTest, SmoothedRatesAcrossAGapFollowTheSchedule) {
    using mortality_testing::RealisticRate;
    std::vector<Row> rows;
    for (int x = 0; x <= 101; ++x) {
        rows.push_back({static_cast<double>(x), x == 101 ? 1.0 : -std::expm1(-RealisticRate(x)), x == 40 ? 0.0 : 1.0});
    }
    ASSERT_EQ(Create("SMOOTHED_ASDR", rows, 1.0 / RealisticRate(101)), "Boot:0");
    double sum = 0.0;
    for (int x = 0; x <= 90; ++x) {
        if (x == 1 || x == 20 || x == 41 || x == 60 || x == 90) {
            SCOPED_TRACE(x);
            const Returned l = SurvFrac(x);
            ASSERT_EQ(l.type, kHostNum) << l.Text();
            EXPECT_NEAR(l.Num() / std::exp(-sum), 1.0, 1e-3);
        }
        sum += RealisticRate(x);
    }
}

}  // namespace
