// Cost of the builds of the fitted mortality models on abridged data: one
// build from death rates, one from survival fractions, and one from death
// probabilities with a gap, where the probability bootstrap rebuilds the
// curve until its nodes settle (a method that fits once per build refits
// none of those rebuilds).
//
// The calibrated splines fit their five penalised steps on the calibration
// data of the tests: 14 cubic B-splines on 0, 10, .., 110 with the grid
// 1 .. 110, stored in the pool under the default name. The relational
// methods read a standard of single-year rates of the same schedule at
// 0 .. 110, stored as a constant-force curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "mortality/abs_spread.h"
#include "mortality/adjusted_heligman_pollard8.h"
#include "mortality/brass.h"
#include "mortality/calibrated_spline.h"
#include "mortality/calibration_data_testing.h"
#include "mortality/carriere.h"
#include "mortality/constant_force.h"
#include "mortality/testing.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A realistic schedule: infant and childhood decline, an accident hump near
// 21 and a Gompertz rise of 9.5% a year (e0 about 77).
double Rate(double x) {
    const double infant = x < 1 ? 0.005 : 0.00045 * std::exp(-0.55 * (x - 1));
    const double hump = 0.00035 * std::exp(-std::pow((x - 21) / 5.0, 2));
    return infant + 0.00008 + hump + 0.000035 * std::exp(0.095 * x);
}

// Rows 0-1, 1-5, 5-10, ..., 80-85 and 85+; rates at each row's middle.
MortData AbridgedRates() {
    MortData d;
    double x = 0;
    for (double end : {1.0, 5.0}) {
        d.x.push_back(x);
        d.xend.push_back(end);
        x = end;
    }
    for (; x < 85; x += 5) {
        d.x.push_back(x);
        d.xend.push_back(x + 5);
    }
    d.x.push_back(85);
    d.xend.push_back(kInf);
    d.n = static_cast<std::uint32_t>(d.x.size());
    d.use.assign(d.n, 1.0);
    for (std::uint32_t i = 0; i < d.n; ++i) {
        d.value.push_back(Rate(std::isinf(d.xend[i]) ? 90.0 : (d.x[i] + d.xend[i]) / 2));
    }
    return d;
}

// The survival fractions and probabilities of the constant-force curve of
// those rates.
struct Data {
    MortData rates;
    std::vector<double> xend, sf;
    double openYears = 0;
    MortData probabilitiesWithGap;
};

Data MakeData() {
    Data data;
    data.rates = AbridgedRates();
    ConstantForceMortBuildMethod curve;
    std::string err;
    curve.BuildFromDR(data.rates, err);
    double years85 = 0, e0 = 0, s = 0;
    MortData& q = data.probabilitiesWithGap;
    for (std::uint32_t i = 0; i < data.rates.n; ++i) {
        const double x = data.rates.x[i], xe = data.rates.xend[i];
        double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
        curve.SF(x, s0, y0, err);
        curve.SF(xe, s1, y1, err);
        if (std::isfinite(xe)) {
            data.xend.push_back(xe);
            data.sf.push_back(s1);
        } else {
            years85 = y0;
            curve.SF(kInf, s, e0, err);
        }
        if (x == 40) continue;  // the gap
        q.x.push_back(x);
        q.xend.push_back(xe);
        q.use.push_back(1.0);
        q.value.push_back(1 - s1 / s0);
        ++q.n;
    }
    data.openYears = e0 - years85;
    return data;
}

constexpr const char* kStandard = "BenchStandard";

void StoreStandard() {
    std::vector<double> ages, rates;
    for (int a = 0; a <= 110; ++a) {
        ages.push_back(a);
        rates.push_back(Rate(a + 0.5));
    }
    mortality_testing::Store(mortality_testing::DeathRatesObject(kStandard, ages, rates));
}

const Data& TheData() {
    static const Data data = [] {
        cs_testing::StoreCSData(kMaleCSData, {.breakpointCount = 12, .omega = 110});
        StoreStandard();
        return MakeData();
    }();
    return data;
}

// The extra info a method needs here: the relational methods name the standard.
template <class Method>
std::vector<PropertyValue> ExtraInfo() {
    return {};
}
template <>
std::vector<PropertyValue> ExtraInfo<BrassMortBuildMethod>() {
    return {PropertyValue(std::string(kStandard))};
}
template <>
std::vector<PropertyValue> ExtraInfo<AbsSpreadMortBuildMethod>() {
    return {PropertyValue(std::string(kStandard))};
}

template <class Method>
void BM_FromRates(benchmark::State& state) {
    const Data& data = TheData();
    for (auto _ : state) {
        Method method;
        method.m_ExtraInfo = ExtraInfo<Method>();
        std::string err;
        if (!method.BuildFromDR(data.rates, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}

template <class Method>
void BM_FromFractions(benchmark::State& state) {
    const Data& data = TheData();
    for (auto _ : state) {
        Method method;
        method.m_ExtraInfo = ExtraInfo<Method>();
        std::string err;
        if (!method.BuildFromSF(data.xend, data.sf, data.openYears, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}

template <class Method>
void BM_FromProbabilitiesWithGap(benchmark::State& state) {
    const Data& data = TheData();
    const double openLifeExp = data.openYears / data.sf.back();
    for (auto _ : state) {
        Method method;
        method.m_ExtraInfo = ExtraInfo<Method>();
        std::string err;
        if (!method.BuildFromDP(data.probabilitiesWithGap, openLifeExp, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}

BENCHMARK(BM_FromRates<CalibratedSplineMortBuildMethod>)->Name("CalibratedSpline/FromRates")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromRates<ModCalibratedSplineMortBuildMethod>)
    ->Name("ModCalibratedSpline/FromRates")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromFractions<CalibratedSplineMortBuildMethod>)
    ->Name("CalibratedSpline/FromFractions")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromFractions<ModCalibratedSplineMortBuildMethod>)
    ->Name("ModCalibratedSpline/FromFractions")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromProbabilitiesWithGap<CalibratedSplineMortBuildMethod>)
    ->Name("CalibratedSpline/FromProbabilitiesWithGap")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromProbabilitiesWithGap<ModCalibratedSplineMortBuildMethod>)
    ->Name("ModCalibratedSpline/FromProbabilitiesWithGap")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromRates<CarriereMortBuildMethod>)->Name("Carriere/FromRates")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromFractions<CarriereMortBuildMethod>)->Name("Carriere/FromFractions")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromProbabilitiesWithGap<CarriereMortBuildMethod>)
    ->Name("Carriere/FromProbabilitiesWithGap")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromRates<BrassMortBuildMethod>)->Name("Brass/FromRates")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromFractions<BrassMortBuildMethod>)->Name("Brass/FromFractions")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromProbabilitiesWithGap<BrassMortBuildMethod>)
    ->Name("Brass/FromProbabilitiesWithGap")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromRates<AbsSpreadMortBuildMethod>)->Name("AbsSpread/FromRates")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromFractions<AbsSpreadMortBuildMethod>)->Name("AbsSpread/FromFractions")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromProbabilitiesWithGap<AbsSpreadMortBuildMethod>)
    ->Name("AbsSpread/FromProbabilitiesWithGap")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromRates<AdjustedUNABRMortBuildMethod>)
    ->Name("AdjustedHeligmanPollard8/FromRates")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromFractions<AdjustedUNABRMortBuildMethod>)
    ->Name("AdjustedHeligmanPollard8/FromFractions")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromProbabilitiesWithGap<AdjustedUNABRMortBuildMethod>)
    ->Name("AdjustedHeligmanPollard8/FromProbabilitiesWithGap")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
