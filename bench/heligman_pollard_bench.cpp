// Cost of a "HELIGMAN_POLLARD" build: the staged fit of the nine-parameter
// law to the one-year probabilities at ages 0-100 of single-year death
// rates, and a build from single-year death probabilities with a gap, where
// the probability bootstrap rebuilds (and so refits) the curve until its
// nodes settle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <string>

#include "mortality/heligman_pollard.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A realistic schedule: infant and childhood decline, an accident hump near
// 21 and a Gompertz rise of 9.5% a year (e0 about 77).
double Rate(int x) {
    const double infant = x == 0 ? 0.005 : 0.00045 * std::exp(-0.55 * (x - 1));
    const double hump = 0.00035 * std::exp(-std::pow((x - 21) / 5.0, 2));
    return infant + 0.00008 + hump + 0.000035 * std::exp(0.095 * x);
}

// Single years 0-100 and the open interval from 101; with probabilities the
// open row holds q = 1 and the row at skippedAge (if any) is left out.
MortData SingleYears(bool probabilities, int skippedAge) {
    MortData data;
    for (int x = 0; x <= 101; ++x) {
        if (x == skippedAge) continue;
        const bool open = x == 101;
        data.x.push_back(x);
        data.xend.push_back(open ? kInf : x + 1.0);
        data.use.push_back(1.0);
        data.value.push_back(!probabilities ? Rate(x) : open ? 1.0 : -std::expm1(-Rate(x)));
        ++data.n;
    }
    return data;
}

void BM_HeligmanPollardFitSingleYearRates(benchmark::State& state) {
    const MortData data = SingleYears(false, -1);
    for (auto _ : state) {
        HeligmanPollardMortBuildMethod method;
        std::string err;
        if (!method.BuildFromDR(data, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}
BENCHMARK(BM_HeligmanPollardFitSingleYearRates)->Unit(benchmark::kMillisecond);

void BM_HeligmanPollardFromProbabilitiesWithGap(benchmark::State& state) {
    const MortData data = SingleYears(true, 50);
    for (auto _ : state) {
        HeligmanPollardMortBuildMethod method;
        std::string err;
        if (!method.BuildFromDP(data, 1.0 / Rate(101), err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}
// One build takes minutes: every bootstrap sweep refits the law once per
// row, and the fit's own tolerance keeps the nodes from settling to the
// bootstrap's, so the build ends after its last sweep with a failure.
BENCHMARK(BM_HeligmanPollardFromProbabilitiesWithGap)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
