// Timings of the astronomical calendars: FromFixed and ToFixed of the
// Chinese lunisolar ("C") and the Chinese solar-term ("CSOL") calendars over
// 1,000 consecutive days from 1 January 2024. The counters give the time per
// call: items are calls, so items_per_second inverts to seconds per call.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "calendar/calendar.h"

namespace {

constexpr int kDays = 1000;

std::vector<double> ConsecutiveDays() {
    std::vector<double> days;
    const double first = FixedFromGregorian(2024, 1, 1);
    for (int i = 0; i < kDays; ++i) days.push_back(first + i);
    return days;
}

void BM_FromFixed(benchmark::State& state, const std::string& code) {
    const std::unique_ptr<Calendar> calendar = CalendarRegistry::Create(code);
    const std::vector<double> days = ConsecutiveDays();
    for (auto _ : state) {
        for (double day : days) benchmark::DoNotOptimize(calendar->FromFixed(day));
    }
    state.SetItemsProcessed(state.iterations() * kDays);
}

void BM_ToFixed(benchmark::State& state, const std::string& code) {
    const std::unique_ptr<Calendar> calendar = CalendarRegistry::Create(code);
    std::vector<std::vector<double>> dates;
    for (double day : ConsecutiveDays()) dates.push_back(calendar->FromFixed(day));
    for (auto _ : state) {
        for (const std::vector<double>& date : dates) benchmark::DoNotOptimize(calendar->ToFixed(date));
    }
    state.SetItemsProcessed(state.iterations() * kDays);
}

BENCHMARK_CAPTURE(BM_FromFixed, C, std::string("C"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToFixed, C, std::string("C"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromFixed, CSOL, std::string("CSOL"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToFixed, CSOL, std::string("CSOL"))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
