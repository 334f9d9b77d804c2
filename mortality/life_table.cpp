/*
 * Loads a life table from a stored object and serves its columns to the conversions, which want
 * either plain rows or survival nodes. ReadLifeTable must succeed first: it sets the parallel
 * columns, the end ages, the presence flags and the two preference strings that the getters read.
 * A getter checks its flag, then copies the column out, so callers can edit the result freely. The
 * open last interval is the special case: its length is infinite, so its person-years come from
 * OpenLifeExp or from the last value of the preferred duration column. Failures return false with
 * a message in err.
 */
#include <cmath>
#include <limits>

#include "mortality/life_table.h"
#include "mortality/mortality_curve.h"
#include "mortality/open_interval.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The position of a letter here is its index in the present arrays of FrequencyMeasure and
// HasFrequencyData, so the string and those arrays must change together. kDurationCodes is tied to
// the duration arrays in the same way.
constexpr char kFrequencyCodes[] = "MQDL";
constexpr char kDurationCodes[] = "ALTE";

// The target is assigned only after every character has passed, so a bad code leaves the earlier
// preference in force. Empty text passes too and leaves no codes to choose from, after which no
// column counts as present.
bool SetCodes(const std::string& text, const std::string& codes, const char* message, std::string& target,
              std::string& err) {
    const std::string upper = ToUpper(text);
    for (char ch : upper) {
        if (codes.find(ch) == std::string::npos) {
            err = std::string(message) + ch;
            return false;
        }
    }
    target = upper;
    return true;
}

// The first code of order whose column is present, or 0.
char FirstPresent(const std::string& order, const std::string& codes, const bool present[4]) {
    // The order string decides, not the order of codes: with "LM" and both columns present the
    // result is L, although M comes first in codes.
    for (char ch : order) {
        const std::size_t k = codes.find(ch);
        if (k != std::string::npos && present[k]) return ch;
    }
    return 0;
}

MortData ColumnData(const LifeTable& t, const std::vector<double>& value) {
    return MortData{t.n, t.x, t.xend, t.use, value};
}

// A point measure belongs to the age itself, so the end ages are left out.
DurationPoints PointData(const LifeTable& t, const std::vector<double>& value) {
    return DurationPoints{t.n, t.x, t.use, value};
}

// The open-interval person-years of the nodes of GetSurvivalFractions and
// GetDeathsAsSF (steps 4 and 5): from OpenLifeExp, else from the duration
// columns; the open node (+infinity, 0) is added when they give any.
bool AddOpenNode(const LifeTable& t, std::vector<double>& xend, std::vector<double>& sf, double& openYears,
                 std::string& err) {
    // Taken before the open node is pushed, since sf.back() would then be 0. Both callers make
    // sure that sf has at least one node.
    const double last = sf.back();
    if (t.hasOpenLifeExp) {
        openYears = last * t.openLifeExp;
    } else {
        // A life expectancy is per survivor, so it is multiplied by the fraction still alive: 0.8
        // alive with 10 years left gives 8 person-years. The values from GetOpenYearsLived are
        // already per unit of l(0) and are used as they are.
        double e = -1.0;
        if (!t.GetOpenLifeExp(e, err)) return false;
        if (e > 0.0) {
            openYears = e * last;
        } else if (!t.GetOpenYearsLived(openYears, err)) {
            return false;
        }
        // No source gave a value, which is not an error: the nodes stay finite and openYears is
        // left negative. The negated test also catches NaN.
        if (!(openYears >= 0.0)) return true;
    }
    xend.push_back(kInf);
    sf.push_back(0.0);
    return true;
}

}  // namespace

bool LifeTable::SetFrequency(const std::string& text, std::string& err) {
    return SetCodes(text, kFrequencyCodes, "Unknown frequency measure: ", frequency, err);
}

bool LifeTable::SetDuration(const std::string& text, std::string& err) {
    return SetCodes(text, kDurationCodes, "Unknown duration measure: ", duration, err);
}

// When no column matches, the whole preference string comes back, and that may itself be a single
// letter. A one-letter result therefore does not prove that the column exists; HasFrequencyData
// does.
std::string LifeTable::FrequencyMeasure() const {
    const bool present[4] = {hasDeathRate, hasDeathProb, hasDeaths, hasSurvFrac};
    const char ch = FirstPresent(frequency, kFrequencyCodes, present);
    return ch != 0 ? std::string(1, ch) : frequency;
}

bool LifeTable::HasFrequencyData() const {
    const bool present[4] = {hasDeathRate, hasDeathProb, hasDeaths, hasSurvFrac};
    return FirstPresent(frequency, kFrequencyCodes, present) != 0;
}

std::string LifeTable::DurationMeasure() const {
    const bool present[4] = {hasSepFactor, hasYearsLived, hasYearsLivedAfter, hasLifeExp};
    const char ch = FirstPresent(duration, kDurationCodes, present);
    return ch != 0 ? std::string(1, ch) : duration;
}

bool LifeTable::HasDurationData() const {
    const bool present[4] = {hasSepFactor, hasYearsLived, hasYearsLivedAfter, hasLifeExp};
    return FirstPresent(duration, kDurationCodes, present) != 0;
}

bool LifeTable::GetDeathRates(MortData& data, std::string& err) const {
    if (!hasDeathRate) {
        err = "LifeTable has no death rate data";
        return false;
    }
    data = ColumnData(*this, deathRate);
    return true;
}

bool LifeTable::GetSeparationFactors(MortData& data, std::string& err) const {
    if (!hasSepFactor) {
        err = "Life table has no separation factor data";
        return false;
    }
    data = ColumnData(*this, sepFactor);
    return true;
}

bool LifeTable::GetYearsLived(MortData& data, std::string& err) const {
    if (!hasYearsLived) {
        err = "Life table has no person-years-lived data";
        return false;
    }
    data = ColumnData(*this, yearsLived);
    return true;
}

bool LifeTable::GetYearsLivedAfter(DurationPoints& points, std::string& err) const {
    if (!hasYearsLivedAfter) {
        err = "Life table has no person-years-lived-after data";
        return false;
    }
    points = PointData(*this, yearsLivedAfter);
    return true;
}

bool LifeTable::GetLifeExp(DurationPoints& points, std::string& err) const {
    if (!hasLifeExp) {
        err = "Life table has no life expectency data";
        return false;
    }
    points = PointData(*this, lifeExp);
    return true;
}

bool LifeTable::GetOpenLifeExp(double& e, std::string& err) const {
    e = -1.0;
    if (n == 0) {
        err = "Empty life table";
        return false;
    }
    // A finite last row means there is no open interval, so the call succeeds with e still at -1.
    if (std::isfinite(xend.back())) return true;
    const std::string code = DurationMeasure();
    // The flag is tested as well because DurationMeasure can return "E" from a one-letter
    // preference without such a column, and back() on an empty vector is undefined.
    if (code == "E" && hasLifeExp) {
        e = lifeExp.back();
    } else if (code == "A" && hasSepFactor) {
        e = sepFactor.back();  // for the open interval a equals e
    }
    return true;
}

// Counterpart of GetOpenLifeExp for the codes T and L, which hold total years instead of years per
// survivor. For a given preferred code at most one of the two methods yields a value.
bool LifeTable::GetOpenYearsLived(double& years, std::string& err) const {
    years = -1.0;
    if (n == 0) {
        err = "Empty life table";
        return false;
    }
    if (std::isfinite(xend.back())) return true;
    const std::string code = DurationMeasure();
    if (code == "T" && hasYearsLivedAfter) {
        years = yearsLivedAfter.back();
    } else if (code == "L" && hasYearsLived) {
        years = yearsLived.back();  // the same number for an open interval
    }
    return true;
}

bool LifeTable::GetDeathProbs(MortData& data, double& openLifeExpOut, std::string& err) const {
    if (!hasDeathProb) {
        err = "LifeTable has no death prob data";
        return false;
    }
    data = ColumnData(*this, deathProb);
    if (hasOpenLifeExp) {
        openLifeExpOut = openLifeExp;
        // The open row starts where the last finite row ends and has probability 1, since everyone
        // alive there dies in it. A last row [80, 81) is followed by [81, infinity). A table that
        // already ends in an open row gets no second one.
        if (data.n > 0 && std::isfinite(data.xend.back())) {
            data.x.push_back(data.xend.back());
            data.xend.push_back(kInf);
            data.value.push_back(1.0);
            data.use.push_back(1.0);
            ++data.n;
        }
        return true;
    }
    if (!GetOpenLifeExp(openLifeExpOut, err)) return false;
    // Without an expectation the open row has no usable length, so it is dropped and the data ends
    // at the last finite age.
    if (openLifeExpOut < 0.0 && !std::isfinite(data.xend.back())) {
        data.x.pop_back();
        data.xend.pop_back();
        data.value.pop_back();
        data.use.pop_back();
        --data.n;
    }
    return true;
}

bool LifeTable::GetSurvivalFractions(std::vector<double>& xendOut, std::vector<double>& sf, double& openYears,
                                     std::string& err) const {
    if (!hasSurvFrac) {
        err = "LifeTable has no survival fraction data";
        return false;
    }
    xendOut.clear();
    sf.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        // Survival is given at the start age of a row, so x, not xend, is the node age. Ages 0, 1,
        // 5 with fractions 1, 0.9, 0.8 give nodes at 1 and 5.
        if (!(x[i] > 0.0)) continue;  // l(0) = 1 is not a node
        xendOut.push_back(x[i]);
        sf.push_back(survFrac[i]);
    }
    if (xendOut.empty()) {
        err = "Empty SurvivalFractions table";
        return false;
    }
    return AddOpenNode(*this, xendOut, sf, openYears, err);
}

bool LifeTable::GetDeathsAsSF(std::vector<double>& xendOut, std::vector<double>& sf, double& openYears,
                              std::string& err) const {
    if (!hasDeaths) {
        err = "LifeTable has no deaths data";
        return false;
    }
    // The last row is taken as the open one and yields no finite node, so at least one row must
    // come before it.
    if (n < 2) {
        err = "No finite ages";
        return false;
    }
    // ReadLifeTable can leave out rows, and the deaths of a missing interval would be absent from
    // the running sum, making survival too high from there on.
    if (!IsContiguous(x, xend)) {
        err = "Deaths age intervals are not contiguous";
        return false;
    }
    xendOut.clear();
    sf.clear();
    double dead = 0.0;
    // Deaths are fractions of l(0) = 1, so survival at the end of a row is 1 minus the deaths so
    // far. Deaths 0.1, 0.2, 0.7 over ages 0, 1, 5 give 0.9 at age 1 and 0.7 at age 5; the last 0.7
    // is not read.
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        dead += deaths[i];
        xendOut.push_back(xend[i]);
        sf.push_back(1.0 - dead);
    }
    return AddOpenNode(*this, xendOut, sf, openYears, err);
}

// Builds the record in a local table and moves it out at the very end, so a failure at any step
// leaves the caller's table unchanged.
bool ReadLifeTable(const Object& obj, LifeTable& table, std::string& err) {
    const std::string& name = obj.m_Name;
    const PropertyTable* sub = FindSubtable(obj, "LifeTable", "No LifeTable subtable in mort object " + name, err);
    if (sub == nullptr) return false;
    // Every column is optional and holds a rate, probability, fraction, count or years.
    const char* const names[8] = {"DeathRate", "DeathProb", "SeparationFactor", "SurvivalFraction",
                                  "Deaths",    "YearsLived", "YearsLivedAfter", "LifeExp"};
    AgeTableSpec spec{.where = "LifeTable table of mortality " + name,
                      .noAge = "No Age column in LifeTable table in mortality " + name,
                      .sizes = "Columns must have the same size the same size in mortality " + name,
                      .order = AgeOrder::Strict,
                      .disorder = [&name](std::size_t, double age, double) {
                          return std::isnan(age) ? "Err: An age in LifeTable table of mortality " + name + " is not a number."
                                                 : "Err: Ages in LifeTable table of mortality " + name +
                                                       " must ascend strictly.";
                      }};
    for (const char* column : names) spec.columns.push_back({column});
    AgeTable read;
    if (!ReadAgeTable(*sub, spec, read, err)) return false;
    const std::vector<double>& ages = read.ages;
    const std::size_t rows = ages.size();
    // Every end age below refers to the last row.
    if (rows == 0) {
        err = "Err: LifeTable table in mortality " + name + " has no rows.";
        return false;
    }
    const std::vector<double>* const columns = read.values.data();
    const std::vector<double>& q = columns[1];
    // A last probability below 1 means some survive the row, so it cannot be open-ended; it is
    // then given a width of one year. Ages 0, 1, 5 ending with 0.3 make the last row [5, 6), while
    // 1.0 or no probability column makes it [5, infinity).
    const bool openLast = q.empty() || q.back() == 1.0;
    LifeTable t;
    std::vector<double>* const targets[8] = {&t.deathRate, &t.deathProb, &t.sepFactor, &t.survFrac,
                                             &t.deaths,    &t.yearsLived, &t.yearsLivedAfter, &t.lifeExp};
    for (std::size_t i = 0; i < rows; ++i) {
        if (!read.Kept(i)) continue;
        t.x.push_back(ages[i]);
        // The end age comes from the next row as read, even if that row is not kept. Leaving out a
        // row thus leaves a gap instead of stretching its neighbour, and leaving out the last row
        // makes the table end at a finite age.
        t.xend.push_back(i + 1 < rows ? ages[i + 1] : (openLast ? kInf : ages[i] + 1.0));
        t.use.push_back(1.0);
        for (int k = 0; k < 8; ++k) {
            // An absent column stays empty in the record, so each target has either no values or
            // one per kept row. The presence flags below rest on this.
            if (!columns[k].empty()) targets[k]->push_back(columns[k][i]);
        }
    }
    t.n = static_cast<std::uint32_t>(t.x.size());
    if (t.n == 0) {
        err = "Err: No row of LifeTable table in mortality " + name + " has a positive Use.";
        return false;
    }
    t.hasDeathRate = !t.deathRate.empty();
    t.hasDeathProb = !t.deathProb.empty();
    t.hasSepFactor = !t.sepFactor.empty();
    t.hasSurvFrac = !t.survFrac.empty();
    t.hasDeaths = !t.deaths.empty();
    t.hasYearsLived = !t.yearsLived.empty();
    t.hasYearsLivedAfter = !t.yearsLivedAfter.empty();
    t.hasLifeExp = !t.lifeExp.empty();
    std::optional<double> openLifeExp;
    if (!ReadNumberProperty(obj, "OpenLifeExp", "mortality " + name, openLifeExp, err)) return false;
    // A negative or NaN value counts as not given, and the open interval then falls back on the
    // duration column.
    if (openLifeExp && *openLifeExp >= 0.0) {
        t.openLifeExp = *openLifeExp;
        t.hasOpenLifeExp = true;
    }
    // Without this property the default preference of the record stays; the same holds for
    // LTDuration.
    const PropertyValue* frequency = FirstValue(obj, "LTFrequency");
    if (frequency != nullptr && !t.SetFrequency(frequency->ToString(), err)) return false;
    const PropertyValue* duration = FirstValue(obj, "LTDuration");
    if (duration != nullptr && !t.SetDuration(duration->ToString(), err)) return false;
    table = std::move(t);
    return true;
}
