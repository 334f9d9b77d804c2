// ROGERS_CASTRO fitted through the worksheet functions to schedules of known
// parameters: the probabilities come back within 1% at every age, and the
// parameters that the data identify come back too.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "migration/rogers_castro.h"
#include "migration/rogers_castro_model.h"
#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/store.h"

extern "C" {
HostValue* xlCreateObj(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlMigrationProb(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlGetMigrationParams(HostValue*);
}

namespace {

using namespace fake_host;

// The standard schedules: childhood and labour components and the constant
// (seven parameters), with the elderly component (nine), with the
// retirement component (eleven), or with both (thirteen).
RogersCastroParams Schedule(int parameters) {
    RogersCastroParams p{};
    p[kRcA1] = 0.02;
    p[kRcAlpha1] = 0.1;
    p[kRcA2] = 0.06;
    p[kRcAlpha2] = 0.1;
    p[kRcMu2] = 20.0;
    p[kRcLambda2] = 0.4;
    p[kRcC] = 0.003;
    if (parameters == 11 || parameters == 13) {
        p[kRcA3] = 0.01;
        p[kRcAlpha3] = 0.6;
        p[kRcMu3] = 62.0;
        p[kRcLambda3] = 0.2;
    }
    if (parameters == 9 || parameters == 13) {
        p[kRcA4] = 1e-7;
        p[kRcAlpha4] = 0.12;
    }
    return p;
}

double TenDigits(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return std::strtod(text, nullptr);
}

struct Case {
    int parameters;
    int lastAge;     // single years 0 .. lastAge (the last row open), or five-year rows to lastAge
    int width;       // 1 or 5
    bool tenDigits;  // probabilities written to ten significant digits
    bool lrFit;      // "LRFIT=1" with BINOMIAL errors and population weights
};

std::string Name(const Case& c) {
    return std::to_string(c.parameters) + " parameters, 0-" + std::to_string(c.lastAge) + ", " +
           (c.width == 1 ? "single years" : "five-year rows") + (c.tenDigits ? ", ten digits" : ", full precision") +
           (c.lrFit ? ", LRFIT" : "");
}

class RogersCastroSchedulesTest : public ::testing::Test {
protected:
    void SetUp() override { FakeHost::Instance().Reset(); }
    void TearDown() override { EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0); }

    static HostValue Range(const std::vector<std::vector<HostValue>>& rows) { return FakeHost::Instance().Range(rows); }

    static std::string Create(const std::string& name, const std::string& type, const std::string& buildMethod,
                              const std::string& table, const std::vector<std::string>& columns,
                              const std::vector<std::vector<double>>& rows) {
        std::vector<HostValue> header;
        for (const std::string& column : columns) header.push_back(CellText(column));
        std::vector<std::vector<HostValue>> cells;
        for (const std::vector<double>& row : rows) {
            cells.emplace_back();
            for (const double v : row) cells.back().push_back(CellNum(v));
        }
        std::vector<HostValue> args{CellText(name),
                                    CellText(type),
                                    Range({{CellText("Population")}, {CellText("Date")}, {CellText("BuildMethod")}}),
                                    Range({{CellText("NLD/NL")}, {CellNum(20230101)}, {CellText(buildMethod)}}),
                                    CellText(table),
                                    Range({header}),
                                    Range(cells)};
        return Take(CallPadded<19>(xlCreateObj, std::move(args))).Text();
    }

    // A population of 10,000 persons in every year of age.
    static std::string Population() {
        std::vector<std::vector<double>> rows;
        for (int a = 0; a <= 100; a += 10) rows.push_back({static_cast<double>(a), 1e5});
        return Create("RCSchedulePop", "PCURVE", "CONSTANT_DENSITY", "Numbers", {"Age", "Number"}, rows);
    }

    static std::string Migration(const Case& c, const std::string& population) {
        RogersCastroModel model;
        const RogersCastroParams truth = Schedule(c.parameters);
        std::vector<std::vector<double>> rows;
        const auto probability = [&](int x, int n) {
            const double q = model.Prob(truth, x, n);
            return c.tenDigits ? TenDigits(q) : q;
        };
        std::string method = "ROGERS_CASTRO";
        if (c.lrFit) method += ":\"LRFIT=1\",\"ERRTYPE=BINOMIAL\",\"PCURVE=" + population + "\"";
        if (c.width == 1) {
            for (int a = 0; a <= c.lastAge; ++a) rows.push_back({static_cast<double>(a), probability(a, 1)});
            return Create("RCSchedule", "MIGRATION", method, "MigrationProbabilities", {"Age", "Probability"}, rows);
        }
        for (int a = 0; a < c.lastAge; a += 5) rows.push_back({static_cast<double>(a), a + 5.0, probability(a, 5)});
        return Create("RCSchedule", "MIGRATION", method, "MigrationProbabilities",
                      {"StartAge", "EndAge", "Probability"}, rows);
    }
};

// The parameters the data identify: those of the childhood and labour
// components, of the retirement and elderly components where the schedule
// has them, and the constant, except where the fit keeps an elderly
// component the schedule lacks (with Alpha4 near 0 it is a second constant).
bool Identified(const Case& c, int k) {
    const RogersCastroParams truth = Schedule(c.parameters);
    if (k == kRcC) return truth[kRcA4] != 0.0 || c.lrFit;
    if (k == kRcA3 || k == kRcAlpha3 || k == kRcLambda3 || k == kRcMu3) return truth[kRcA3] != 0.0;
    if (k == kRcA4 || k == kRcAlpha4) return truth[kRcA4] != 0.0;
    return true;
}

TEST_F(RogersCastroSchedulesTest, StandardSchedulesComeBack) {
    std::vector<Case> cases;
    for (const int parameters : {7, 9, 11, 13})
        for (const int lastAge : {85, 90, 100})
            for (const int width : {1, 5})
                for (const bool tenDigits : {false, true})
                    for (const bool lrFit : {false, true}) cases.push_back({parameters, lastAge, width, tenDigits, lrFit});
    const std::string population = Population();
    ASSERT_EQ(population.rfind("RCSchedulePop:", 0), 0u) << population;
    RogersCastroModel model;
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c));
        const std::string handle = Migration(c, population);
        ASSERT_EQ(handle.rfind("RCSchedule:", 0), 0u) << handle;
        const RogersCastroParams truth = Schedule(c.parameters);
        for (int a = 0; a < c.lastAge; ++a) {
            HostValue h = CellText(handle), age = CellNum(a), one = CellNum(1.0), missing = CellMissing();
            const Returned answer = Take(xlMigrationProb(&h, &age, &one, &missing));
            ASSERT_EQ(answer.type, kHostNum) << answer.Text();
            const double expected = model.Prob(truth, a, 1.0);
            EXPECT_NEAR(answer.Num(), expected, 0.01 * expected) << "age " << a;
        }
        // One column per parameter in the order of the table, then SSE.
        HostValue h = CellText(handle);
        const Returned params = Take(xlGetMigrationParams(&h));
        ASSERT_EQ(params.columns, kRcParamCount + 1);
        for (int column = 0; column < kRcParamCount; ++column) {
            const int k = kRogersCastroTableOrder[column];
            ASSERT_EQ(params.At(0, column).text, kRogersCastroNames[k]);
            if (Identified(c, k)) {
                EXPECT_NEAR(params.At(1, column).num, truth[k], 1e-4 * truth[k]) << kRogersCastroNames[k];
            }
        }
    }
    ObjectPool::Instance().Delete("RCSchedule", "MIGRATION");
    ObjectPool::Instance().Delete("RCSchedulePop", "PCURVE");
}

}  // namespace
