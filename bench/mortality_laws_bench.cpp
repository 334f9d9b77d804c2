// Cost of the "HELIGMAN_POLLARD8" and "NIDI" builds: each law's fit on ages
// 0-100 (single-year survival fractions with the open node from 101, and
// single-year death rates with the open row), and a build from single-year
// death probabilities without age 50, where the probability bootstrap
// rebuilds the curve until its nodes settle (fitting only the first time;
// the counter "curves" shows the law's curves built).
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mortality/heligman_pollard8.h"
#include "mortality/nidi.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A realistic schedule: infant and childhood decline, an accident hump near
// 21 and a Gompertz rise of 9.5% a year (e0 about 77).
double Rate(int x) {
    const double infant = x == 0 ? 0.005 : 0.00045 * std::exp(-0.55 * (x - 1));
    const double hump = 0.00035 * std::exp(-std::pow((x - 21) / 5.0, 2));
    return infant + 0.00008 + hump + 0.000035 * std::exp(0.095 * x);
}

enum class Data { kSurvival, kRates, kProbabilitiesWithGap };

// Single years 0-100 and the open interval from 101: death rates, or
// probabilities (the open row q = 1) without the row at 50.
MortData Rows(bool probabilities) {
    MortData data;
    for (int x = 0; x <= 101; ++x) {
        if (probabilities && x == 50) continue;
        const bool open = x == 101;
        data.x.push_back(x);
        data.xend.push_back(open ? kInf : x + 1.0);
        data.use.push_back(1.0);
        data.value.push_back(!probabilities ? Rate(x) : open ? 1.0 : -std::expm1(-Rate(x)));
        ++data.n;
    }
    return data;
}

// Survival fractions at 1 .. 101 of the rates as constant forces, and the
// open node with the years of the open rate.
void Nodes(std::vector<double>& xend, std::vector<double>& sf, double& openYears) {
    double l = 1.0;
    for (int x = 0; x <= 100; ++x) {
        l *= std::exp(-Rate(x));
        xend.push_back(x + 1.0);
        sf.push_back(l);
    }
    openYears = l / Rate(101);
    xend.push_back(kInf);
    sf.push_back(0.0);
}

template <class Method>
void Build(benchmark::State& state, Data kind) {
    const MortData rates = Rows(false), probabilities = Rows(true);
    std::vector<double> xend, sf;
    double openYears = 0.0;
    Nodes(xend, sf, openYears);
    int curves = 0;
    for (auto _ : state) {
        Method method;
        std::string err;
        const bool built = kind == Data::kSurvival ? method.BuildFromSF(xend, sf, openYears, err)
                           : kind == Data::kRates  ? method.BuildFromDR(rates, err)
                                                   : method.BuildFromDP(probabilities, 1.0 / Rate(101), err);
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
