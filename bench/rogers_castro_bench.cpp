// Cost of the "ROGERS_CASTRO" fit: the thirteen-parameter schedule fitted by
// least absolute squared errors to the 90 single-year probabilities of the
// example workbook (examples/rogers_castro.tsv, ages 0-89), the data of the
// side-by-side peer (../shared/peers/data/rc.txt); and the likelihood-ratio
// selection of components on the same data with BINOMIAL errors.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "migration/rogers_castro_model.h"

namespace {

// The position of a value is its age, since the table has no age column: taking one out would make
// the rest a year younger. The values fall to a low at 15, peak at 23 (0.03598), form a second
// hump at 56 (0.01718) and rise again after 70.
const std::vector<double> kProbabilities = {
    0.0230001, 0.0210968611104, 0.0193747421865, 0.0178165077466, 0.0164065625282, 0.0151307954061,
    0.0139764381652, 0.0129319377125, 0.011986840452, 0.0111316876628, 0.0103579208351, 0.0096577960161,
    0.0090243063113, 0.00845112176907, 0.00793448742042, 0.0075307700358, 0.00772337177434, 0.00976321106501,
    0.0145452241456, 0.0212109728897, 0.0277805744527, 0.0326723454625, 0.0353322299411, 0.0359808252313,
    0.0351555661717, 0.0334043914731, 0.0311600638144, 0.0287210903998, 0.0262750291015, 0.0239302383897,
    0.0217430728008, 0.0197376490064, 0.0179190509032, 0.0162817110988, 0.014814543736, 0.0135039959399,
    0.0123358074235, 0.0112959861487, 0.0103713169694, 0.00954959711082, 0.00881971537415, 0.00817164473218,
    0.00759638936972, 0.00708591004902, 0.00663304144724, 0.00623140908387, 0.00587535296882, 0.0055599909097,
    0.00528362495943, 0.00506783553891, 0.00503309769677, 0.00550622272939, 0.00694433484058, 0.00952373974378,
    0.0127509943735, 0.0156130630467, 0.0171845827675, 0.017122175574, 0.0156996579484, 0.0135115667543,
    0.0111462974647, 0.00900572917576, 0.00727808292601, 0.00599342268085, 0.00509598239368, 0.00449994946258,
    0.00412156683456, 0.00389267805968, 0.00376333838579, 0.00369944603531, 0.00367892124909, 0.00368809919274,
    0.00371890602196, 0.00376686079332, 0.00382975115301, 0.00390679621431, 0.00399813748905, 0.00410454076378,
    0.004227229583, 0.00436779941408, 0.00452818105421, 0.00471063446652, 0.00491776211226, 0.0051525356412,
    0.00541833267482, 0.00571898212829, 0.00605881754331, 0.0064427385355, 0.00687628086935, 0.00736569596295};

// Takes its length from the table, so the two vectors handed to SetData still agree in size when
// values are added.
std::vector<double> Ages() {
    std::vector<double> ages;
    for (std::size_t a = 0; a < kProbabilities.size(); ++a) ages.push_back(static_cast<double>(a));
    return ages;
}

void BM_RogersCastroFitExample(benchmark::State& state) {
    const std::vector<double> ages = Ages();
    // Lives outside the loop so that the last pass's count is still there for the counter; each
    // pass overwrites it rather than adding to it.
    int evaluations = 0;
    for (auto _ : state) {
        // A new model in each pass, so that no pass starts from an earlier one's data or result;
        // constructing it and SetData are timed along with Fit.
        RogersCastroModel model;
        std::string err;
        RogersCastroParams p{};
        double minimum = 0.0;
        // The || stops at the first failure: Fit runs only once SetData has accepted the rows.
        if (!model.SetData(ages, kProbabilities, err) || !model.Fit(p, minimum, err)) {
            state.SkipWithError(err.c_str());
        }
        evaluations = model.Evaluations();
        // Makes the result count as used; otherwise the optimizer might drop work whose outcome is
        // not read.
        benchmark::DoNotOptimize(p);
    }
    state.counters["evaluations"] = evaluations;
}
BENCHMARK(BM_RogersCastroFitExample)->Unit(benchmark::kMillisecond);

// 10,000 persons a year of age weigh every row.
void BM_RogersCastroLikelihoodRatioSelection(benchmark::State& state) {
    const std::vector<double> ages = Ages();
    const std::vector<double> n(ages.size(), 1.0), w(ages.size(), 1e4);
    for (auto _ : state) {
        RogersCastroModel model;
        std::string err;
        RogersCastroParams p{};
        double minimum = 0.0;
        // Evaluated left to right: the error type is set before the data arrive and the fit comes
        // last, each step running only if the one before succeeded.
        if (!model.SetErrType("BINOMIAL", err) || !model.SetData(ages, n, kProbabilities, w, err) ||
            !model.FitWithTests(p, minimum, err)) {
            state.SkipWithError(err.c_str());
        }
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_RogersCastroLikelihoodRatioSelection)->Unit(benchmark::kMillisecond);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be in the global one.
BENCHMARK_MAIN();
