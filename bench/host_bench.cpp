// The cell path through the ombry host: a book read from its text, computed
// with the real add-in and printed, in process. A book of 10,000 DeathRate
// cells, each on a built curve of 101 single-year rates with its age in a
// cell beside it, against a book of 10,000 =Ombry() cells, the host's floor
// for a cell that calls the add-in; between them, the DeathRate book's sheet
// with =Ombry() queries and DeathRate queries without references.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "host/addin.h"
#include "host/dispatcher.h"
#include "host/evaluator.h"
#include "host/workbook.h"

namespace {

constexpr int kCells = 10000;
constexpr int kAges = 101;

// The query of row `row` in column H: a DeathRate on the handle in A5 and
// the age in G, and for comparison the same without references, and the
// floor call in the same sheet.
enum class Query { DeathRate, DeathRateOfLiterals, Ombry };

std::string QueryText(Query query, int row, int age) {
    switch (query) {
        case Query::DeathRate: return "=DeathRate($A$5,G" + std::to_string(row) + ")";
        case Query::DeathRateOfLiterals: return "=DeathRate(\"Life:0\"," + std::to_string(age) + ")";
        case Query::Ombry: break;
    }
    return "=Ombry()";
}

// Rows 1-3 of A:B describe the object, A5 creates it from the table in
// D1:E102; column G holds the ages and column H the queries.
std::string DeathRateBook(Query query = Query::DeathRate) {
    std::string text;
    for (int row = 1; row <= kCells; ++row) {
        std::string a, b, d, e;
        if (row == 1) a = "Population", b = "Total";
        if (row == 2) a = "Date", b = "20230101";
        if (row == 3) a = "BuildMethod", b = "CONSTANT_FORCE";
        if (row == 5) a = "=CreateObj(\"Life\",\"MORTALITY\",A1:A3,B1:B3,\"DeathRates\",D1:E1,D2:E102)";
        if (row == 1) d = "Age", e = "Rate";
        if (row >= 2 && row <= kAges + 1) {
            const int age = row - 2;
            char rate[32];
            std::snprintf(rate, sizeof rate, "%.6g", 0.0002 + 0.00002 * std::exp(0.105 * age));
            d = std::to_string(age);
            e = rate;
        }
        const int age = (row - 1) % kAges;
        text += a + '\t' + b + "\t\t" + d + '\t' + e + "\t\t" + std::to_string(age) + '\t' +
                QueryText(query, row, age) + '\n';
    }
    return text;
}

std::string OmbryBook() {
    std::string text;
    for (int row = 1; row <= kCells; ++row) text += "=Ombry()\n";
    return text;
}

// The add-in loaded and opened once; each computation reads, computes and
// prints a book as the ombry program does.
class Host {
public:
    Host() {
        std::string message;
        m_AddIn = AddIn::Load(OMBRY_ADDIN, message);
        if (!m_AddIn) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return;
        }
        m_Host.emplace(m_AddIn->Path(), [this](const std::string& name) { return m_AddIn->Find(name); }, m_Messages,
                       m_Messages);
        m_Active.emplace(*m_Host);
        m_AddIn->AutoOpen();
    }
    ~Host() {
        if (m_AddIn) m_AddIn->AutoClose();
    }
    bool Loaded() const { return m_AddIn.has_value(); }

    std::string Compute(const std::string& text) {
        std::vector<std::string> messages;
        std::istringstream in(text);
        const std::optional<Workbook> book = ReadWorkbook(in, "book.tsv", messages);
        std::ostringstream out;
        if (!book) return out.str();
        Diagnostics diagnostics(m_Messages);
        AddInFunctions functions(*m_Host, *m_AddIn, diagnostics);
        WriteSheet(Evaluate(*book, functions, diagnostics), out);
        return out.str();
    }

private:
    std::optional<AddIn> m_AddIn;
    std::ostringstream m_Messages;
    std::optional<HostDispatcher> m_Host;
    std::optional<ActiveHost> m_Active;
};

Host& TheHost() {
    static Host host;
    return host;
}

void RunBook(benchmark::State& state, const std::string& text) {
    Host& host = TheHost();
    if (!host.Loaded()) {
        state.SkipWithError("the add-in did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(host.Compute(text));
    state.SetItemsProcessed(state.iterations() * kCells);
}

void BM_BookOf10000DeathRateCells(benchmark::State& state) { RunBook(state, DeathRateBook()); }
BENCHMARK(BM_BookOf10000DeathRateCells)->Unit(benchmark::kMillisecond);

void BM_BookOf10000OmbryCells(benchmark::State& state) { RunBook(state, OmbryBook()); }
BENCHMARK(BM_BookOf10000OmbryCells)->Unit(benchmark::kMillisecond);

// What the DeathRate book costs beyond the floor, layer by layer: the same
// sheet with =Ombry() for each query (the object, the tables and the ages
// read and written), and DeathRate with its handle and age written in the
// formula (no reference coerced).
void BM_BookOf10000OmbryCellsBesideAges(benchmark::State& state) { RunBook(state, DeathRateBook(Query::Ombry)); }
BENCHMARK(BM_BookOf10000OmbryCellsBesideAges)->Unit(benchmark::kMillisecond);

void BM_BookOf10000DeathRateCellsOfLiterals(benchmark::State& state) {
    RunBook(state, DeathRateBook(Query::DeathRateOfLiterals));
}
BENCHMARK(BM_BookOf10000DeathRateCellsOfLiterals)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
