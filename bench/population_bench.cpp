// Cost of a build of the graduation methods on eighteen five-year groups
// (0-4 ... 80-84 and an open 85+): the groups are read off a step curve,
// redistributed or averaged, and the single years end in a hybrid
// exponential curve.
#include <benchmark/benchmark.h>

#include <limits>
#include <string>
#include <vector>

#include "population/graduation.h"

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

}  // namespace

BENCHMARK_MAIN();
