// Worksheet functions on a matrix laid over an x grid (one value per column)
// and a y grid (one value per row): FillMatrix fills the cells that hold no
// number, InterpMatrixValue and MatrixInterp interpolate at one point.
#include <string>
#include <vector>

#include "numeric/interpolation.h"
#include "sheet/answer.h"
#include "sheet/arguments.h"

namespace {

using Values = std::vector<std::vector<double>>;
// One flag per cell: 1 while the cell is missing, 0 once it is known or filled.
using Flags = std::vector<std::vector<int>>;

// One row (alongRow) or one column of the values and flags, cell k counted
// along the line.
class Line {
public:
    Line(Values& values, Flags& flags, std::size_t index, bool alongRow)
        : m_Values(values), m_Flags(flags), m_Index(index), m_AlongRow(alongRow) {}
    std::size_t Size() const { return m_AlongRow ? m_Values[m_Index].size() : m_Values.size(); }
    double& Value(std::size_t k) { return m_AlongRow ? m_Values[m_Index][k] : m_Values[k][m_Index]; }
    int& Flag(std::size_t k) { return m_AlongRow ? m_Flags[m_Index][k] : m_Flags[k][m_Index]; }

private:
    Values& m_Values;
    Flags& m_Flags;
    std::size_t m_Index;
    bool m_AlongRow;
};

// Fills the missing cells of one line from its known cells over grid (one
// point per cell): cells before the first known cell copy it, cells between
// two known cells p < j are linear in the grid, cells after the last known
// cell copy it. A line without known cells is left alone. Equal grid points
// at p and j with a missing cell between them fail with zeroMessage.
bool FillLine(const std::vector<double>& grid, Line line, std::size_t& filled, const char* zeroMessage,
              std::string& error) {
    const std::size_t n = line.Size();
    bool havePrevious = false;
    std::size_t p = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (line.Flag(j) != 0) continue;
        for (std::size_t k = havePrevious ? p + 1 : 0; k < j; ++k) {
            if (!havePrevious) {
                line.Value(k) = line.Value(j);
            } else {
                const double span = grid[j] - grid[p];
                if (span == 0.0) {
                    error = zeroMessage;
                    return false;
                }
                line.Value(k) =
                    ((grid[k] - grid[p]) / span) * line.Value(j) + ((grid[j] - grid[k]) / span) * line.Value(p);
            }
            line.Flag(k) = 0;
            ++filled;
        }
        havePrevious = true;
        p = j;
    }
    if (!havePrevious) return true;
    for (std::size_t k = p + 1; k < n; ++k) {
        line.Value(k) = line.Value(p);
        line.Flag(k) = 0;
        ++filled;
    }
    return true;
}

// One pass along every row, over the x grid.
bool FillMatrixByRow(const std::vector<double>& xs, const std::vector<double>& /*ys*/, Values& values, Flags& flags,
                     std::size_t& filled, std::string& error) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!FillLine(xs, Line(values, flags, i, true), filled, "Zero denominator in FillMatrixByRow", error)) {
            return false;
        }
    }
    return true;
}

// One pass along every column, over the y grid.
bool FillMatrixByCol(const std::vector<double>& /*xs*/, const std::vector<double>& ys, Values& values, Flags& flags,
                     std::size_t& filled, std::string& error) {
    const std::size_t columns = values.empty() ? 0 : values.front().size();
    for (std::size_t i = 0; i < columns; ++i) {
        if (!FillLine(ys, Line(values, flags, i, false), filled, "Zero denominator in FillMatrixByCol", error)) {
            return false;
        }
    }
    return true;
}

std::size_t CellCount(const Values& values) { return values.size() * (values.empty() ? 0 : values.front().size()); }

// Rows first, then columns (cells filled by the row pass count as known).
bool RowDominated(const std::vector<double>& xs, const std::vector<double>& ys, Values& values, Flags& flags,
                  std::size_t known, std::string& error) {
    std::size_t filled = 0;
    if (!FillMatrixByRow(xs, ys, values, flags, filled, error)) return false;
    if (!FillMatrixByCol(xs, ys, values, flags, filled, error)) return false;
    if (filled + known != CellCount(values)) {
        error = "RowDominated: Matrix not filled";
        return false;
    }
    return true;
}

// Columns first, then rows.
bool ColDominated(const std::vector<double>& xs, const std::vector<double>& ys, Values& values, Flags& flags,
                  std::size_t known, std::string& error) {
    std::size_t filled = 0;
    if (!FillMatrixByCol(xs, ys, values, flags, filled, error)) return false;
    if (!FillMatrixByRow(xs, ys, values, flags, filled, error)) return false;
    if (filled + known != CellCount(values)) {
        error = "ColDominated: Matrix not filled";
        return false;
    }
    return true;
}

// The mean of the row-dominated and the column-dominated fill in every cell.
bool AverageDominated(const std::vector<double>& xs, const std::vector<double>& ys, Values& values, Flags& flags,
                      std::size_t known, std::string& error) {
    Values byRows = values;
    Flags rowFlags = flags;
    if (!RowDominated(xs, ys, byRows, rowFlags, known, error)) return false;
    if (!ColDominated(xs, ys, values, flags, known, error)) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t j = 0; j < values[i].size(); ++j) values[i][j] = (byRows[i][j] + values[i][j]) * 0.5;
    }
    return true;
}

bool IsKnown(const PropertyValue& value) { return value.IsNumber(); }

// Fills every cell of matrix (rows of values over yRange, one value per
// point of xRange) that holds no number; method 1 rows then columns, 2
// columns then rows, 3 the mean of both. On failure matrix is unchanged.
bool FillMatrix(const PropertyVector& xRange, const PropertyVector& yRange, PropertyMatrix& matrix, int method,
                std::string& error) {
    if (matrix.empty()) {
        error = "FillMatrix: matrix is empty";
        return false;
    }
    if (!IsRectangular(matrix)) {
        error = "Matrix badly formed";
        return false;
    }
    if (matrix.front().empty()) {
        error = "FillMatrix: matrix is empty";
        return false;
    }
    if (xRange.size() != matrix.front().size()) {
        error = "size(XRange) != Cols(Matrix)";
        return false;
    }
    if (yRange.size() != matrix.size()) {
        error = "size(YRange) != Rows(Matrix)";
        return false;
    }
    Flags flags(matrix.size(), std::vector<int>(matrix.front().size(), 1));
    std::size_t known = 0;
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        for (std::size_t j = 0; j < matrix[i].size(); ++j) {
            if (!IsKnown(matrix[i][j])) continue;
            flags[i][j] = 0;
            ++known;
        }
    }
    if (known == 0) {
        error = "FillMatrix: no values to iterpolate from";
        return false;
    }
    const std::vector<double> xs = ToDoubleVector(xRange);
    const std::vector<double> ys = ToDoubleVector(yRange);
    Values values = ToDoubleMatrix(matrix);
    // Missing cells start at 0.0 whatever their payload; they are all overwritten.
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t j = 0; j < values[i].size(); ++j) {
            if (flags[i][j] != 0) values[i][j] = 0.0;
        }
    }
    bool done = false;
    switch (method) {
        case 1: done = RowDominated(xs, ys, values, flags, known, error); break;
        case 2: done = ColDominated(xs, ys, values, flags, known, error); break;
        case 3: done = AverageDominated(xs, ys, values, flags, known, error); break;
        default: error = "FillMatrix: Unsupported interpolaton method"; return false;
    }
    if (!done) return false;
    FromDoubleMatrix(matrix, values);
    return true;
}

// True when the grid is strictly ascending or strictly descending (a grid
// of one point is both). Repeated neighbours would divide by zero in the
// interpolation, and an unordered grid has no interval to interpolate in.
bool IsStrictlyMonotone(const std::vector<double>& grid) {
    bool ascending = true;
    bool descending = true;
    for (std::size_t k = 1; k < grid.size(); ++k) {
        ascending = ascending && grid[k - 1] < grid[k];
        descending = descending && grid[k - 1] > grid[k];
    }
    return ascending || descending;
}

// Bilinear interpolation at (x, y) in a matrix that carries its x grid in
// its first row and its y grid in its first column (the corner is not used).
// Empty and String cells count as 0.0.
bool MatrixInterp(double x, double y, const PropertyMatrix& matrix, double& result, std::string& error) {
    if (!IsRectangular(matrix)) {
        error = "Matrix badly formed";
        return false;
    }
    if (matrix.size() < 2 || matrix.front().size() < 2) {
        error = "Matrix must be at least 2x2";
        return false;
    }
    std::vector<double> xs;
    for (std::size_t j = 1; j < matrix.front().size(); ++j) xs.push_back(matrix.front()[j].GetDouble());
    std::vector<double> ys;
    Values values;
    for (std::size_t i = 1; i < matrix.size(); ++i) {
        ys.push_back(matrix[i].front().GetDouble());
        std::vector<double> row;
        for (std::size_t j = 1; j < matrix[i].size(); ++j) row.push_back(matrix[i][j].GetDouble());
        values.push_back(std::move(row));
    }
    if (!IsStrictlyMonotone(xs)) {
        error = "Err: The first row of Matrix must be strictly ascending or strictly descending.";
        return false;
    }
    if (!IsStrictlyMonotone(ys)) {
        error = "Err: The first column of Matrix must be strictly ascending or strictly descending.";
        return false;
    }
    return Interp2D(xs, ys, values, x, y, 5, result, error);
}

// The grid checks that InterpMatrixValue leaves to its callers.
bool CheckGrids(const PropertyVector& xRange, const PropertyVector& yRange, std::string& error) {
    if (!IsStrictlyMonotone(ToDoubleVector(xRange))) {
        error = "Err: XRange must be strictly ascending or strictly descending.";
        return false;
    }
    if (!IsStrictlyMonotone(ToDoubleVector(yRange))) {
        error = "Err: YRange must be strictly ascending or strictly descending.";
        return false;
    }
    return true;
}

bool ReadGrid(const HostValue* range, PropertyVector& grid, const char* failMessage, std::string& message) {
    if (HostValueToPropertyValueList(range, grid, false)) return true;
    message = failMessage;
    return false;
}

// InterpMethod: 1 when Missing, else an integer (numbers truncated).
bool ReadMethod(const HostValue* value, int& method, std::string& message) {
    method = 1;
    if (IsMissing(value) || HostValueToInt(value, method, true)) return true;
    message = "Problem reading InterpMethod";
    return false;
}

bool ReadMatrix(const HostValue* value, PropertyMatrix& matrix, bool allowEmpty, std::string& message) {
    if (HostValueToPropertyValueMatrix(value, matrix, true, allowEmpty)) return true;
    message = "Problem reading Matrix";
    return false;
}

}  // namespace

OMBRY_EXPORT HostValue* xlFillMatrix(HostValue* xRange, HostValue* yRange, HostValue* matrix,
                                     HostValue* interpMethod) {
    return AnswerCell([&](std::string& message) -> HostResult {
        PropertyVector xs, ys;
        PropertyMatrix rows;
        int method = 1;
        if (!ReadGrid(xRange, xs, "Problem reading XRange", message) ||
            !ReadGrid(yRange, ys, "Problem reading YRange", message) ||
            !ReadMatrix(matrix, rows, true, message) || !ReadMethod(interpMethod, method, message)) {
            return nullptr;
        }
        if (!FillMatrix(xs, ys, rows, method, message)) return nullptr;
        return NewHostArray(rows, true, message);
    });
}

OMBRY_EXPORT HostValue* xlInterpMatrixValue(HostValue* xRange, HostValue* yRange, HostValue* matrix,
                                            HostValue* xValue, HostValue* yValue, HostValue* interpMethod) {
    return AnswerCell([&](std::string& message) -> HostResult {
        PropertyVector xs, ys;
        PropertyMatrix rows;
        double x = 0.0, y = 0.0;
        int method = 1;
        if (!ReadGrid(xRange, xs, "Problem reading XRange", message) ||
            !ReadGrid(yRange, ys, "Problem reading YRange", message) ||
            !ReadMatrix(matrix, rows, false, message) || !ReadNumber(xValue, x, "Problem reading XValue", message) ||
            !ReadNumber(yValue, y, "Problem reading YValue", message) || !ReadMethod(interpMethod, method, message)) {
            return nullptr;
        }
        double result = 0.0;
        if (!CheckGrids(xs, ys, message) || !InterpMatrixValue(xs, ys, rows, x, y, method, result, message)) {
            return nullptr;
        }
        return NewHostNumber(result);
    });
}

OMBRY_EXPORT HostValue* xlMatrixInterp(HostValue* yValue, HostValue* xValue, HostValue* matrix) {
    return AnswerCell([&](std::string& message) -> HostResult {
        double x = 0.0, y = 0.0;
        PropertyMatrix rows;
        if (!ReadNumber(yValue, y, "Problem reading YValue", message) ||
            !ReadNumber(xValue, x, "Problem reading XValue", message) || !ReadMatrix(matrix, rows, true, message)) {
            return nullptr;
        }
        double result = 0.0;
        if (!MatrixInterp(x, y, rows, result, message)) return nullptr;
        return NewHostNumber(result);
    });
}
