/*
 * Turns named rows of a parameter table into plain doubles and refuses a table that breaks a row's
 * rule. ReadParameterRows looks up all rows and compares their sizes before converting any, then
 * hands each to ReadRow, while ReadParameterValues gives ReadRow a vector with just the first
 * entry. Both gather results in a local and move it into the caller's vector at the end, so a
 * failure changes nothing but err. LabelledColumns goes the other way, from a table to columns for
 * display.
 */
#include "store/parameter_table.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "store/numbers.h"

namespace {

// Equality with this holds for +infinity alone, so -infinity is refused even where a row may be
// infinite.
constexpr double kInf = std::numeric_limits<double>::infinity();
// A survival fraction may exceed the one before by rounding: a curve that
// solves an interval without deaths gives back its start value only to a
// few units in the last place.
constexpr double kFractionRounding = 1e-13;

// "The X property in the parameter table[ of METHOD]".
std::string RowName(const std::string& name, const ParameterTableForm& form) {
    return "The " + name + " property in the parameter table" + (form.method.empty() ? "" : " of " + form.method);
}

// The form's own text replaces the whole message, and with it the position and the value.
// Positions count from 1: index 2 reads "at position 3".
std::string AgesMessage(const ParameterRow& row, const ParameterTableForm& form, double x, std::size_t i) {
    if (!form.ages.empty()) return form.ages;
    const std::string rule = row.values == ParameterValues::AgesFromZero ? " must start at 0 and ascend"
                             : row.values == ParameterValues::Ages
                                 ? " must be finite and ascend"
                                 : " must be above 0 and ascend (only the last may be +infinity)";
    return "Err: " + row.name + " in the parameter table" + (form.method.empty() ? "" : " of " + form.method) + rule +
           "; it holds " + FormatNumber(x) + " at position " + std::to_string(i + 1) + ".";
}

// Whether x at position i (of n) keeps the age rule after previous.
bool AgeHolds(ParameterValues values, double x, double previous, std::size_t i, std::size_t n) {
    // The comparison is strict and has no rounding allowance: {0, 5, 5} fails at the second 5.
    if (values == ParameterValues::AgesFromZero) return std::isfinite(x) && (i == 0 ? x == 0.0 : x > previous);
    if (values == ParameterValues::Ages) return std::isfinite(x) && (i == 0 || x > previous);
    // In {1, inf, 9} the infinity is at index 1 of 3, so it is refused; in {1, 5, inf} it is last
    // and passes. NaN fails both halves.
    const bool finite = std::isfinite(x) || (x == kInf && i + 1 == n);
    return finite && x > (i == 0 ? 0.0 : previous);
}

// Decides which branch of ReadRow judges a row. An age kind left out here would skip AgeHolds and
// be checked only for finite, non-negative values.
bool IsAges(ParameterValues values) {
    return values == ParameterValues::Ages || values == ParameterValues::AgesFromZero ||
           values == ParameterValues::EndAges;
}

// A force or rate may fall below 0 by rounding where a curve solves a node
// between an interval with deaths and one without: the hybrid-force build
// of a rate of 0.062 gave a node force of -1.2e-17. A value counts as
// negative only below kFractionRounding times the row's largest magnitude.
double LargestMagnitude(const PropertyVector& entries) {
    double largest = 0.0;
    for (const PropertyValue& entry : entries) {
        // Infinite entries are skipped because an infinite magnitude would make the limit in
        // ReadRow -infinity, and then no negative value would be refused. Texts and empty entries
        // are skipped too, since this runs before ReadRow has checked them.
        if (entry.IsNumber() && std::isfinite(entry.GetDouble())) largest = std::max(largest, std::abs(entry.GetDouble()));
    }
    return largest;
}

// The entries of one row, each converted and checked. at(i) names the
// position in the messages ("" for a single value).
bool ReadRow(const PropertyVector& entries, const ParameterRow& row, const ParameterTableForm& form,
             const std::function<std::string(std::size_t)>& at, std::vector<double>& out, std::string& err) {
    const auto name = [&] { return RowName(row.name, form); };  // for messages only
    std::vector<double> read;
    read.reserve(entries.size());
    // For a largest force of 0.062 the limit is -6.2e-15: -1.2e-17 passes and -1e-14 is refused. A
    // single value is measured against itself, so a lone negative number is always refused.
    const double belowZero = -kFractionRounding * LargestMagnitude(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PropertyValue& entry = entries[i];
        if (entry.IsEmpty()) {
            err = "Err: " + name() + " holds no number" + at(i) + ".";
            return false;
        }
        if (!entry.IsNumber()) {
            err = "Err: " + name() + " holds \"" + entry.GetString() + "\"" + at(i) + ", which is not a number.";
            return false;
        }
        const double x = entry.GetDouble();
        // The last accepted entry; the 0.0 at the first position is a filler that no rule relies
        // on.
        const double previous = i == 0 ? 0.0 : read.back();
        // Returns false so that a caller can set the message and leave in one statement.
        const auto fault = [&](const std::string& what) {
            err = "Err: " + name() + " holds " + FormatNumber(x) + at(i) + ", which " + what + ".";
            return false;
        };
        // Ages are judged first because the last end age may be +infinity, which the finite test
        // below would refuse. That test in turn precedes the range tests, as NaN compares false
        // with everything and would slip through them.
        if (IsAges(row.values)) {
            if (!AgeHolds(row.values, x, previous, i, entries.size())) {
                err = AgesMessage(row, form, x, i);
                return false;
            }
        } else if (!std::isfinite(x) && !(row.values == ParameterValues::NonNegativeOrInfinite && x == kInf)) {
            return fault("is not a finite number");
        } else if (row.values != ParameterValues::Any && x < belowZero) {
            return fault("is negative");
        } else if (row.values == ParameterValues::Fraction && x > 1.0) {
            // The upper bound is exact, unlike the lower one. FormatNumberApart is given the bound
            // as well, so that a value just above 1 is not printed as 1.
            err = "Err: " + name() + " holds " + FormatNumberApart(x, 1.0) + at(i) + ", which is not from 0 to 1.";
            return false;
        } else if (row.values == ParameterValues::Fraction && i > 0 && x > previous * (1.0 + kFractionRounding)) {
            // The allowance is relative to the previous entry: after 0.9 a rise of about 9e-14
            // passes, while 0.9000001 is refused.
            err = "Err: " + name() + " rises from " + FormatNumberApart(previous, x) + " to " +
                  FormatNumberApart(x, previous) + at(i) + ".";
            return false;
        } else if (row.values == ParameterValues::Cumulative && i > 0 && x < previous * (1.0 - kFractionRounding)) {
            err = "Err: " + name() + " falls from " + FormatNumberApart(previous, x) + " to " +
                  FormatNumberApart(x, previous) + at(i) + ".";
            return false;
        }
        read.push_back(x);
    }
    out = std::move(read);
    return true;
}

// missingStart takes precedence, and missingEnd is then not used.
std::string MissingMessage(const std::string& name, const ParameterTableForm& form) {
    if (!form.missingStart.empty()) return form.missingStart + name;
    return "No " + name + " property in parameter table" + form.missingEnd;
}

}  // namespace

bool ReadParameterRows(const PropertyTable& table, const std::vector<ParameterRow>& rows,
                       const ParameterTableForm& form, std::vector<std::vector<double>>& values, std::string& err) {
    // Points into the table's own vectors, so nothing is copied before the sizes are known to
    // agree.
    std::vector<const PropertyVector*> found;
    for (const ParameterRow& row : rows) {
        const PropertyVector* entries = table.Find(row.name);
        if (entries == nullptr) {
            err = MissingMessage(row.name, form);
            return false;
        }
        found.push_back(entries);
    }
    // Rows that all hold no entries agree in size and come back as empty vectors.
    for (const PropertyVector* entries : found) {
        if (entries->size() != found.front()->size()) {
            err = form.sizes;
            return false;
        }
    }
    const auto at = [](std::size_t i) { return " at position " + std::to_string(i + 1); };
    std::vector<std::vector<double>> read(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!ReadRow(*found[r], rows[r], form, at, read[r], err)) return false;
    }
    values = std::move(read);
    return true;
}

bool ReadParameterValues(const PropertyTable& table, const std::vector<ParameterRow>& rows,
                         const ParameterTableForm& form, std::vector<double>& values, std::string& err) {
    std::vector<double> read;
    for (const ParameterRow& row : rows) {
        const PropertyVector* entries = table.Find(row.name);
        const bool empty = entries != nullptr && (entries->empty() || entries->front().IsEmpty());
        // The fallback comes before emptyIsMissing and is taken as it is, without the row's
        // checks.
        if ((entries == nullptr || empty) && row.fallback) {
            read.push_back(*row.fallback);
            continue;
        }
        if (entries == nullptr || (empty && form.emptyIsMissing)) {
            err = MissingMessage(row.name, form);
            return false;
        }
        if (empty) {
            err = "Err: " + RowName(row.name, form) + " holds no number";
            return false;
        }
        std::vector<double> first;
        // The position text is empty because there is just one value. Rules that compare
        // neighbours have nothing to compare here.
        if (!ReadRow({entries->front()}, row, form, [](std::size_t) { return std::string(); }, first, err)) {
            return false;
        }
        read.push_back(first.front());
    }
    values = std::move(read);
    return true;
}

PropertyMatrix LabelledColumns(const PropertyTable& table) {
    PropertyMatrix columns;
    for (const std::string& name : table.Keys()) {
        PropertyVector column{PropertyValue(name)};
        // The name comes from Keys(), so Find has an entry to return. Columns may differ in
        // length, and a row without entries gives its name alone.
        const PropertyVector& values = *table.Find(name);
        column.insert(column.end(), values.begin(), values.end());
        columns.push_back(std::move(column));
    }
    return columns;
}
