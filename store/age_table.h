// Subtables of data by age, as the curve objects hold them: an "Age" column,
// value columns and an optional "Use" column of weights. The reader finds the
// columns, checks their sizes and converts them: a text where a number
// belongs is an error (never 0), and so is a negative value in a column of
// rates, probabilities, counts or fractions. A row whose Use is 0 or less is
// dropped by the caller; its age is read (it ends the row before it), its
// values are not. Each caller gives its own messages for what is missing:
//
//   AgeTable t;
//   if (!ReadAgeTable(*table,
//                     {.where = "FertilityRates table in fertility " + name,
//                      .noAge = "No Age column in FertilityRates table in fertility " + name,
//                      .columns = {{"Rate", "No Rate column in FertilityRates table in fertility " + name}},
//                      .sizes = "Columns Age, Rate, and Use (if present) must have the same size in fertility " + name,
//                      .order = AgeOrder::Strict,
//                      .disorder = [&](std::size_t, double, double) { return "Ages must be ..."; }},
//                     t, err)) {
//       return false;
//   }
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/object.h"

struct AgeColumn {
    std::string name;
    // The message when the column is absent; empty: the column is optional,
    // and an optional column without entries counts as absent.
    std::string missing = "";
    // A rate, probability, count or fraction, never negative; else any number.
    bool nonNegative = true;
};

enum class AgeOrder { Unchecked, NonDecreasing, Strict };

struct AgeTableSpec {
    // Names the table in the reader's own messages ("DeathRates table in mortality M").
    std::string where = "";
    std::string noAge = "";
    std::vector<AgeColumn> columns = {};
    // Columns of different sizes (Use included).
    std::string sizes = "";
    // false: every row is kept and a Use column is not read.
    bool use = true;
    // An Age text (any case) that marks the row of persons of unknown age;
    // its first row is taken out of the table. Empty: none.
    std::string notStated = "";
    // The order of every row's age, dropped rows included. An age that is not
    // a number breaks the order. The message names the row and the ages.
    AgeOrder order = AgeOrder::Unchecked;
    std::function<std::string(std::size_t row, double age, double previous)> disorder = nullptr;
    // The caller's message for an age or value that is not a number; an empty
    // answer leaves the reader's own.
    std::function<std::string(const std::string& column, std::size_t row, const PropertyValue& value)> notANumber =
        nullptr;
    // The column of ages ("StartAge" in a table of intervals).
    std::string ageName = "Age";
};

// Rows as intervals, each from its age to the next row's age (the last to
// +infinity), with its weight and value.
struct AgeIntervals {
    std::vector<double> x, xend, use, value;
};

struct AgeTable {
    std::vector<double> ages;
    // One vector per column of the spec; empty for an absent optional column.
    std::vector<std::vector<double>> values;
    std::vector<double> use;
    // The original row (from 0) of each row read.
    std::vector<std::size_t> rows;
    // The row of unknown age, taken out: its values and Use.
    std::optional<std::vector<double>> notStatedValues;
    double notStatedUse = 0.0;

    std::size_t Size() const { return ages.size(); }
    bool Kept(std::size_t i) const { return use[i] > 0.0; }
    // The kept rows as intervals with the values of column k; a dropped row
    // still ends the row before it, leaving a gap.
    AgeIntervals KeptIntervals(std::size_t k) const;
};

// Reads table by spec into out; out is untouched on failure. Messages of the
// reader's own: "Err: Age "5,5" in row 3 of <where> is not a number.",
// "Err: Rate "0,002" at age 5 in row 3 of <where> is not a number.",
// "Err: Rate -1 at age 5 in row 3 of <where> is negative."
bool ReadAgeTable(const PropertyTable& table, const AgeTableSpec& spec, AgeTable& out, std::string& err);

// The subtable of obj, else missing as the message.
const PropertyTable* FindSubtable(const Object& obj, const std::string& name, const std::string& missing,
                                  std::string& err);

// The first value of a body property; null when the property is absent or
// holds no value (both are reported as missing).
const PropertyValue* FirstValue(const Object& obj, const std::string& property);

// A numeric body property: empty when absent or without a value; a text
// fails with "Err: <property> "<text>" of <owner> is not a number."
bool ReadNumberProperty(const Object& obj, const std::string& property, const std::string& owner,
                        std::optional<double>& out, std::string& err);
