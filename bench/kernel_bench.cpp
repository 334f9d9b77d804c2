// Timings of the kernel smoother: bandwidth selection plus the 101
// evaluations a build method makes, for the direct plug-in rule and for
// leave-one-out cross-validation.
//
// The Peer cases run on the data of the R peers (../shared/peers,
// bw_data_and_peer.R writes bw_200.txt, bw_1000.txt and bw_10000.txt: x
// ascending in (0, 1), a noisy sine): set OMBRY_PEER_DATA to the folder
// that holds them. Without it they run on a noisy sine of the same law made
// here, and say so in their label. They pair with the peer's rows:
//   DPI + 101 evaluations: KernSmooth dpill(x, y, trim = 0) + locpoly(x, y,
//   bandwidth = h, gridsize = 101) (a Gaussian kernel, local linear);
//   CV: the peer's exact windowed leave-one-out CV, Epanechnikov, degree 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "numeric/lpoly.h"

namespace {

struct Data {
    std::vector<double> x, y;
    std::string source;
};

// 1,000 points of a noisy sine on (0, 100), x ascending, with a fixed
// deterministic "noise" of standard deviation about 0.3.
Data NoisySine(int n, double scale) {
    Data d;
    for (int i = 0; i < n; ++i) {
        const double u = (i + 0.5 + 0.3 * std::sin(7.3 * i)) / n;
        d.x.push_back(scale * u);
        d.y.push_back(std::sin(2.0 * 3.141592653589793 * u) +
                      0.3 * std::sqrt(2.0) * std::sin(0.7 * i * i + 1.3 * i));
    }
    d.source = "synthetic";
    return d;
}

// bw_<n>.txt from OMBRY_PEER_DATA (two numbers a line), else NoisySine on (0, 1).
Data PeerData(int n) {
    const char* folder = std::getenv("OMBRY_PEER_DATA");
    if (folder != nullptr) {
        std::ifstream in(std::string(folder) + "/bw_" + std::to_string(n) + ".txt");
        Data d;
        double x = 0.0, y = 0.0;
        while (in >> x >> y) {
            d.x.push_back(x);
            d.y.push_back(y);
        }
        if (static_cast<int>(d.x.size()) == n) {
            d.source = "peer data";
            return d;
        }
    }
    return NoisySine(n, 1.0);
}

// One SetData (which runs the selector) and Evaluate at the points.
void SelectAndEvaluate(benchmark::State& state, const Data& d, const char* kernel,
                       const char* selector, const std::vector<double>& points) {
    std::string message;
    for (auto _ : state) {
        LPoly smoother;
        if (!smoother.SetDegree(1, message) || !smoother.SetKernel(kernel) ||
            !smoother.SetBandwidthText(selector, message) || !smoother.SetData(d.x, d.y, message)) {
            state.SkipWithError(message.c_str());
            break;
        }
        double sum = 0.0, value = 0.0;
        for (const double x0 : points) {
            if (!smoother.Evaluate(x0, value, message)) {
                state.SkipWithError(message.c_str());
                return;
            }
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}

std::vector<double> Ages() {
    std::vector<double> ages;
    for (int age = 0; age <= 100; ++age) ages.push_back(age);
    return ages;
}

void BM_LPolyDirectPlugIn1000(benchmark::State& state) {
    SelectAndEvaluate(state, NoisySine(1000, 100.0), "GAUSSIAN", "DPI", Ages());
}
BENCHMARK(BM_LPolyDirectPlugIn1000)->Unit(benchmark::kMillisecond);

void BM_LPolyCrossValidation1000(benchmark::State& state) {
    SelectAndEvaluate(state, NoisySine(1000, 100.0), "EPANECHNIKOV", "CV", Ages());
}
BENCHMARK(BM_LPolyCrossValidation1000)->Unit(benchmark::kMillisecond);

// DPI and a local linear fit at 101 equally spaced points from the
// smallest to the largest x, as locpoly's grid.
void BM_PeerDirectPlugInAnd101Fits(benchmark::State& state) {
    const Data d = PeerData(static_cast<int>(state.range(0)));
    std::vector<double> grid;
    for (int i = 0; i <= 100; ++i) grid.push_back(d.x.front() + (d.x.back() - d.x.front()) * i / 100.0);
    state.SetLabel(d.source);
    SelectAndEvaluate(state, d, "GAUSSIAN", "DPI", grid);
}
BENCHMARK(BM_PeerDirectPlugInAnd101Fits)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Cross-validation alone.
void BM_PeerCrossValidation(benchmark::State& state) {
    const Data d = PeerData(static_cast<int>(state.range(0)));
    state.SetLabel(d.source);
    std::string message;
    const auto kernel = CreateKernelFunction("EPANECHNIKOV", message);
    for (auto _ : state) {
        const auto selector = CreateBandwidthSelector("CV", message);
        if (!kernel || !selector || !selector->Select(d.x, d.y, 1, *kernel, message)) {
            state.SkipWithError(message.c_str());
            break;
        }
        double h = 0.0;
        selector->GetBandwidth(0.0, h, message);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_PeerCrossValidation)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
