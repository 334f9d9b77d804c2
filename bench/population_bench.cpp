// Cost of a build of the graduation methods on eighteen five-year groups
// (0-4 ... 80-84 and an open 85+): the groups are read off a step curve,
// redistributed or averaged, or fitted by a penalised composite link model,
// and the single years end in a hybrid exponential curve.
#include <benchmark/benchmark.h>

#include <limits>
#include <string>
#include <vector>

#include "population/graduation.h"
#include "population/pclm.h"

namespace {

PCurveData EighteenGroups() {
    const std::vector<double> numbers = {6210, 6490, 6700, 6930, 7350, 7160, 6720, 6340, 6510,
                                         6780, 6620, 6150, 5540, 4720, 3980, 3100, 2150, 2010};
    PCurveData data;
    for (std::size_t g = 0; g < numbers.size(); ++g) {
        data.m_X.push_back(5.0 * g);
        data.m_Xend.push_back(g + 1 < numbers.size() ? 5.0 * g + 5 : std::numeric_limits<double>::infinity());
        data.m_Use.push_back(1.0);
        data.m_Number.push_back(numbers[g]);
    }
    data.m_N = static_cast<int>(numbers.size());
    return data;
}

template <class Method>
bool Build(benchmark::State& state, Method& method, const PCurveData& data) {
    std::string err;
    if (method.BuildFromNumbers(data, err)) return true;
    state.SkipWithError(err.c_str());
    return false;
}

// Feeney's iteration with its defaults (at most 20 passes, tolerance 1e-7);
// "passes" is the number the iteration made.
void BM_FeeneyBuild(benchmark::State& state) {
    const PCurveData data = EighteenGroups();
    FeeneyPCurveBuildMethod method;
    for (auto _ : state) {
        if (!Build(state, method, data)) break;
        benchmark::ClobberMemory();
    }
    state.counters["passes"] = method.Passes();
}
BENCHMARK(BM_FeeneyBuild);

// The default weights over the 86 single years 0-85.
void BM_WeightedAverageBuild(benchmark::State& state) {
    const PCurveData data = EighteenGroups();
    WeightedAveragePCurveBuildMethod method;
    for (auto _ : state) {
        if (!Build(state, method, data)) break;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WeightedAverageBuild);

// The plain chain of five-year groups, Sprague split and curve, for scale.
void BM_SpragueBuild(benchmark::State& state) {
    const PCurveData data = EighteenGroups();
    SpraguePCurveBuildMethod method;
    for (auto _ : state) {
        if (!Build(state, method, data)) break;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpragueBuild);

// The default penalty searches of the composite link models: "PCLM" (47
// B-splines, BIC, 10 Newton steps a fit) and "PCLM2015" (111 log counts, AIC,
// 5 steps); "fits" counts the trial fits of the search and the final fit.
template <class Method>
void PenaltySearch(benchmark::State& state) {
    const PCurveData data = EighteenGroups();
    Method method;
    for (auto _ : state) {
        if (!Build(state, method, data)) break;
        benchmark::ClobberMemory();
    }
    state.counters["fits"] = method.TrialFits();
}

void BM_PclmSearch(benchmark::State& state) { PenaltySearch<Pclm2PCurveBuildMethod>(state); }
BENCHMARK(BM_PclmSearch)->Unit(benchmark::kMillisecond);

void BM_Pclm2015Search(benchmark::State& state) { PenaltySearch<PclmPCurveBuildMethod>(state); }
BENCHMARK(BM_Pclm2015Search)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
