// Cost of the "HELIGMAN_POLLARD8" and "NIDI" builds on a realistic schedule
// (mortality/testing.h): each law's fit on ages 0-100 (single-year survival
// fractions with the open node from 101, and single-year death rates with
// the open row), and a build from single-year death probabilities without
// age 50, where the probability bootstrap
// rebuilds the curve until its nodes settle (fitting only the first time;
// the counter "curves" shows the law's curves built).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "mortality/heligman_pollard8.h"
#include "mortality/nidi.h"
#include "mortality/testing.h"

namespace {

using mortality_testing::kInf;
using mortality_testing::RealisticRate;
using mortality_testing::RealisticSingleYears;

enum class Data { kSurvival, kRates, kProbabilitiesWithGap };

// Survival fractions at 1 .. 101 of the rates as constant forces, and the
// open node with the years of the open rate.
void Nodes(std::vector<double>& xend, std::vector<double>& sf, double& openYears) {
    double l = 1.0;
    for (int x = 0; x <= 100; ++x) {
        l *= std::exp(-RealisticRate(x));
        xend.push_back(x + 1.0);
        sf.push_back(l);
    }
    openYears = l / RealisticRate(101);
    xend.push_back(kInf);
    sf.push_back(0.0);
}

template <class Method>
void Build(benchmark::State& state, Data kind) {
    const MortData rates = RealisticSingleYears(false), probabilities = RealisticSingleYears(true, 50);
    std::vector<double> xend, sf;
    double openYears = 0.0;
    Nodes(xend, sf, openYears);
    int curves = 0;
    for (auto _ : state) {
        Method method;
        std::string err;
        const bool built = kind == Data::kSurvival ? method.BuildFromSF(xend, sf, openYears, err)
                           : kind == Data::kRates  ? method.BuildFromDR(rates, err)
                                                   : method.BuildFromDP(probabilities, 1.0 / RealisticRate(101), err);
        if (!built) state.SkipWithError(err.c_str());
        curves = method.LawCurvesBuilt();
        benchmark::DoNotOptimize(method);
    }
    state.counters["curves"] = curves;
}

void BM_HeligmanPollard8(benchmark::State& state, Data kind) { Build<UNABRMortBuildMethod>(state, kind); }
void BM_Nidi(benchmark::State& state, Data kind) { Build<NidiMortBuildMethod>(state, kind); }

BENCHMARK_CAPTURE(BM_HeligmanPollard8, FitSingleYearSurvival, Data::kSurvival)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeligmanPollard8, FitSingleYearRates, Data::kRates)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeligmanPollard8, FromProbabilitiesWithGap, Data::kProbabilitiesWithGap)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Nidi, FitSingleYearSurvival, Data::kSurvival)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Nidi, FitSingleYearRates, Data::kRates)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Nidi, FromProbabilitiesWithGap, Data::kProbabilitiesWithGap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
