// Worksheet functions that reshape and combine ranges: ColSort, Resize,
// MakeVector, MakeMatrix, Append, QVTranspose and MakeGrid. They touch no
// object and keep no state; each reads its arguments in order and the first
// failure is the cell's value.
#include <array>
#include <string>
#include <vector>

#include "numeric/sorting.h"
#include "sheet/answer.h"

namespace {

constexpr const char* kRangeUnreadable = "Err: Could not convert Range to a property value matrix.";

// Values poured row-major into rows of a fixed length until a given number
// of rows is finished. Memory grows only with the values poured in, never
// with the sizes asked for.
class RowPour {
public:
    // rows and columns must be at least 1.
    RowPour(int rows, int columns) : m_Rows(rows), m_Columns(columns) {}

    // Adds the values of the vectors in order; true as soon as the last row is
    // finished (the values after it are not taken).
    bool Add(const PropertyMatrix& vectors) {
        for (const PropertyVector& vector : vectors) {
            for (const PropertyValue& value : vector) {
                m_Current.push_back(value);
                if (static_cast<int>(m_Current.size()) < m_Columns) continue;
                m_Finished.push_back(std::move(m_Current));
                m_Current.clear();
                if (Full()) return true;
            }
        }
        return Full();
    }
    bool Full() const { return static_cast<int>(m_Finished.size()) == m_Rows; }
    const PropertyMatrix& Finished() const { return m_Finished; }

private:
    int m_Rows;
    int m_Columns;
    PropertyVector m_Current;
    PropertyMatrix m_Finished;
};

// The row positions of key in sorted order. A String first value sorts the
// column by display texts (byte order); otherwise by numbers, where a String
// further down counts by its numeric payload, 0.
std::vector<int> SortOrder(const PropertyVector& key, bool ascending) {
    Sorter sorter;
    sorter.m_Ascending = ascending;
    std::vector<int> order;
    if (key.front().IsString()) {
        std::vector<std::string> texts;
        texts.reserve(key.size());
        for (const PropertyValue& value : key) texts.push_back(value.ToString());
        sorter.IndexSortStrings(texts, order);
    } else {
        std::vector<double> numbers;
        numbers.reserve(key.size());
        for (const PropertyValue& value : key) numbers.push_back(value.GetDouble());
        sorter.IndexSort(numbers, order);
    }
    return order;
}

// Every column taken in the given order of positions; false when a column is
// not as long as the order.
bool PermuteColumns(const PropertyMatrix& columns, const std::vector<int>& order, PropertyMatrix& sorted,
                    std::string& message) {
    for (const PropertyVector& column : columns) {
        if (column.size() != order.size()) {
            message = "Range must be a rectangle";
            return false;
        }
        PropertyVector permuted;
        permuted.reserve(column.size());
        for (int position : order) permuted.push_back(column[static_cast<std::size_t>(position)]);
        sorted.push_back(std::move(permuted));
    }
    return true;
}

// Row i cut or padded with empty texts to columns values, and rows cut or
// padded with rows of empty texts to rows rows. Both sizes at least 1.
PropertyMatrix ResizeRows(const PropertyMatrix& read, int rows, int columns) {
    const PropertyValue blank{std::string()};
    PropertyMatrix result(static_cast<std::size_t>(rows), PropertyVector(static_cast<std::size_t>(columns), blank));
    for (std::size_t i = 0; i < result.size() && i < read.size(); ++i) {
        for (std::size_t j = 0; j < result[i].size() && j < read[i].size(); ++j) result[i][j] = read[i][j];
    }
    return result;
}

// Reads a range by rows without empty values into the end of rows.
bool AppendRange(const HostValue* range, PropertyMatrix& rows, const char* failMessage, std::string& message) {
    PropertyMatrix read;
    if (!HostValueToPropertyValueMatrix(range, read, true, false)) {
        message = failMessage;
        return false;
    }
    for (PropertyVector& row : read) rows.push_back(std::move(row));
    return true;
}

}  // namespace

OMBRY_EXPORT HostValue* xlSort(HostValue* range, HostValue* sortCol, HostValue* ascend) {
    return AnswerCell([&](std::string& message) -> HostResult {
        PropertyMatrix columns;
        if (!HostValueToPropertyValueMatrix(range, columns, false, false)) {
            message = kRangeUnreadable;
            return nullptr;
        }
        int column = 1;
        if (!IsMissing(sortCol)) {
            if (!HostValueToInt(sortCol, column, true)) {
                message = "Err: Could not convert SortCol to an integer.";
                return nullptr;
            }
        }
        if (column <= 0 || static_cast<std::size_t>(column) > columns.size()) {
            message = "Err: SortCol is out of bounds";
            return nullptr;
        }
        double ascending = 1.0;
        if (!IsMissing(ascend) && !HostValueToDouble(ascend, ascending)) {
            message = "Err: Could not convert Ascend to a float";
            return nullptr;
        }
        const std::vector<int> order = SortOrder(columns[static_cast<std::size_t>(column) - 1], ascending != 0.0);
        PropertyMatrix sorted;
        if (!PermuteColumns(columns, order, sorted, message)) return nullptr;
        return NewHostArray(sorted, false, message);
    });
}

OMBRY_EXPORT HostValue* xlResize(HostValue* range, HostValue* rowCount, HostValue* columnCount) {
    return AnswerCell([&](std::string& message) -> HostResult {
        PropertyMatrix rows;
        if (!HostValueToPropertyValueMatrix(range, rows, true, false)) {
            message = kRangeUnreadable;
            return nullptr;
        }
        int newRows = 0;
        if (!HostValueToInt(rowCount, newRows, true)) {
            message = "Err: Could not convert Rows to an integer.";
            return nullptr;
        }
        if (newRows < 0) {
            message = "Err: Rows cannot be negative.";
            return nullptr;
        }
        int newColumns = 0;
        if (!HostValueToInt(columnCount, newColumns, true)) {
            message = "Err: Could not convert Cols to an integer.";
            return nullptr;
        }
        if (newColumns < 0) {
            message = "Err: Cols cannot be negative.";
            return nullptr;
        }
        if (newRows == 0 || newColumns == 0) return NewHostString("");
        // The host's size limit is checked before the padded rows are built,
        // so a huge size is refused instead of exhausting memory.
        if (!CheckHostArraySize(newRows, newColumns, message)) return nullptr;
        return NewHostArray(ResizeRows(rows, newRows, newColumns), true, message);
    });
}

OMBRY_EXPORT HostValue* xlMakeVector(HostValue* v1, HostValue* v2, HostValue* v3, HostValue* v4, HostValue* v5,
                                     HostValue* v6, HostValue* v7, HostValue* v8, HostValue* v9, HostValue* v10,
                                     HostValue* v11, HostValue* v12, HostValue* v13, HostValue* v14,
                                     HostValue* v15, HostValue* v16, HostValue* v17, HostValue* v18,
                                     HostValue* v19, HostValue* v20) {
    const std::array<HostValue*, 20> args{v1,  v2,  v3,  v4,  v5,  v6,  v7,  v8,  v9,  v10,
                                          v11, v12, v13, v14, v15, v16, v17, v18, v19, v20};
    return AnswerCell([&](std::string& message) -> HostResult {
        PropertyVector values;
        for (HostValue* arg : args) {
            if (IsMissing(arg)) continue;
            PropertyValue value;
            if (!HostValueToPropertyValue(arg, value, false)) {
                message = "Problem coverting Val to PropertyValue";
                return nullptr;
            }
            values.push_back(std::move(value));
        }
        return NewHostArrayFromList(values, true, message);
    });
}

OMBRY_EXPORT HostValue* xlMakeMatrix(HostValue* rowCount, HostValue* columnCount, HostValue* v1, HostValue* v2,
                                     HostValue* v3, HostValue* v4, HostValue* v5, HostValue* v6, HostValue* v7,
                                     HostValue* v8, HostValue* v9, HostValue* v10, HostValue* v11,
                                     HostValue* v12, HostValue* v13, HostValue* v14, HostValue* v15,
                                     HostValue* v16, HostValue* v17, HostValue* v18) {
    const std::array<HostValue*, 18> args{v1,  v2,  v3,  v4,  v5,  v6,  v7,  v8,  v9,
                                          v10, v11, v12, v13, v14, v15, v16, v17, v18};
    return AnswerCell([&](std::string& message) -> HostResult {
        int rows = 0;
        if (!HostValueToInt(rowCount, rows, true)) {
            message = "Problem converting Rows to an integer";
            return nullptr;
        }
        if (rows <= 0) {
            message = "Rows <= 0 in MakeMatrix";
            return nullptr;
        }
        int columns = 0;
        if (!HostValueToInt(columnCount, columns, true)) {
            message = "Problem converting Columns to an integer";
            return nullptr;
        }
        if (columns <= 0) {
            message = "Columns <= 0 in MakeMatrix";
            return nullptr;
        }
        RowPour pour(rows, columns);
        for (HostValue* arg : args) {
            // A Missing Val is not skipped: it fails like any unreadable one.
            PropertyMatrix vectors;
            if (!HostValueToPropertyValueMatrix(arg, vectors, true, false)) {
                message = "Problem converting Val to a matrix";
                return nullptr;
            }
            if (pour.Add(vectors)) return NewHostArray(pour.Finished(), true, message);
        }
        message = "MakeMatrix: Not enough Vals to fill matrix";
        return nullptr;
    });
}

OMBRY_EXPORT HostValue* xlAppend(HostValue* range1, HostValue* range2, HostValue* range3, HostValue* range4) {
    return AnswerCell([&](std::string& message) -> HostResult {
        PropertyMatrix rows;
        if (!AppendRange(range1, rows, "Append: Problem reading Range1", message)) return nullptr;
        if (!AppendRange(range2, rows, "Append: Problem reading Range2", message)) return nullptr;
        if (!IsMissing(range3) && !AppendRange(range3, rows, "Append: Problem reading Range3", message)) {
            return nullptr;
        }
        if (!IsMissing(range4) && !AppendRange(range4, rows, "Append: Problem reading Range4", message)) {
            return nullptr;
        }
        return NewHostArray(rows, true, message);
    });
}

OMBRY_EXPORT HostValue* xlQVTranspose(HostValue* range) {
    return AnswerCell([&](std::string& message) -> HostResult {
        PropertyMatrix rows;
        if (!HostValueToPropertyValueMatrix(range, rows, true, true)) {
            message = "QVTranspose: Problem reading Range";
            return nullptr;
        }
        return NewHostArray(rows, false, message);
    });
}

OMBRY_EXPORT HostValue* xlMakeGrid(HostValue* rowCount, HostValue* columnCount, HostValue* range) {
    return AnswerCell([&](std::string& message) -> HostResult {
        int rows = 0;
        if (!HostValueToInt(rowCount, rows, true)) {
            message = "Problem converting Rows to an integer";
            return nullptr;
        }
        int columns = 0;
        if (!HostValueToInt(columnCount, columns, true)) {
            message = "Problem converting Columns to an integer";
            return nullptr;
        }
        PropertyMatrix vectors;
        if (!HostValueToPropertyValueMatrix(range, vectors, true, false)) {
            message = "Problem reading Range";
            return nullptr;
        }
        // A size of 0 or below never finishes a grid, whatever Range holds.
        if (rows > 0 && columns > 0) {
            RowPour pour(rows, columns);
            if (pour.Add(vectors)) return NewHostArray(pour.Finished(), true, message);
        }
        message = "MakeGrid: Not enough elements in Range to fill grid";
        return nullptr;
    });
}
