// Timings of the kernel smoother: bandwidth selection on 1,000 points plus
// the 101 evaluations a build method makes (ages 0 to 100), for the direct
// plug-in rule and for leave-one-out cross-validation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "numeric/lpoly.h"

namespace {

// 1,000 points of a noisy sine on (0, 100), x ascending, with a fixed
// deterministic "noise" of standard deviation about 0.3.
struct Data {
    std::vector<double> x, y;
};

Data NoisySine(int n) {
    Data d;
    for (int i = 0; i < n; ++i) {
        const double u = (i + 0.5 + 0.3 * std::sin(7.3 * i)) / n;
        d.x.push_back(100.0 * u);
        d.y.push_back(std::sin(2.0 * 3.141592653589793 * u) +
                      0.3 * std::sqrt(2.0) * std::sin(0.7 * i * i + 1.3 * i));
    }
    return d;
}

// One SetData (which runs the selector) and Evaluate at 0, 1, ..., 100.
void SelectAndEvaluate(benchmark::State& state, const char* kernel, const char* selector) {
    const Data d = NoisySine(1000);
    std::string message;
    for (auto _ : state) {
        LPoly smoother;
        if (!smoother.SetDegree(1, message) || !smoother.SetKernel(kernel) ||
            !smoother.SetBandwidthText(selector, message) || !smoother.SetData(d.x, d.y, message)) {
            state.SkipWithError(message.c_str());
            break;
        }
        double sum = 0.0, value = 0.0;
        for (int age = 0; age <= 100; ++age) {
            if (!smoother.Evaluate(age, value, message)) {
                state.SkipWithError(message.c_str());
                return;
            }
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_LPolyDirectPlugIn1000(benchmark::State& state) {
    SelectAndEvaluate(state, "GAUSSIAN", "DPI");
}
BENCHMARK(BM_LPolyDirectPlugIn1000)->Unit(benchmark::kMillisecond);

void BM_LPolyCrossValidation1000(benchmark::State& state) {
    SelectAndEvaluate(state, "EPANECHNIKOV", "CV");
}
BENCHMARK(BM_LPolyCrossValidation1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
