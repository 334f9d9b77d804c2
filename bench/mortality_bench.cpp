// Cost of the mortality worksheet functions through the host records: one
// DeathRate call on a built curve of 101 single-year ages (the last open),
// against the floor of such a query, the layers below the records alone, and
// the first call after the object was stored, which builds the curve.
// Arguments are plain records and arrays, so no host is needed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "mortality/measures.h"
#include "mortality/mortality_pool.h"
#include "xll/xll.h"

extern "C" {
void xlAutoFree(HostValue*);
HostValue* xlCreateObj(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlDeathRate(HostValue*, HostValue*, HostValue*, HostValue*);
}

namespace {

constexpr int kAges = 101;

// Records for the arguments; the texts and arrays they point to live as long as the builder.
class Records {
public:
    HostValue Text(const std::string& text) {
        std::vector<unsigned char>& counted = m_Texts.emplace_back(text.size() + 2, 0);
        counted[0] = static_cast<unsigned char>(text.size());
        std::memcpy(counted.data() + 1, text.data(), text.size());
        HostValue v{};
        v.type = kHostStr;
        v.val.str = counted.data();
        return v;
    }
    static HostValue Number(double x) {
        HostValue v{};
        v.type = kHostNum;
        v.val.num = x;
        return v;
    }
    static HostValue Missing() {
        HostValue v{};
        v.type = kHostMissing;
        return v;
    }
    HostValue Array(const std::vector<std::vector<HostValue>>& rows) {
        std::vector<HostValue>& cells = m_Arrays.emplace_back();
        for (const auto& row : rows) cells.insert(cells.end(), row.begin(), row.end());
        HostValue v{};
        v.type = kHostMulti;
        v.val.array = HostArray{cells.data(), static_cast<std::uint16_t>(rows.size()),
                                static_cast<std::uint16_t>(rows.empty() ? 0 : rows[0].size())};
        return v;
    }

private:
    std::deque<std::vector<unsigned char>> m_Texts;
    std::deque<std::vector<HostValue>> m_Arrays;
};

// CreateObj of a MORTALITY object named name with a DeathRates table of
// single years 0-100 (the last row open) at a Gompertz-Makeham rate.
void CreateLife(const std::string& name) {
    Records r;
    std::vector<std::vector<HostValue>> table;
    for (int a = 0; a < kAges; ++a) {
        table.push_back({Records::Number(a), Records::Number(0.0002 + 0.00002 * std::exp(0.105 * a))});
    }
    std::vector<HostValue> args{r.Text(name),
                                r.Text("MORTALITY"),
                                r.Array({{r.Text("Population")}, {r.Text("Date")}, {r.Text("BuildMethod")}}),
                                r.Array({{r.Text("Total")}, {Records::Number(20230101)}, {r.Text("CONSTANT_FORCE")}}),
                                r.Text("DeathRates"),
                                r.Array({{r.Text("Age"), r.Text("Rate")}}),
                                r.Array(table)};
    args.resize(19, Records::Missing());
    HostValue* p[19];
    for (int i = 0; i < 19; ++i) p[i] = &args[static_cast<std::size_t>(i)];
    xlAutoFree(xlCreateObj(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13],
                           p[14], p[15], p[16], p[17], p[18]));
}

// One call as a cell makes it: handle, age, AgeInterval and Cause missing.
double DeathRateCall(HostValue h, double age) {
    HostValue x = Records::Number(age);
    HostValue missing = Records::Missing();
    HostValue* result = xlDeathRate(&h, &x, &missing, &missing);
    const double rate = result->val.num;
    xlAutoFree(result);
    return rate;
}

void BM_DeathRateOnBuiltCurve(benchmark::State& state) {
    CreateLife("BenchLife");
    Records r;
    const HostValue handle = r.Text("BenchLife:0");
    DeathRateCall(handle, 0);  // builds the curve
    double age = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DeathRateCall(handle, age));
        age = age < 100 ? age + 1 : 0;
    }
}
BENCHMARK(BM_DeathRateOnBuiltCurve);

// The same query without the host records: the measure by handle (the
// pool's lookup, the checks and the rate from the pair), and the curve's
// survival pair alone, so that the cost of each layer shows.
void BM_DeathRateMeasureOnBuiltCurve(benchmark::State& state) {
    CreateLife("BenchMeasure");
    std::string err;
    double out = 0;
    DeathRate("BenchMeasure:0", 0, 1, out, err);  // builds the curve
    double age = 0;
    for (auto _ : state) {
        DeathRate("BenchMeasure:0", age, 1, out, err);
        benchmark::DoNotOptimize(out);
        age = age < 100 ? age + 1 : 0;
    }
}
BENCHMARK(BM_DeathRateMeasureOnBuiltCurve);

void BM_SurvivalPairOnBuiltCurve(benchmark::State& state) {
    CreateLife("BenchPair");
    std::string err;
    const Mortality* curve = GetMortality("BenchPair", err);
    if (curve == nullptr) {
        state.SkipWithError(err.c_str());
        return;
    }
    SurvivalPoint at0, at1;
    double age = 0;
    for (auto _ : state) {
        curve->GetSFPair(age, age + 1, at0, at1, err);
        benchmark::DoNotOptimize(at0);
        benchmark::DoNotOptimize(at1);
        age = age < 100 ? age + 1 : 0;
    }
}
BENCHMARK(BM_SurvivalPairOnBuiltCurve);

// The floor of a DeathRate query, on the same nodes and ages: one binary
// search of the node ages (std::upper_bound) and one exp of the force over
// the time since the node, as a survival fraction needs; the second case
// adds a log, as the floor of a rate from two survival fractions would.
struct Nodes {
    std::vector<double> ages, force;
    Nodes() {
        for (int a = 0; a < kAges; ++a) {
            ages.push_back(a);
            force.push_back(0.0002 + 0.00002 * std::exp(0.105 * a));
        }
    }
    double Survival(double x) const {
        const auto j = std::upper_bound(ages.begin(), ages.end(), x) - ages.begin() - 1;
        return std::exp(-force[static_cast<std::size_t>(j)] * (x - ages[static_cast<std::size_t>(j)] + 0.5));
    }
};

void BM_FloorBinarySearchAndExp(benchmark::State& state) {
    const Nodes nodes;
    double age = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nodes.Survival(age));
        age = age < 100 ? age + 1 : 0;
    }
}
BENCHMARK(BM_FloorBinarySearchAndExp);

void BM_FloorBinarySearchExpAndLog(benchmark::State& state) {
    const Nodes nodes;
    double age = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::log(nodes.Survival(age)));
        age = age < 100 ? age + 1 : 0;
    }
}
BENCHMARK(BM_FloorBinarySearchExpAndLog);

void BM_FirstDeathRateBuildsTheCurve(benchmark::State& state) {
    Records r;
    const HostValue handle = r.Text("BenchFirst");
    for (auto _ : state) {
        state.PauseTiming();
        CreateLife("BenchFirst");  // replacing drops the built curve
        state.ResumeTiming();
        benchmark::DoNotOptimize(DeathRateCall(handle, 50));
    }
}
BENCHMARK(BM_FirstDeathRateBuildsTheCurve);

}  // namespace

BENCHMARK_MAIN();
