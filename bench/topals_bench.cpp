// Cost of a TOPALS and a PTOPALS build on single ages 0-110 against a
// standard curve: TOPALS's Powell fit of 7 weights (its inner curve built
// straight from the one-year rates at every evaluation), PTOPALS's scoring
// with a fixed penalty (one fit) and with the penalty chosen by BIC (a fit
// for every criterion value), and TOPALS from one-year probabilities with
// age 50 left out, whose bootstrap fits only once. The counters give the
// full fits and, for TOPALS, the objective evaluations of one build. Last,
// TOPALS's inner curve built directly and through the rate bootstrap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "mortality/linear_sf.h"
#include "mortality/ptopals.h"
#include "mortality/topals.h"
#include "store/build_method.h"
#include "store/object.h"

namespace {

double StandardRate(int a) { return (a == 0 ? 0.005 : 0.0) + 3e-4 + 2e-5 * std::exp(0.095 * a); }
// The data: another schedule with a wave, as sampling would give.
double Rate(int a) {
    return ((a == 0 ? 0.004 : 0.0) + 4e-4 + 1.5e-5 * std::exp(0.1 * a)) * (1 + 0.15 * std::sin(1.7 * a));
}

// The standard "BenchStd": a constant-force curve of its one-year rates.
void StoreStandard() {
    Object obj;
    obj.m_Name = "BenchStd";
    obj.m_Type = "MORTALITY";
    obj.SetProperty("Population", {PropertyValue("Bench")});
    obj.SetProperty("Date", {PropertyValue(20200101)});
    obj.SetProperty("BuildMethod", {PropertyValue("CONSTANT_FORCE")});
    PropertyTable& table = obj.m_Subtables.At("DeathRates");
    for (int a = 0; a <= 110; ++a) {
        table.At("Age").emplace_back(static_cast<double>(a));
        table.At("Rate").emplace_back(StandardRate(a));
    }
    ObjectPool::Instance().Add(obj.m_Name, obj.m_Type, obj);
}

// Rows 0-1, ..., 109-110 and the open row from 110, rates or probabilities,
// without the row of the age skipped (-1 for none).
MortData SingleYears(bool probabilities, int skipped = -1) {
    MortData data;
    for (int a = 0; a <= 110; ++a) {
        if (a == skipped) continue;
        const bool open = a == 110;
        data.x.push_back(a);
        data.xend.push_back(open ? INFINITY : a + 1.0);
        data.use.push_back(1.0);
        data.value.push_back(!probabilities ? Rate(a) : open ? 1.0 : 1.0 - std::exp(-Rate(a)));
    }
    data.n = static_cast<std::uint32_t>(data.x.size());
    return data;
}

std::vector<PropertyValue> ExtraInfo(const std::string& text) {
    std::string name, err;
    std::vector<PropertyValue> elements;
    ParseBuildMethod("X:" + text, name, elements, err);
    return elements;
}

template <class Method, class Build>
void Run(benchmark::State& state, const std::string& extraInfo, Build build) {
    StoreStandard();
    Method method;
    method.m_ExtraInfo = ExtraInfo(extraInfo);
    std::string err;
    for (auto _ : state) {
        if (!build(method, err)) {
            state.SkipWithError(err.c_str());
            break;
        }
        benchmark::ClobberMemory();
    }
    state.counters["fits"] = method.FitCount();
    if constexpr (std::is_same_v<Method, TopalsMortBuildMethod>) {
        state.counters["evaluations"] = method.ObjectiveEvaluations();
    }
}

void BM_TopalsSingleYearRates(benchmark::State& state) {
    const MortData data = SingleYears(false);
    Run<TopalsMortBuildMethod>(state, "3000,\"BenchStd\"",
                               [&](TopalsMortBuildMethod& m, std::string& err) { return m.BuildFromDR(data, err); });
}
BENCHMARK(BM_TopalsSingleYearRates)->Unit(benchmark::kMillisecond);

void BM_TopalsFromProbabilitiesWithGap(benchmark::State& state) {
    const MortData data = SingleYears(true, 50);
    Run<TopalsMortBuildMethod>(state, "3000,\"BenchStd\"", [&](TopalsMortBuildMethod& m, std::string& err) {
        return m.BuildFromDP(data, 1.5, err);
    });
}
BENCHMARK(BM_TopalsFromProbabilitiesWithGap)->Unit(benchmark::kMillisecond);

void BM_PTopalsFixedPenalty(benchmark::State& state) {
    const MortData data = SingleYears(false);
    Run<PTopalsMortBuildMethod>(state, "3000,\"BenchStd\",\"PENALTY=10\"",
                                [&](PTopalsMortBuildMethod& m, std::string& err) { return m.BuildFromDR(data, err); });
}
BENCHMARK(BM_PTopalsFixedPenalty)->Unit(benchmark::kMillisecond);

// PENALTY=BIC in every build: the chosen penalty would otherwise stay for
// the next build.
void BM_PTopalsAutomaticPenalty(benchmark::State& state) {
    const MortData data = SingleYears(false);
    Run<PTopalsMortBuildMethod>(state, "3000,\"BenchStd\",\"PENALTY=BIC\"",
                                [&](PTopalsMortBuildMethod& m, std::string& err) { return m.BuildFromDR(data, err); });
}
BENCHMARK(BM_PTopalsAutomaticPenalty)->Unit(benchmark::kMillisecond);

// TOPALS's inner curve at one objective evaluation: the direct build from
// 100 one-year rates, and the rate bootstrap it replaces.
std::vector<double> FitGridRates() {
    std::vector<double> rates;
    for (int a = 0; a < 100; ++a) rates.push_back(1.2 * StandardRate(a));
    return rates;
}

void BM_InnerCurveDirect(benchmark::State& state) {
    const std::vector<double> rates = FitGridRates();
    LinearSurvFracMortBuildMethod curve;
    std::string err;
    for (auto _ : state) {
        if (!curve.BuildFromOneYearRates(rates, err)) state.SkipWithError(err.c_str());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InnerCurveDirect)->Unit(benchmark::kMicrosecond);

void BM_InnerCurveBootstrap(benchmark::State& state) {
    const std::vector<double> rates = FitGridRates();
    MortData data;
    for (int a = 0; a < 100; ++a) {
        data.x.push_back(a);
        data.xend.push_back(a + 1.0);
        data.use.push_back(1.0);
        data.value.push_back(rates[a]);
    }
    data.n = 100;
    LinearSurvFracMortBuildMethod curve;
    std::string err;
    for (auto _ : state) {
        if (!curve.BuildFromDR(data, err)) state.SkipWithError(err.c_str());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InnerCurveBootstrap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
