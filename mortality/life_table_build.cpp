/*
 * Turns the tables of stored objects into the columns of a survival curve, and picks the builder
 * call that fits a life table's frequency measure. For duration data, a handle and type are looked
 * up in the pool, the first duration subtable found is read as intervals or as points, and a
 * conversion joins it with death rates or survival fractions into LifeTableNodes.
 * DefaultBuildFromLifeTable is a separate path that goes from a LifeTable straight to a
 * MortBuildMethod. A failed step returns false with its reason in err, and the steps after it do
 * not run.
 */
#include <cmath>
#include <limits>

#include "mortality/life_table.h"
#include "store/age_table.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Age and measure columns of a duration table, equal in length and not
// empty; every row is read (the table has no Use), each measure 0 or more.
bool ReadColumns(const Object& obj, const std::string& table, const char* column, const char* sizeMessage,
                 std::vector<double>& ages, std::vector<double>& values, std::string& err) {
    // Shared by the messages built below: table YearsLivedTable of a RESULTS object named LTDur1
    // reads as "YearsLivedTable table in RESULTS object LTDur1".
    const std::string tail = " table in " + obj.m_Type + " object " + obj.m_Name;
    const PropertyTable* sub = FindSubtable(obj, table, "No " + table + tail, err);
    AgeTable read;
    // The null test has to come first, because the reader's argument dereferences sub.
    if (sub == nullptr ||
        !ReadAgeTable(*sub,
                      {.where = table + tail,
                       .noAge = "No Age column in " + table + tail,
                       .columns = {{column, std::string("No ") + column + " column in " + table + tail}},
                       .sizes = sizeMessage,
                       .use = false},
                      read, err)) {
        return false;
    }
    // The caller's vectors are still untouched here, so a refused table leaves them as they were.
    if (read.ages.empty()) {
        err = "Err: " + table + tail + " has no rows.";
        return false;
    }
    // Only one measure column was asked for, so it is at index 0. read is local and can give up
    // its vectors.
    ages = std::move(read.ages);
    values = std::move(read.values[0]);
    return true;
}

// Takes each age as the start of an interval that runs to the next age and leaves the last one
// open: ages 0, 1, 5 get the ends 1, 5 and infinity. The conversions later recognise the open
// interval by that infinite end.
bool ReadIntervals(const Object& obj, const std::string& table, const char* column, const char* sizeMessage,
                   MortData& data, std::string& err) {
    std::vector<double> ages, values;
    if (!ReadColumns(obj, table, column, sizeMessage, ages, values, err)) return false;
    // The reset matters when data is reused: xend grows by push_back and would otherwise keep the
    // old ends in front of the new ones.
    data = MortData{};
    data.n = static_cast<std::uint32_t>(ages.size());
    data.x = ages;
    for (std::size_t i = 0; i < ages.size(); ++i) data.xend.push_back(i + 1 < ages.size() ? ages[i + 1] : kInf);
    data.value = values;
    return true;
}

// Keeps the ages as exact points without end ages, for measures that hold from an age onwards. The
// column of ones marks every point as used, since all rows were read.
bool ReadPoints(const Object& obj, const std::string& table, const char* column, const char* sizeMessage,
                DurationPoints& points, std::string& err) {
    std::vector<double> ages, values;
    if (!ReadColumns(obj, table, column, sizeMessage, ages, values, err)) return false;
    points = DurationPoints{static_cast<std::uint32_t>(ages.size()), ages, std::vector<double>(ages.size(), 1.0),
                            values};
    return true;
}

// The interval measures are handed to the survival forms with a use column
// for CheckMortData-style consumers.
template <class FromIntervals, class FromPoints>
bool ApplyDuration(const Object& obj, const std::string& handle, const std::string& type,
                   FromIntervals fromIntervals, FromPoints fromPoints, std::string& err) {
    // The order of these tests is the precedence when an object has several duration tables:
    // separation factors, years lived, years lived after, life expectancy. The first table present
    // decides the result; if it cannot be read or converted, the call fails and does not go on to
    // the next one.
    if (obj.HasSubtable("SeparationFactors")) {
        MortData data;
        return ReadSeparationFactors(obj, "SeparationFactors", data, err) && fromIntervals('A', data);
    }
    if (obj.HasSubtable("YearsLivedTable")) {
        MortData data;
        return ReadYearsLived(obj, "YearsLivedTable", data, err) && fromIntervals('L', data);
    }
    if (obj.HasSubtable("YearsLivedAfterTable")) {
        DurationPoints points;
        return ReadYearsLivedAfter(obj, "YearsLivedAfterTable", points, err) && fromPoints('T', points);
    }
    if (obj.HasSubtable("LifeExpectancies")) {
        DurationPoints points;
        return ReadLifeExp(obj, "LifeExpectancies", points, err) && fromPoints('E', points);
    }
    // Reached only when none of the four subtables exists, so err never hides the message of a
    // failed read.
    err = "Object " + handle + " of type " + type + " has no duration measure table";
    return false;
}

// The result points to the pool's own object. Callers use it within their call and must neither
// delete nor keep it.
const Object* FindDurationObject(const std::string& handle, const std::string& type, std::string& err) {
    const Object* obj = ObjectPool::Instance().Find(handle, type);
    if (obj == nullptr) err = "Object " + handle + " of type " + type + " does not exist in the pool";
    return obj;
}

}  // namespace

bool ReadSeparationFactors(const Object& obj, const std::string& table, MortData& data, std::string& err) {
    return ReadIntervals(obj, table, "SeparationFactor", "Columns Age, SeparationFactior must have the same size",
                         data, err);
}

bool ReadYearsLived(const Object& obj, const std::string& table, MortData& data, std::string& err) {
    return ReadIntervals(obj, table, "YearsLived", "Columns Age, YearsLived must have the same size", data, err);
}

bool ReadYearsLivedAfter(const Object& obj, const std::string& table, DurationPoints& points, std::string& err) {
    return ReadPoints(obj, table, "YearsLivedAfter", "Columns Age, YearsLivedAfter must have the same size",
                      points, err);
}

bool ReadLifeExp(const Object& obj, const std::string& table, DurationPoints& points, std::string& err) {
    return ReadPoints(obj, table, "LifeExp", "Columns Age, LifeExp must have the same size", points, err);
}

// Joins death rates with the duration table of a pooled object. ApplyDuration passes only 'A' or
// 'L' to the first callback and 'T' or 'E' to the second, so a two-way choice covers each. Both
// capture by reference, which holds because they run before this function returns.
bool LifeTableFromDuration(const MortData& rates, const std::string& handle, const std::string& type,
                           LifeTableNodes& out, std::string& err) {
    const Object* obj = FindDurationObject(handle, type, err);
    if (obj == nullptr) return false;
    return ApplyDuration(
        *obj, handle, type,
        [&](char code, const MortData& data) {
            return code == 'A' ? SFFromDRAndSeparationFactors(rates, data, out, err)
                               : SFFromDRAndYearsLived(rates, data, out, err);
        },
        [&](char code, const DurationPoints& points) {
            return code == 'T' ? SFFromDRAndYearsLivedAfter(rates, points, out, err)
                               : SFFromDRAndLifeExp(rates, points, out, err);
        },
        err);
}

// The same dispatch for survival fractions at the ages xend. The years lived in the open interval
// are taken from the duration table, which is why the argument for them has no name.
bool LifeTableFromDuration(const std::vector<double>& xend, const std::vector<double>& sf, double /*openYears*/,
                           const std::string& handle, const std::string& type, LifeTableNodes& out,
                           std::string& err) {
    const Object* obj = FindDurationObject(handle, type, err);
    if (obj == nullptr) return false;
    return ApplyDuration(
        *obj, handle, type,
        [&](char code, const MortData& data) {
            return code == 'A' ? SFFromSFAndSeparationFactors(xend, sf, data, out, err)
                               : SFFromSFAndYearsLived(xend, sf, data, out, err);
        },
        [&](char code, const DurationPoints& points) {
            return code == 'T' ? SFFromSFAndYearsLivedAfter(xend, sf, points, out, err)
                               : SFFromSFAndLifeExp(xend, sf, points, out, err);
        },
        err);
}

// Sends the table to the builder form of its frequency measure: M to death rates, Q to death
// probabilities, L and D both to survival fractions. Each getter is joined to its builder by &&,
// so the builder sees data only after a successful read.
bool DefaultBuildFromLifeTable(MortBuildMethod& method, const LifeTable& table, std::string& err) {
    if (!table.HasFrequencyData()) {
        err = "Lifetable has no frequency data";
        return false;
    }
    const std::string code = table.FrequencyMeasure();
    if (code == "M") {
        MortData data;
        if (!table.hasDeathRate) {
            err = "No DeathRate data in life table";
            return false;
        }
        return table.GetDeathRates(data, err) && method.BuildFromDR(data, err);
    }
    if (code == "Q") {
        MortData data;
        // Negative marks an unknown value, as no life expectancy can be below 0.
        double openLifeExp = -1.0;
        if (!table.hasDeathProb) {
            err = "No DeathProb data in life table";
            return false;
        }
        return table.GetDeathProbs(data, openLifeExp, err) && method.BuildFromDP(data, openLifeExp, err);
    }
    // Shared by L and D, whose getters fill the same three values.
    std::vector<double> xend, sf;
    double openYears = 0.0;
    if (code == "L") {
        if (!table.hasSurvFrac) {
            err = "No SurvivalFraction data in life table";
            return false;
        }
        return table.GetSurvivalFractions(xend, sf, openYears, err) && method.BuildFromSF(xend, sf, openYears, err);
    }
    // Deaths are turned into the fractions left after each interval: deaths 0.1, 0.2 and 0.7
    // become 0.9, 0.7 and 0.
    if (code == "D") {
        if (!table.hasDeaths) {
            err = "No Deaths data in life table";
            return false;
        }
        return table.GetDeathsAsSF(xend, sf, openYears, err) && method.BuildFromSF(xend, sf, openYears, err);
    }
    err = "Unknown frequency measure: " + code;
    return false;
}
