// Cost of the destination transitions on the example workbook's curve and
// table (examples/transitions.tsv): a "HYBRID_INTENSITY" curve of five-year
// rows 0-110 split among three destinations A, B and C by nineteen
// MigrationRatios rows from age 10:
// - PSPLINE with automatic penalties by AICC (two choices, each a bounded
//   search of full scoring fits), and with a given penalty;
// - the ratio methods CONSTANT_RATIO and HYBRID_RATIO, for comparison;
// - the three destinations' l_k at 100 ages of a built PSPLINE method.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "migration/migration_pool.h"
#include "multi/pspline_multi_trans.h"
#include "multi/ratio_multi_trans.h"
#include "store/object.h"

namespace {

PropertyVector Numbers(const std::vector<double>& values) {
    PropertyVector v;
    FromDoubleVector(v, values);
    return v;
}

// Stores the curve in the object pool and looks it up again, once for the whole process: the
// static is initialized on the first call, and later calls return the same object. Callers fetch
// it before their timing loop, so this work is not measured.
const Migration& Curve() {
    static const Migration* curve = [] {
        Object obj;
        obj.m_Name = "BenchTransitions";
        obj.m_Type = "MIGRATION";
        obj.SetProperty("Population", {PropertyValue("NLD/NL")});
        obj.SetProperty("Date", {PropertyValue(20230101)});
        obj.SetProperty("BuildMethod", {PropertyValue("HYBRID_INTENSITY")});
        std::vector<double> x, xend, p;
        for (int a = 0; a < 110; a += 5) {
            // The one-year probability at the row's middle age: a floor of 0.02 plus a hump
            // centred on 25. The rows 20-25 and 25-30, with middles 22.5 and 27.5, are the
            // highest, at about 0.067.
            const double q = 0.02 + 0.05 * std::exp(-std::pow((a + 2.5 - 25.0) / 10.0, 2));
            x.push_back(a);
            xend.push_back(a + 5);
            // Compounds q over the five years of the row: q = 0.02 gives 1 - 0.98^5, about 0.096,
            // not 0.1.
            p.push_back(1.0 - std::pow(1.0 - q, 5));
        }
        PropertyTable& table = obj.m_Subtables.At("MigrationProbabilities");
        table.At("StartAge") = Numbers(x);
        table.At("EndAge") = Numbers(xend);
        table.At("Probability") = Numbers(p);
        // Has to come before GetMigration, which looks the object up by its name.
        ObjectPool::Instance().Add(obj.m_Name, obj.m_Type, obj);
        std::string err;
        return GetMigration(obj.m_Name, err);
    }();
    return *curve;
}

MigrationRatiosData Table() {
    MigrationRatiosData data;
    data.m_Codes = {"A", "B", "C"};
    data.m_NumCodes = 3;
    data.m_NumRows = 19;
    for (int i = 0; i < 19; ++i) {
        // Raw weights, positive in all rows, which the divisions below turn into shares that sum
        // to 1. Row 0 has a = 0.2, b = 0.7 and c = 0.1, whose sum is already 1.
        const double a = 0.2 + 0.1 * std::sin(i / 3.0), b = 0.5 + 0.2 * std::cos(i / 4.0), c = 0.1 + 0.02 * i;
        data.m_StartAges.push_back(10.0 + 5.0 * i);
        // The last row, i = 18, runs from 100 to 101; the others cover five years.
        data.m_EndAges.push_back(i < 18 ? 15.0 + 5.0 * i : 101.0);
        data.m_Ratios.push_back({a / (a + b + c), b / (a + b + c), c / (a + b + c)});
    }
    return data;
}

// Times constructing a method, copying its settings and building it; the curve and the table are
// ready before the loop. A new method in each pass keeps results of the previous build out of the
// next.
template <class Method>
void Build(benchmark::State& state, std::vector<PropertyValue> extraInfo) {
    const Migration& curve = Curve();
    const MigrationRatiosData data = Table();
    for (auto _ : state) {
        Method method;
        method.m_ExtraInfo = extraInfo;
        std::string err;
        if (!method.Build(data, curve, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}

void BM_PSplineAutomaticPenalties(benchmark::State& state) {
    Build<PSplineMultiTransBuildMethod>(state, {PropertyValue(1000)});
}
BENCHMARK(BM_PSplineAutomaticPenalties)->Unit(benchmark::kMillisecond);

void BM_PSplineGivenPenalty(benchmark::State& state) {
    Build<PSplineMultiTransBuildMethod>(state, {PropertyValue(1000), PropertyValue("PENALTY=10")});
}
BENCHMARK(BM_PSplineGivenPenalty)->Unit(benchmark::kMillisecond);

void BM_ConstantRatio(benchmark::State& state) { Build<ConstantRatioMultiTransBuildMethod>(state, {}); }
BENCHMARK(BM_ConstantRatio)->Unit(benchmark::kMicrosecond);

void BM_HybridRatio(benchmark::State& state) { Build<HybridRatioMultiTransBuildMethod>(state, {}); }
BENCHMARK(BM_HybridRatio)->Unit(benchmark::kMicrosecond);

// Builds once before the loop, so a reported time covers 100 GetSurvFracs calls and not the Build.
// The ages run from 0.5 to 99.5, the first ten of them below the table's first age, 10.
void BM_PSplineQueries(benchmark::State& state) {
    PSplineMultiTransBuildMethod method;
    method.m_ExtraInfo = {PropertyValue(1000)};
    std::string err;
    if (!method.Build(Table(), Curve(), err)) state.SkipWithError(err.c_str());
    std::vector<double> out;
    for (auto _ : state) {
        for (int a = 0; a < 100; ++a) {
            if (!method.GetSurvFracs(a + 0.5, &out, err)) state.SkipWithError(err.c_str());
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_PSplineQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
