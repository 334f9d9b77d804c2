// Worksheet functions between a labelled matrix and a list of (row label,
// column label, value) triples: MatrixToList lists every cell of a matrix,
// ListToMatrix places each listed value at the crossing of its labels, the
// labels ordered as numbers, dates, texts or intervals.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "sheet/answer.h"
#include "store/text.h"

namespace {

// One row per (row label, column label) pair, row labels outer: the label
// pair and matrix cell (i, j), or an Empty value where the matrix has none.
// The list must fit the host's arrays before it is built.
bool MatrixToList(const PropertyVector& rowLabels, const PropertyVector& columnLabels, const PropertyMatrix& matrix,
                  PropertyMatrix& out, std::string& message) {
    const long long pairs = static_cast<long long>(rowLabels.size()) * static_cast<long long>(columnLabels.size());
    if (pairs > 0 && !CheckHostArraySize(pairs, 3, message)) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(pairs));
    for (std::size_t i = 0; i < rowLabels.size(); ++i) {
        for (std::size_t j = 0; j < columnLabels.size(); ++j) {
            const bool held = i < matrix.size() && j < matrix[i].size();
            out.push_back({rowLabels[i], columnLabels[j], held ? matrix[i][j] : PropertyValue()});
        }
    }
    return true;
}

// The keys of one kind of label: how labels are ordered and matched.
struct NumberKeys {
    using Key = double;
    static bool Of(const PropertyValue& label, bool /*row*/, double& key, std::string& /*message*/) {
        key = label.GetDouble();
        return true;
    }
};

struct StringKeys {
    using Key = std::string;
    static bool Of(const PropertyValue& label, bool /*row*/, std::string& key, std::string& /*message*/) {
        key = label.ToString();
        return true;
    }
};

// The fixed day of the date.
struct DateKeys {
    using Key = double;
    static bool Of(const PropertyValue& label, bool row, double& key, std::string& message) {
        std::string ignored;  // the label's own message replaces the date's
        if (PropertyValueToDate(label, key, ignored)) return true;
        message = std::string(row ? "Problem converting RowLabel " : "Problem converting ColumnLabel ") +
                  label.ToFileText() + " to a date";
        return false;
    }
};

// The day that the interval reaches from day 1, with plain calendar
// arithmetic.
struct IntervalKeys {
    using Key = double;
    static bool Of(const PropertyValue& label, bool row, double& key, std::string& message) {
        std::string ignored;
        if (AddIntervalToDate(1.0, label.ToString(), "NUL", "NO_BUMP", key, ignored)) return true;
        message = row ? "Problem converting RowLabel" + label.ToFileText() + "to an interval"
                      : "Problem converting ColumnLabel " + label.ToFileText() + " to an interval";
        return false;
    }
};

template <class Keys>
bool LabelKeys(const PropertyVector& labels, bool row, std::vector<typename Keys::Key>& keys, std::string& message) {
    keys.clear();
    for (const PropertyValue& label : labels) {
        typename Keys::Key key{};
        if (!Keys::Of(label, row, key, message)) return false;
        keys.push_back(std::move(key));
    }
    return true;
}

// Each distinct key numbered in ascending order.
template <class Key>
std::map<Key, std::size_t> KeyNumbers(const std::vector<Key>& keys) {
    std::vector<Key> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::map<Key, std::size_t> numbers;
    for (std::size_t k = 0; k < sorted.size(); ++k) numbers.emplace(sorted[k], k);
    return numbers;
}

// The matrix of m + 1 rows and n + 1 columns for m distinct row keys and n
// distinct column keys: labels in key order in row 0 and column 0, each value
// at the crossing of its labels, a later list position replacing an earlier
// one. Its size is checked against the host's arrays before it is made.
template <class Keys>
bool ListToMatrixBy(const PropertyVector& rowLabels, const PropertyVector& columnLabels,
                    const PropertyVector& values, PropertyMatrix& out, std::string& message) {
    std::vector<typename Keys::Key> rowKeys;
    std::vector<typename Keys::Key> columnKeys;
    if (!LabelKeys<Keys>(rowLabels, true, rowKeys, message) ||
        !LabelKeys<Keys>(columnLabels, false, columnKeys, message)) {
        return false;
    }
    const auto rowNumbers = KeyNumbers(rowKeys);
    const auto columnNumbers = KeyNumbers(columnKeys);
    const std::size_t m = rowNumbers.size();
    const std::size_t n = columnNumbers.size();
    if (!CheckHostArraySize(static_cast<long long>(m) + 1, static_cast<long long>(n) + 1, message)) return false;
    out.assign(m + 1, PropertyVector(n + 1));
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::size_t r = rowNumbers.at(rowKeys[k]) + 1;
        const std::size_t c = columnNumbers.at(columnKeys[k]) + 1;
        out[0][c] = columnLabels[k];
        out[r][0] = rowLabels[k];
        out[r][c] = values[k];
    }
    return true;
}

bool ListToMatrix(const PropertyVector& rowLabels, const PropertyVector& columnLabels, const PropertyVector& values,
                  const std::string& labelType, PropertyMatrix& out, std::string& message) {
    if (rowLabels.size() != values.size() || columnLabels.size() != values.size()) {
        message = "ListToMatrix: RowLabels, ColumnLabels, and Values must have same size";
        return false;
    }
    const std::string type = ToUpper(labelType);
    if (type == "NUMBER") return ListToMatrixBy<NumberKeys>(rowLabels, columnLabels, values, out, message);
    if (type == "DATE") return ListToMatrixBy<DateKeys>(rowLabels, columnLabels, values, out, message);
    if (type == "STRING") return ListToMatrixBy<StringKeys>(rowLabels, columnLabels, values, out, message);
    if (type == "INTERVAL") return ListToMatrixBy<IntervalKeys>(rowLabels, columnLabels, values, out, message);
    message = "ListToMatrix: Unknown labeltype :" + labelType;
    return false;
}

bool ReadList(const HostValue* value, PropertyVector& list, const char* failMessage, std::string& message) {
    if (HostValueToPropertyValueList(value, list, false)) return true;
    message = failMessage;
    return false;
}

}  // namespace

OMBRY_EXPORT HostValue* xlMatrixToList(HostValue* rowLabels, HostValue* columnLabels, HostValue* matrix) {
    return AnswerCell([&](std::string& message) -> HostResult {
        PropertyVector rows, columns;
        PropertyMatrix cells;
        if (!ReadList(rowLabels, rows, "Problem reading RowLabels", message) ||
            !ReadList(columnLabels, columns, "Problem reading ColumnLabels", message)) {
            return nullptr;
        }
        if (!HostValueToPropertyValueMatrix(matrix, cells, true, false)) {
            message = "Problem reading Matrix";
            return nullptr;
        }
        PropertyMatrix list;
        if (!MatrixToList(rows, columns, cells, list, message)) return nullptr;
        return NewHostArray(list, true, message);
    });
}

OMBRY_EXPORT HostValue* xlListToMatrix(HostValue* rowLabels, HostValue* columnLabels, HostValue* values,
                                       HostValue* labelType) {
    return AnswerCell([&](std::string& message) -> HostResult {
        PropertyVector rows, columns, cells;
        std::string type = "NUMBER";
        if (!ReadList(rowLabels, rows, "ListToMatrix: Probem reading RowLabels", message) ||
            !ReadList(columnLabels, columns, "ListToMatrix: Problem reading ColumnLabels", message) ||
            !ReadList(values, cells, "ListToMatrix: Problem reading Values", message)) {
            return nullptr;
        }
        if (!IsMissing(labelType) && !HostValueToString(labelType, type)) {
            message = "ListToMatrix: Problem converting LabelType to a string";
            return nullptr;
        }
        PropertyMatrix matrix;
        if (!ListToMatrix(rows, columns, cells, type, matrix, message)) return nullptr;
        return NewHostArray(matrix, true, message);
    });
}
