// Parameter tables: the named rows of numbers that a method's
// GetParametersTable writes and its SetParametersTable reads back. The
// reader checks what every method needs (each row present, one size, every
// entry a finite number) and what the row holds (a force is never negative, a
// survival fraction lies in [0, 1] and never rises, ages ascend), so that a
// table no build could have given is refused with a message naming the row,
// the position and the value:
//
//   std::vector<std::vector<double>> v;
//   if (!ReadParameterRows(table,
//                          {{"X", ParameterValues::AgesFromZero}, {"SF", ParameterValues::Fraction},
//                           {"Force", ParameterValues::NonNegative}, {"Curvature"}},
//                          {.method = "HYBRID_FORCE", .sizes = "X, SF, Force, and Curvature must have same size"},
//                          v, err)) {
//       return false;
//   }
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/object.h"

enum class ParameterValues {
    Any,                    // a finite number: a slope, a curvature, a law's parameter
    NonNegative,            // a force, rate or intensity: finite and 0 or more
    NonNegativeOrInfinite,  // 0 or more, or +infinity (a force where survival drops to 0)
    Fraction,               // a survival fraction: from 0 to 1, never rising along the row
    Cumulative,             // cumulative years lived: 0 or more, never falling along the row
    Ages,                   // node ages: finite and strictly ascending
    AgesFromZero,           // node ages: finite, the first 0, then strictly ascending
    EndAges,                // interval ends: above 0, strictly ascending, finite but the last may be +infinity
};

struct ParameterRow {
    std::string name;
    ParameterValues values = ParameterValues::Any;
    // Single values only: the value of a row that is absent or holds no entry.
    std::optional<double> fallback = std::nullopt;
};

// The messages of one method's table. Texts left empty are the reader's own.
struct ParameterTableForm {
    std::string method = "";      // named in the reader's own messages: "... parameter table of HYBRID_FORCE"
    std::string missingEnd = "";  // follows "No " + name + " property in parameter table" ("." or nothing)
    std::string sizes = "";       // rows of different lengths
    std::string ages = "";        // ages that break their rule
    // Single values: a row that holds no entry is reported as missing.
    bool emptyIsMissing = false;
    // When not empty, a missing row is reported as this text + its name
    // ("Missing parameter: " gives "Missing parameter: T").
    std::string missingStart = "";
};

// Each row in turn, all of one size, into values (one vector per row, in
// the order of rows). Fails at the first fault: a missing row ("No X property
// in parameter table" + missingEnd), sizes that differ, an entry that is
// empty, a text or not finite, or a value its row does not allow. values is
// untouched on failure.
bool ReadParameterRows(const PropertyTable& table, const std::vector<ParameterRow>& rows,
                       const ParameterTableForm& form, std::vector<std::vector<double>>& values, std::string& err);

// The first entry of each row (further entries are ignored), with the checks
// above; a row without entries reads as "Err: The X property in the parameter
// table holds no number" unless it has a fallback or the form reports it as
// missing.
bool ReadParameterValues(const PropertyTable& table, const std::vector<ParameterRow>& rows,
                         const ParameterTableForm& form, std::vector<double>& values, std::string& err);

// The table as labelled columns, in the table's order: each column the row's
// name followed by its values.
PropertyMatrix LabelledColumns(const PropertyTable& table);
