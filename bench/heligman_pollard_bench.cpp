// Cost of a "HELIGMAN_POLLARD" build: the staged fit of the nine-parameter
// law to the one-year probabilities at ages 0-100 of single-year death
// rates; a build from single-year death probabilities with a gap, where the
// probability bootstrap rebuilds the curve until its nodes settle (fitting
// only the first time); and the law's fit alone to the probabilities that
// the side-by-side peer fits (../shared/peers/data/hp_q.txt).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "mortality/heligman_pollard.h"
#include "mortality/testing.h"

namespace {

using mortality_testing::RealisticRate;
using mortality_testing::RealisticSingleYears;

void BM_HeligmanPollardFitSingleYearRates(benchmark::State& state) {
    const MortData data = RealisticSingleYears(false);
    for (auto _ : state) {
        HeligmanPollardMortBuildMethod method;
        std::string err;
        if (!method.BuildFromDR(data, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}
BENCHMARK(BM_HeligmanPollardFitSingleYearRates)->Unit(benchmark::kMillisecond);

void BM_HeligmanPollardFromProbabilitiesWithGap(benchmark::State& state) {
    const MortData data = RealisticSingleYears(true, 50);
    for (auto _ : state) {
        HeligmanPollardMortBuildMethod method;
        std::string err;
        if (!method.BuildFromDP(data, 1.0 / RealisticRate(101), err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}
BENCHMARK(BM_HeligmanPollardFromProbabilitiesWithGap)->Unit(benchmark::kMillisecond);

// The fit of the law to q(x) = 1 - exp(-m(x)) at ages 0-100, reporting its
// objective evaluations (finite-difference columns included) and objective.
void BM_HeligmanPollardFitPeerData(benchmark::State& state) {
    std::vector<double> ages, q;
    for (int x = 0; x <= 100; ++x) {
        ages.push_back(x);
        q.push_back(-std::expm1(-RealisticRate(x)));
    }
    int evaluations = 0;
    double objective = 0.0;
    for (auto _ : state) {
        HeligmanPollard model;
        HeligmanPollardParams p;
        std::string err;
        if (!model.SetData(ages, q, err) || !model.Fit(p, err)) state.SkipWithError(err.c_str());
        evaluations = model.Evaluations();
        objective = model.Objective(p);
        benchmark::DoNotOptimize(p);
    }
    state.counters["evaluations"] = evaluations;
    state.counters["objective"] = objective;
}
BENCHMARK(BM_HeligmanPollardFitPeerData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
