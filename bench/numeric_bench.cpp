// Timings of the numerical routines that the build methods call most: the
// P-spline smoother with its automatic penalty and the natural cubic spline.
// They pair with ../shared/peers/pspline_peer.R, whose data/ps.txt is
// NoisySine(100) below, value for value: the same P-spline with lambda by
// BIC (splineDesign and optimize), and splinefun(method = "natural") through
// the same 100 uneven nodes at the same 10,000 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "numeric/interpolation.h"
#include "numeric/pspline.h"

namespace {

// 100 points of sin x on [0, 10] with a fixed irregular perturbation, so
// that the criterion has an interior minimum and every run is the same.
struct Data {
    std::vector<double> x, y;
};

Data NoisySine(int n) {
    Data d;
    for (int i = 0; i < n; ++i) {
        const double x = 10.0 * i / (n - 1);
        d.x.push_back(x);
        d.y.push_back(std::sin(x) + 0.15 * std::sin(12.9898 * i) * std::cos(4.1414 * i * i));
    }
    return d;
}

// Cubic basis on 20 intervals, second differences, BIC, tolerance 0.001
// (the settings of the P-spline build methods).
void BM_PSplineFitAuto100(benchmark::State& state) {
    const Data d = NoisySine(100);
    PSpline spline;
    std::string message;
    if (!spline.SetUniformKnots(0.0, 10.0, 20, message) || !spline.SetMinTol(0.001, message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    for (auto _ : state) {
        if (!spline.FitAuto(d.x, d.y, message)) {
            state.SkipWithError(message.c_str());
            break;
        }
        benchmark::DoNotOptimize(spline.GetCoefficients().data());
    }
}
BENCHMARK(BM_PSplineFitAuto100);

// The same smoother at a fixed penalty: one Prepare and one fit, the unit
// that the automatic search repeats.
void BM_PSplineFitFixed100(benchmark::State& state) {
    const Data d = NoisySine(100);
    PSpline spline;
    std::string message;
    if (!spline.SetUniformKnots(0.0, 10.0, 20, message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    for (auto _ : state) {
        if (!spline.FitFixed(d.x, d.y, 1.0, message)) {
            state.SkipWithError(message.c_str());
            break;
        }
        benchmark::DoNotOptimize(spline.GetCoefficients().data());
    }
}
BENCHMARK(BM_PSplineFitFixed100);

// 100 uneven nodes of sin(0.2 t) and 10,000 points spread over the grid.
struct SplineData {
    std::vector<double> x, y, targets;
};

SplineData UnevenNodes() {
    SplineData d;
    for (int i = 0; i < 100; ++i) {
        const double t = i + 0.3 * std::sin(1.7 * i);
        d.x.push_back(t);
        d.y.push_back(std::sin(0.2 * t));
    }
    for (int i = 0; i < 10000; ++i) {
        d.targets.push_back(d.x.front() + (d.x.back() - d.x.front()) * i / 9999.0);
    }
    return d;
}

// The natural cubic spline through the nodes (second derivatives solved
// once) and its value at the 10,000 points, as the vector routine gives them.
void BM_CubicSpline100Nodes10000Evaluations(benchmark::State& state) {
    const SplineData d = UnevenNodes();
    std::vector<double> results;
    std::string message;
    for (auto _ : state) {
        if (!CubicSplineInterp(d.x, d.y, d.targets, results, message)) {
            state.SkipWithError(message.c_str());
            break;
        }
        benchmark::DoNotOptimize(results.data());
    }
}
BENCHMARK(BM_CubicSpline100Nodes10000Evaluations);

// The same points one at a time, each search started from the last interval.
void BM_CubicSpline100NodesPointByPoint(benchmark::State& state) {
    const SplineData d = UnevenNodes();
    std::string message;
    for (auto _ : state) {
        std::vector<double> y2(d.x.size());
        SplineDerivs(d.x, d.y, y2, true, 0.0, 0.0);
        double sum = 0.0;
        int interval = -1;
        for (const double t : d.targets) {
            double value = 0.0;
            if (!splint(d.x, d.y, y2, t, value, interval, message)) {
                state.SkipWithError(message.c_str());
                return;
            }
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CubicSpline100NodesPointByPoint);

}  // namespace

BENCHMARK_MAIN();
