// Cost of a "HELIGMAN_POLLARD" build: the staged fit of the nine-parameter
// law to the one-year probabilities at ages 0-100 of single-year death
// rates; a build from single-year death probabilities with a gap, where the
// probability bootstrap rebuilds the curve until its nodes settle (fitting
// only the first time); and the law's fit alone to the probabilities that
// the side-by-side peer fits (../shared/peers/data/hp_q.txt).
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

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
BENCHMARK(BM_HeligmanPollardFromProbabilitiesWithGap)->Unit(benchmark::kMillisecond);

// The fit of the law to q(x) = 1 - exp(-m(x)) at ages 0-100, reporting its
// objective evaluations (finite-difference columns included) and objective.
void BM_HeligmanPollardFitPeerData(benchmark::State& state) {
    std::vector<double> ages, q;
    for (int x = 0; x <= 100; ++x) {
        ages.push_back(x);
        q.push_back(-std::expm1(-Rate(x)));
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
