// Cost of the "MOD_ROGERS_CASTRO_WILSON" fit and of the two kernel-regression
// migration methods on the 91 single-year probabilities 0-90 of the example
// workbook (examples/mrcw_kernel.tsv: childhood, labour and student peaks and a
// retirement bell):
// the seventeen-parameter fit by BINOMIAL errors over 1000 persons a year,
// plain and with the likelihood-ratio selection of components, and the
// builds of KERNEL_REGRESSION and OLD_KERNEL_REGRESSION with the
// cross-validated bandwidth.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "migration/kernel_regression.h"
#include "migration/mod_rogers_castro_wilson_model.h"

namespace {

// The index of an entry is its age, so entry 17 (0.0310527) is the probability at age 17. Both the
// fit and the kernel builds take their ages from the position and the length, so an entry inserted
// in the middle shifts every later age by a year.
const std::vector<double> kProbabilities = {
    0.023, 0.0210967, 0.0193746, 0.0178164, 0.0164064, 0.0151306, 0.0139762, 0.0129317, 0.0119866, 0.0111314,
    0.0103576, 0.00965742, 0.00902388, 0.00845064, 0.00793195, 0.00766145, 0.0186501, 0.0310527, 0.0194149,
    0.0140742, 0.0163015, 0.0202322, 0.0233737, 0.025083, 0.0254639, 0.024868, 0.0236593, 0.0221257, 0.0204658,
    0.0188044, 0.0172134, 0.0157301, 0.0143703, 0.0131371, 0.0120267, 0.0110314, 0.0101421, 0.00934901, 0.00864277,
    0.0080144, 0.00745564, 0.00695897, 0.00651763, 0.00612557, 0.00577746, 0.00546872, 0.00519569, 0.00495586,
    0.0047484, 0.00457491, 0.00444031, 0.00435366, 0.00432839, 0.00438117, 0.00452891, 0.00478354, 0.0051453,
    0.00559632, 0.00609711, 0.00658847, 0.00700009, 0.00726447, 0.00733255, 0.00718609, 0.00684226, 0.00634897,
    0.00577259, 0.00518226, 0.00463591, 0.0041717, 0.00380608, 0.00353725, 0.00335158, 0.00323029, 0.00315466,
    0.003109, 0.0030817, 0.00306504, 0.00305426, 0.00304668, 0.00304087, 0.00303611, 0.00303204, 0.00302848,
    0.00302534, 0.00302255, 0.00302007, 0.00301787, 0.00301591, 0.00301416, 0.00301261};

std::vector<double> Ages() {
    std::vector<double> ages;
    for (std::size_t a = 0; a < kProbabilities.size(); ++a) ages.push_back(static_cast<double>(a));
    return ages;
}

// Times the whole path from an empty model to fitted parameters: construction, error type, data
// and fit all fall inside the loop, while the input vectors are made once before it.
void Fit(benchmark::State& state, bool withTests) {
    const std::vector<double> x = Ages(), n(x.size(), 1.0), w(x.size(), 1000.0);
    int evaluations = 0;
    for (auto _ : state) {
        // A new model each pass, so no pass can start from the state an earlier fit left behind.
        ModRogersCastroWilsonModel model;
        std::string err;
        ModRogersCastroWilsonParams p{};
        double minimum = 0.0;
        // The || chain fixes the order: error type, then data, then the one fit that withTests
        // picks. The first step to fail stops the chain, and its message is the one reported.
        if (!model.SetErrType("BINOMIAL", err) || !model.SetData(x, n, kProbabilities, w, err) ||
            !(withTests ? model.FitWithTests(p, minimum, err) : model.Fit(p, minimum, err))) {
            state.SkipWithError(err.c_str());
            break;
        }
        // Overwritten, not summed: the counter shows the evaluations of the last completed fit,
        // and stays 0 if the first pass fails.
        evaluations = model.Evaluations();
        benchmark::DoNotOptimize(p);
    }
    state.counters["evaluations"] = evaluations;
}

void BM_ModRogersCastroWilsonFit(benchmark::State& state) { Fit(state, false); }
BENCHMARK(BM_ModRogersCastroWilsonFit)->Unit(benchmark::kMillisecond);

void BM_ModRogersCastroWilsonLikelihoodRatioFit(benchmark::State& state) { Fit(state, true); }
BENCHMARK(BM_ModRogersCastroWilsonLikelihoodRatioFit)->Unit(benchmark::kMillisecond);

// Both kernel methods run through this one body on equal rows, so their times can be compared
// directly.
template <class Method>
void BM_KernelRegressionCV(benchmark::State& state) {
    MigrationProbData data;
    for (std::size_t a = 0; a < kProbabilities.size(); ++a) {
        data.x.push_back(static_cast<double>(a));
        // Every row is closed and one year wide, the last being 90 to 91; there is no open row.
        data.xend.push_back(a + 1.0);
        data.use.push_back(1.0);
        data.value.push_back(kProbabilities[a]);
    }
    data.n = static_cast<std::uint32_t>(data.x.size());
    for (auto _ : state) {
        Method method;
        method.m_ExtraInfo = {PropertyValue("BANDWIDTH=CV")};
        std::string err;
        if (!method.BuildFromMP(data, 0.0, err)) {
            state.SkipWithError(err.c_str());
            break;
        }
        benchmark::DoNotOptimize(method);
    }
}
// The explicit names tell the two instantiations apart in the results: LPoly2 is reported as the
// current method, LPoly as the old one.
BENCHMARK(BM_KernelRegressionCV<LPoly2MigrationBuildMethod>)
    ->Name("BM_KernelRegressionCV")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelRegressionCV<LPolyMigrationBuildMethod>)
    ->Name("BM_OldKernelRegressionCV")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
