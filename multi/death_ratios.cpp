/*
 * Turns a mortality object's table of deaths by cause into validated rows of shares, one row per
 * age and one column per cause. The table is read column by column, checked as a whole, transposed
 * into rows and scaled row by row. The caller's result is filled in only after every check has
 * passed, so a failure leaves it as it was.
 */
#include "multi/death_ratios.h"

#include <algorithm>
#include <cmath>

#include "multi/code_table.h"
#include "store/age_table.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

// Shared by the reading of cells and the later check for finite values, so both failures carry the
// same text.
std::string NotANumber(const std::string& column) {
    return "DeathRatios table holds a value that is not a number in column " + column;
}

// What the methods need: finite values, at least one row and one cause, and
// ages that never fall (they locate ages by bisection and split each
// interval's deaths).
bool CheckRatios(const AgeTable& read, const std::vector<std::string>& codes, const Object& obj, std::string& err) {
    // Finiteness comes before the order check because comparisons with NaN are false, so a NaN
    // could slip through is_sorted.
    if (!AllFinite(read.ages)) {
        err = NotANumber("Age");
        return false;
    }
    if (read.ages.empty()) {
        err = "DeathRatios table has zero rows";
        return false;
    }
    // Equal neighbours pass: 0, 50, 50 is accepted, while 0, 60, 50 is refused.
    if (!std::is_sorted(read.ages.begin(), read.ages.end())) {
        err = "DeathRatios ages must not decrease in mortality object " + obj.m_Name;
        return false;
    }
    if (codes.empty()) {
        err = "DeathRatios table has no cause columns";
        return false;
    }
    // Relies on read.values[k] belonging to codes[k]; ReadDeathRatios adds to both lists in the
    // same pass over the keys.
    for (std::size_t k = 0; k < codes.size(); ++k) {
        if (!AllFinite(read.values[k])) {
            err = NotANumber(codes[k]);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadDeathRatios(const Object& obj, DeathRatiosData& out, std::string& err) {
    const PropertyTable* table =
        FindSubtable(obj, "DeathRatios", "Mort object " + obj.m_Name + " has no DeathRatios table", err);
    if (table == nullptr) return false;
    // Every column but Age and Use is a cause; a Use column has no effect.
    AgeTableSpec spec{.where = "DeathRatios table in mortality object " + obj.m_Name,
                      .noAge = "Mort object " + obj.m_Name + " has no Age column in DeathRatios table.",
                      .sizes = "DeathRatios table is not rectangular",
                      .use = false,
                      .notANumber = [](const std::string& column, std::size_t, const PropertyValue&) {
                          return NotANumber(column);
                      }};
    std::vector<std::string> codes;
    for (const std::string& key : table->Keys()) {
        const std::string upper = ToUpper(key);
        if (upper == "AGE" || upper == "USE") continue;
        // The key keeps its own spelling here, since it names the column to read and appears in
        // messages; upper-casing waits until the ratios are done.
        codes.push_back(key);
        // A negative ratio is refused by the normalisation, with its own message.
        spec.columns.push_back({key, "", false});
    }
    AgeTable read;
    if (!ReadAgeTable(*table, spec, read, err) || !CheckRatios(read, codes, obj, err)) return false;
    const std::vector<double>& ages = read.ages;
    std::vector<std::vector<double>> ratios(ages.size(), std::vector<double>(codes.size(), 0.0));
    // Columns become rows, because the scaling below and the users of m_Ratios work on one age at
    // a time.
    for (std::size_t k = 0; k < codes.size(); ++k) {
        for (std::size_t i = 0; i < ages.size(); ++i) ratios[i][k] = read.values[k][i];
    }
    // Scaling makes a row of 2 and 6 into 0.25 and 0.75, so a table may hold counts as well as
    // fractions.
    for (std::vector<double>& row : ratios)
        if (!NormaliseShares(row, "Negative death ratio", "DeathRatios sum to zero", err)) return false;
    for (std::string& code : codes) code = ToUpper(code);
    out.m_Codes = codes;
    out.m_NumRows = static_cast<std::int32_t>(ages.size());
    out.m_NumCodes = static_cast<std::int32_t>(codes.size());
    out.m_Ratios = ratios;
    out.m_Ages = ages;
    return true;
}

bool ParseCauseCodes(const std::string& text, std::vector<std::string>& codes, bool& complement,
                     std::string& err) {
    return ParseCodeList(text, CauseCodeWords(), codes, complement, err);
}
