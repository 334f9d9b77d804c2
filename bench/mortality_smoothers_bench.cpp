// Cost of a build of the smoothing mortality methods on single ages 0-110
// (one closed row per year): the raw hybrid-force curve, the smoother on the
// 111 log rates, and the rebuild from the smoothed rates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mortality/kernel_regression.h"
#include "mortality/svm_method.h"

namespace {

MortData SingleYears() {
    MortData data;
    for (int a = 0; a <= 110; ++a) {
        data.x.push_back(a);
        data.xend.push_back(a + 1.0);
        data.use.push_back(1.0);
        data.value.push_back(0.005 * std::exp(-0.5 * a) + 0.0003 + 0.00002 * std::exp(0.1 * a));
    }
    data.n = static_cast<std::uint32_t>(data.x.size());
    return data;
}

template <class Method>
void BuildOnce(benchmark::State& state, std::vector<PropertyValue> extraInfo) {
    const MortData data = SingleYears();
    Method method;
    method.m_ExtraInfo = std::move(extraInfo);
    std::string err;
    for (auto _ : state) {
        if (!method.BuildFromDR(data, err)) {
            state.SkipWithError(err.c_str());
            break;
        }
        benchmark::ClobberMemory();
    }
}

void BM_KernelRegressionFixedBandwidth(benchmark::State& state) {
    BuildOnce<LPolyMortBuildMethod>(state, {PropertyValue(std::string("BANDWIDTH=5"))});
}
BENCHMARK(BM_KernelRegressionFixedBandwidth);

void BM_KernelRegressionDefaultSelector(benchmark::State& state) {
    BuildOnce<LPolyMortBuildMethod>(state, {});
}
BENCHMARK(BM_KernelRegressionDefaultSelector);

void BM_SvmDefaults(benchmark::State& state) { BuildOnce<SVMMortBuildMethod>(state, {}); }
BENCHMARK(BM_SvmDefaults);

}  // namespace

BENCHMARK_MAIN();
