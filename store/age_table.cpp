/*
 * Reads a table with an age column into vectors of ages, weights and values, and offers small
 * lookups for an object's subtables and properties. ReadAgeTable finds the columns and compares
 * their sizes, then goes through the rows for weights and ages, checks the age order, and reads
 * the values last. A row whose age is the not-stated marker is kept apart from the others. Each
 * reader that can fail reports through err, and KeptIntervals later turns the ages into intervals.
 */
#include "store/age_table.h"

#include <cmath>
#include <limits>

#include "store/text.h"

namespace {

// Messages count rows from 1, while the code counts from 0.
std::string Row(std::size_t row) { return std::to_string(row + 1); }

std::string Quoted(const PropertyValue& value) { return "\"" + value.ToString() + "\""; }

// The first row whose Age is the text marker (any case), or the row count.
std::size_t NotStatedRow(const PropertyVector& ages, const std::string& marker) {
    // The row count stands for no such row, because the caller's loop index never reaches it.
    if (marker.empty()) return ages.size();
    for (std::size_t i = 0; i < ages.size(); ++i) {
        if (ages[i].IsString() && ToUpper(ages[i].GetString()) == ToUpper(marker)) return i;
    }
    return ages.size();
}

// The caller's message for a cell that is not a number, else the reader's.
std::string NotANumber(const AgeTableSpec& spec, const std::string& column, std::size_t row, const PropertyValue& value,
                       const std::string& at) {
    std::string message = spec.notANumber ? spec.notANumber(column, row, value) : std::string();
    return message.empty() ? "Err: " + column + " " + Quoted(value) + at + " is not a number." : message;
}

// NaN is refused explicitly because a first age has no predecessor to fail against. Ages 0, 5, 5
// fail under Strict but pass under the other checked order.
bool InOrder(AgeOrder order, double age, double previous, bool first) {
    if (order == AgeOrder::Unchecked) return true;
    if (std::isnan(age)) return false;
    if (first) return true;
    return order == AgeOrder::Strict ? age > previous : age >= previous;
}

// Where a value of row i lies: " at age 5 in row 3 of <where>". Made only
// for a message.
std::string At(const AgeTableSpec& spec, std::size_t i, const PropertyValue& age) {
    return " at age " + age.ToString() + " in row " + Row(i) + " of " + spec.where;
}

// The values of row i of each present column, checked when the row is kept;
// age is the row's age as its messages show it.
bool ReadRowValues(const std::vector<const PropertyVector*>& columns, const AgeTableSpec& spec, std::size_t i,
                   const PropertyValue& age, bool kept, std::vector<double>& values, std::string& err) {
    // An absent column keeps its 0.0 here, and the caller must test the column pointer before
    // using it.
    values.assign(columns.size(), 0.0);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (columns[k] == nullptr) continue;
        const PropertyValue& value = (*columns[k])[i];
        const std::string& name = spec.columns[k].name;
        if (kept && !value.IsNumber()) {
            err = NotANumber(spec, name, i, value, At(spec, i, age));
            return false;
        }
        // In a row that is not kept, the cell is read without either check, so text or a negative
        // number there does not stop the table.
        values[k] = value.GetDouble();
        if (kept && spec.columns[k].nonNegative && values[k] < 0.0) {
            err = "Err: " + name + " " + value.ToString() + At(spec, i, age) + " is negative.";
            return false;
        }
    }
    return true;
}

}  // namespace

// The first problem found ends the read, and out is assigned only at the very end, so a failed
// call leaves the caller's table as it was.
bool ReadAgeTable(const PropertyTable& table, const AgeTableSpec& spec, AgeTable& out, std::string& err) {
    const PropertyVector* ageColumn = table.Find(spec.ageName);
    if (ageColumn == nullptr) {
        err = spec.noAge;
        return false;
    }
    const std::size_t n = ageColumn->size();
    std::vector<const PropertyVector*> columns;
    bool sameSize = true;
    for (const AgeColumn& column : spec.columns) {
        const PropertyVector* found = table.Find(column.name);
        // A column with no message for its absence is optional.
        const bool optional = column.missing.empty();
        if (found == nullptr && !optional) {
            err = column.missing;
            return false;
        }
        // An optional column that is present but empty counts as absent, otherwise its size of 0
        // would fail the comparison with the ages.
        if (found != nullptr && found->empty() && optional) found = nullptr;
        sameSize = sameSize && (found == nullptr || found->size() == n);
        // Null pointers are pushed too, so that index k means the same column here, in
        // spec.columns and in the values.
        columns.push_back(found);
    }
    const PropertyVector* useColumn = spec.use ? table.Find("Use") : nullptr;
    if (!sameSize || (useColumn != nullptr && useColumn->size() != n)) {
        err = spec.sizes;
        return false;
    }

    AgeTable read;
    const std::size_t notStated = NotStatedRow(*ageColumn, spec.notStated);
    for (std::size_t i = 0; i < n; ++i) {
        const PropertyValue* use = useColumn != nullptr ? &(*useColumn)[i] : nullptr;
        if (use != nullptr && !use->IsNumber()) {
            err = NotANumber(spec, "Use", i, *use, " in row " + Row(i) + " of " + spec.where);
            return false;
        }
        // Without a Use column each row weighs 1.
        const double weight = use != nullptr ? use->GetDouble() : 1.0;
        const PropertyValue& age = (*ageColumn)[i];
        // This row has no numeric age, so it must leave the loop before the number check and stay
        // out of the order check. Only the first marker is matched; a second one fails below as an
        // age that is not a number.
        if (i == notStated) {
            std::vector<double> values;
            if (!ReadRowValues(columns, spec, i, age, weight > 0.0, values, err)) return false;
            read.notStatedValues = std::move(values);
            read.notStatedUse = weight;
            continue;
        }
        if (!age.IsNumber()) {
            err = NotANumber(spec, spec.ageName, i, age, " in row " + Row(i) + " of " + spec.where);
            return false;
        }
        read.ages.push_back(age.GetDouble());
        read.use.push_back(weight);
        // Positions in ages and in the table part ways after a not-stated row. With the marker at
        // index 2 of four rows, rows holds 0, 1, 3, which later steps need to fetch the right
        // cells and name the right row.
        read.rows.push_back(i);
    }
    // Rows that are not kept are checked too, because KeptIntervals uses their ages as the ends of
    // the intervals before them.
    for (std::size_t j = 0; j < read.Size(); ++j) {
        const double previous = j > 0 ? read.ages[j - 1] : 0.0;
        if (!InOrder(spec.order, read.ages[j], previous, j == 0)) {
            err = spec.disorder(read.rows[j], read.ages[j], previous);
            return false;
        }
    }
    // One vector per column of the spec; that of an absent column stays empty.
    read.values.assign(columns.size(), {});
    std::vector<double> values;
    for (std::size_t j = 0; j < read.Size(); ++j) {
        if (!ReadRowValues(columns, spec, read.rows[j], PropertyValue(read.ages[j]), read.Kept(j), values, err)) {
            return false;
        }
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (columns[k] != nullptr) read.values[k].push_back(values[k]);
        }
    }
    out = std::move(read);
    return true;
}

// Column k must have been present, since an absent one has no values to index. Ages 0, 5, 10 with
// the middle row not kept give 0 to 5 and 10 to infinity: the dropped row leaves a gap and does
// not widen its neighbour.
AgeIntervals AgeTable::KeptIntervals(std::size_t k) const {
    AgeIntervals intervals;
    for (std::size_t i = 0; i < Size(); ++i) {
        if (!Kept(i)) continue;
        intervals.x.push_back(ages[i]);
        intervals.xend.push_back(i + 1 < Size() ? ages[i + 1] : std::numeric_limits<double>::infinity());
        intervals.use.push_back(use[i]);
        intervals.value.push_back(values[k][i]);
    }
    return intervals;
}

// The pointer refers into obj and is good only while obj lives and keeps that subtable. err is
// written only when the result is null.
const PropertyTable* FindSubtable(const Object& obj, const std::string& name, const std::string& missing,
                                  std::string& err) {
    const PropertyTable* table = obj.m_Subtables.Find(name);
    if (table == nullptr) err = missing;
    return table;
}

const PropertyValue* FirstValue(const Object& obj, const std::string& property) {
    const PropertyVector* values = obj.m_Body.Find(property);
    return values == nullptr || values->empty() ? nullptr : &values->front();
}

// An absent or empty property is a success with out reset, so the caller decides on a default. A
// value that is not a number fails and leaves out unchanged.
bool ReadNumberProperty(const Object& obj, const std::string& property, const std::string& owner,
                        std::optional<double>& out, std::string& err) {
    const PropertyValue* value = FirstValue(obj, property);
    if (value == nullptr || value->IsEmpty()) {
        out.reset();
        return true;
    }
    if (!value->IsNumber()) {
        err = "Err: " + property + " " + Quoted(*value) + " of " + owner + " is not a number.";
        return false;
    }
    out = value->GetDouble();
    return true;
}
