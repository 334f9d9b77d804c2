// Timings of the holiday cities: IsHoliday over every day of 2024 for a city
// whose one rule is anchored in 1950, so that each question walks 74 yearly
// or about 3,900 weekly steps from the anchor; and, for a city with
// Saturday/Sunday weekends and seven US-like holiday rules, the FORWARD bump
// over every day of 2024, the "BUS/252" day count over 2024, and a 30-year
// monthly schedule rolled MOD_FORWARD.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"

namespace {

PropertyVector Texts(std::initializer_list<const char*> texts) {
    PropertyVector v;
    for (const char* text : texts) v.emplace_back(text);
    return v;
}

PropertyVector Numbers(std::initializer_list<double> xs) {
    PropertyVector v;
    for (double x : xs) v.emplace_back(x);
    return v;
}

PropertyTable Table(std::initializer_list<std::pair<const char*, PropertyVector>> columns) {
    PropertyTable t;
    for (const auto& [name, values] : columns) t.At(name) = values;
    return t;
}

Object City(const std::string& code) {
    Object o;
    o.m_Name = "Bench" + code;
    o.m_Type = "CITY";
    o.SetProperty("City", {PropertyValue(code)});
    o.SetProperty("CityName", {PropertyValue(code)});
    o.SetProperty("Country", {PropertyValue("Benchland")});
    return o;
}

// Stores the cities the benchmarks use: BWKE rests on Saturdays and Sundays;
// BANN has New Year from 1950 rolled FORWARD over BWKE; BWEEK every Friday
// from 6 January 1950; BUSF weekends, the third Monday of January, the first
// Monday on or after 25 May, the first Monday of September, the fourth
// Thursday of November, and 1 January, 4 July and 25 December moved to the
// nearest business day of BWKE.
void StoreCities() {
    ObjectPool& store = ObjectPool::Instance();
    const PropertyTable weekend = Table({{"Day", Texts({"Saturday", "Sunday"})}});
    Object wke = City("BWKE");
    wke.SetSubtable("Weekend", weekend);
    store.Add(wke.m_Name, wke.m_Type, wke);

    Object annual = City("BANN");
    annual.SetSubtable("FixedDateHolidays", Table({{"Date", Numbers({19500101})},
                                                   {"Frequency", Texts({"ANNUALLY"})},
                                                   {"Bump", Texts({"FORWARD"})},
                                                   {"BumpCity", Texts({"BWKE"})}}));
    store.Add(annual.m_Name, annual.m_Type, annual);

    Object weekly = City("BWEEK");
    weekly.SetSubtable("FixedDateHolidays", Table({{"Date", Numbers({19500106})},
                                                   {"Frequency", Texts({"WEEKLY"})},
                                                   {"Bump", Texts({"NO_BUMP"})},
                                                   {"BumpCity", Texts({"NUL"})}}));
    store.Add(weekly.m_Name, weekly.m_Type, weekly);

    Object us = City("BUSF");
    us.SetSubtable("Weekend", weekend);
    us.SetSubtable("FixedDayHolidays", Table({{"Number", Numbers({3, 1, 1, 4})},
                                              {"Day", Texts({"Monday", "Monday", "Monday", "Thursday"})},
                                              {"Month", Texts({"January", "May-25", "September", "November"})},
                                              {"Bump", Texts({"NO_BUMP", "NO_BUMP", "NO_BUMP", "NO_BUMP"})},
                                              {"BumpCity", Texts({"BWKE", "BWKE", "BWKE", "BWKE"})}}));
    us.SetSubtable("FixedDateHolidays",
                   Table({{"Date", Numbers({20000101, 20000704, 20001225})},
                          {"Frequency", Texts({"ANNUALLY", "ANNUALLY", "ANNUALLY"})},
                          {"Bump", Texts({"NEAREST_FORWARD", "NEAREST_FORWARD", "NEAREST_FORWARD"})},
                          {"BumpCity", Texts({"BWKE", "BWKE", "BWKE"})}}));
    store.Add(us.m_Name, us.m_Type, us);
}

const double kFirst2024 = FixedFromGregorian(2024, 1, 1);
const double kLast2024 = FixedFromGregorian(2024, 12, 31);

// IsHoliday of the city for every day of 2024.
void IsHolidayOver2024(benchmark::State& state, const char* code) {
    StoreCities();
    std::string err;
    const HolidayCity* city = CityPool::Instance().GetCity(code, err);
    if (city == nullptr) {
        state.SkipWithError(err.c_str());
        return;
    }
    for (auto _ : state) {
        int holidays = 0;
        for (double d = kFirst2024; d <= kLast2024; ++d) {
            bool holiday = false;
            if (!city->IsHoliday(d, holiday, err)) {
                state.SkipWithError(err.c_str());
                return;
            }
            holidays += holiday;
        }
        benchmark::DoNotOptimize(holidays);
    }
}

void BM_IsHolidayAnnualRowFrom1950(benchmark::State& state) { IsHolidayOver2024(state, "BANN"); }
BENCHMARK(BM_IsHolidayAnnualRowFrom1950)->Unit(benchmark::kMillisecond);

void BM_IsHolidayWeeklyRowFrom1950(benchmark::State& state) { IsHolidayOver2024(state, "BWEEK"); }
BENCHMARK(BM_IsHolidayWeeklyRowFrom1950)->Unit(benchmark::kMillisecond);

// FORWARD of every day of 2024 over the US-like city.
void BM_ForwardOverAYearOfTheFixtureCity(benchmark::State& state) {
    StoreCities();
    std::string err;
    for (auto _ : state) {
        double sum = 0;
        for (double d = kFirst2024; d <= kLast2024; ++d) {
            double bumped = 0;
            if (!BumpDate(d, "BUSF", "FORWARD", bumped, err)) {
                state.SkipWithError(err.c_str());
                return;
            }
            sum += bumped;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ForwardOverAYearOfTheFixtureCity)->Unit(benchmark::kMillisecond);

// "BUS/252" from 1 January 2024 to 1 January 2025 over the US-like city.
void BM_Business252OverAYearOfTheFixtureCity(benchmark::State& state) {
    StoreCities();
    std::string err;
    for (auto _ : state) {
        double fraction = 0;
        if (!DayCountFraction(kFirst2024, kLast2024 + 1, "BUS/252", "BUSF", fraction, err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        benchmark::DoNotOptimize(fraction);
    }
}
BENCHMARK(BM_Business252OverAYearOfTheFixtureCity)->Unit(benchmark::kMicrosecond);

// Monthly dates from 15 January 2024 to 15 January 2054 (361), every one
// rolled MOD_FORWARD over the US-like city.
void BM_GenDatesMonthlyThirtyYearsModForward(benchmark::State& state) {
    StoreCities();
    const double start = FixedFromGregorian(2024, 1, 15);
    const double end = FixedFromGregorian(2054, 1, 15);
    std::string err;
    for (auto _ : state) {
        std::vector<double> dates;
        if (!GenDates(start, start, end, "MONTHLY", "MOD_FORWARD", "MOD_FORWARD", "BUSF", 1, dates, err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        benchmark::DoNotOptimize(dates.data());
    }
}
BENCHMARK(BM_GenDatesMonthlyThirtyYearsModForward)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
