#include "store/grid.h"

#include <vector>

#include "store/text.h"

namespace {

// Cell c of a row; a position beyond the row's end (a row cut short by an
// error value) is empty, so that no test ever reads past a row.
bool IsEmptyAt(const PropertyVector& row, std::size_t c) { return c >= row.size() || IsEmptyCell(row[c]); }

// Index of the first non-empty cell from `from` on, or the row's length.
std::size_t FirstNonEmpty(const PropertyVector& row, std::size_t from) {
    std::size_t c = from;
    while (c < row.size() && IsEmptyCell(row[c])) ++c;
    return c;
}

// Index of the first empty cell from `from` on, or the row's length.
std::size_t FirstEmpty(const PropertyVector& row, std::size_t from) {
    std::size_t c = from;
    while (c < row.size() && !IsEmptyCell(row[c])) ++c;
    return c;
}

bool AllEmptyFrom(const PropertyVector& row, std::size_t from) { return FirstNonEmpty(row, from) >= row.size(); }

// First row from `row` on that is not empty, or the grid's length.
std::size_t SkipEmptyRows(const PropertyMatrix& grid, std::size_t row) {
    while (row < grid.size() && IsEmptyRow(grid[row])) ++row;
    return row;
}

// The first empty row after begin, or the grid's length.
std::size_t BlockEnd(const PropertyMatrix& grid, std::size_t begin) {
    std::size_t end = begin;
    while (end < grid.size() && !IsEmptyRow(grid[end])) ++end;
    return end;
}

}  // namespace

bool IsEmptyCell(const PropertyValue& value) {
    return value.IsEmpty() || (value.IsString() && value.GetString().empty());
}

bool IsEmptyRow(const PropertyVector& row) { return AllEmptyFrom(row, 0); }

bool ParseBodyBlock(const PropertyMatrix& grid, std::size_t& row, PropertyTable& body) {
    const std::size_t begin = SkipEmptyRows(grid, row);
    if (begin == grid.size()) return false;
    const std::size_t end = BlockEnd(grid, begin);
    // The first row sets the indentation j; every row must have its name at j.
    const std::size_t j = FirstNonEmpty(grid[begin], 0);
    for (std::size_t r = begin; r < end; ++r) {
        if (FirstNonEmpty(grid[r], 0) != j || IsEmptyAt(grid[r], j) || !grid[r][j].IsString()) return false;
    }
    std::vector<std::size_t> valueEnds;
    for (std::size_t r = begin; r < end; ++r) {
        const std::size_t k = FirstEmpty(grid[r], j + 1);
        if (k == j + 1 || !AllEmptyFrom(grid[r], k)) return false;
        valueEnds.push_back(k);
    }
    PropertyTable parsed;
    for (std::size_t r = begin; r < end; ++r) {
        const PropertyVector& cells = grid[r];
        parsed.At(cells[j].GetString()) = PropertyVector(cells.begin() + static_cast<std::ptrdiff_t>(j + 1),
                                                         cells.begin() + static_cast<std::ptrdiff_t>(valueEnds[r - begin]));
    }
    body = std::move(parsed);
    row = end;
    return true;
}

bool ParseSubtableBlock(const PropertyMatrix& grid, std::size_t& row, std::string& name, PropertyTable& table) {
    const std::size_t begin = SkipEmptyRows(grid, row);
    if (begin == grid.size()) return false;
    const std::size_t end = BlockEnd(grid, begin);
    if (end - begin < 3) return false;

    const PropertyVector& nameRow = grid[begin];
    const std::size_t nameColumn = FirstNonEmpty(nameRow, 0);
    if (!nameRow[nameColumn].IsString() || !AllEmptyFrom(nameRow, nameColumn + 1)) return false;

    const PropertyVector& header = grid[begin + 1];
    const std::size_t c0 = FirstNonEmpty(header, 0);
    const std::size_t c1 = FirstEmpty(header, c0 + 1);
    if (!AllEmptyFrom(header, c1)) return false;
    for (std::size_t c = c0; c < c1; ++c) {
        if (!header[c].IsString()) return false;
    }

    // Each column runs down from the first value row to its first empty cell;
    // nothing may stand below that cell within the block.
    const std::size_t firstValueRow = begin + 2;
    std::vector<std::size_t> stops;
    for (std::size_t c = c0; c < c1; ++c) {
        std::size_t stop = firstValueRow;
        while (stop < end && !IsEmptyAt(grid[stop], c)) ++stop;
        if (stop == firstValueRow) return false;
        for (std::size_t r = stop + 1; r < end; ++r) {
            if (!IsEmptyAt(grid[r], c)) return false;
        }
        stops.push_back(stop);
    }

    PropertyTable parsed;
    for (std::size_t c = c0; c < c1; ++c) {
        PropertyVector column;
        for (std::size_t r = firstValueRow; r < stops[c - c0]; ++r) column.push_back(grid[r][c]);
        parsed.At(header[c].GetString()) = std::move(column);
    }
    name = nameRow[nameColumn].GetString();
    table = std::move(parsed);
    row = end;
    return true;
}

bool GridToObject(const std::string& name, const std::string& type, const PropertyMatrix& grid,
                  std::string& handle, std::string& error) {
    Object object;
    object.m_Name = BaseName(name);
    object.m_Type = ToUpper(type);
    std::size_t row = 0;
    if (!ParseBodyBlock(grid, row, object.m_Body)) {
        error = "Err: Grid does not have a valid body";
        return false;
    }
    // The subtables end silently at the first block that is not one.
    std::string tableName;
    PropertyTable table;
    while (ParseSubtableBlock(grid, row, tableName, table)) object.m_Subtables.At(tableName) = table;
    handle = ObjectPool::Instance().Add(object.m_Name, object.m_Type, object);
    return true;
}
