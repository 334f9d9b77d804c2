// Building an object from one worksheet grid: a body block of named
// properties, then subtable blocks, each block a run of non-empty rows
// separated from the next by at least one empty row.
//
// Body block: every row holds, after the same number j of empty cells as the
// first row, a text name and at least one value, then only empty cells.
// Subtable block: a row with the subtable name alone, a row of column names
// (texts side by side from column c0), and value rows; each column holds at
// least one value and nothing below its first empty cell. Cells beyond the
// end of a row (a row cut short by an error value) count as empty.
#pragma once

#include <cstddef>
#include <string>

#include "store/object.h"
#include "store/property_value.h"

// Empty, or a text of no characters. Blanks, zero and FALSE are not empty.
bool IsEmptyCell(const PropertyValue& value);
// Every cell empty; a row of no cells is empty.
bool IsEmptyRow(const PropertyVector& row);

// Parse the next block from row (rows of the grid) by its grammar. On
// success the outputs are replaced whole and row is moved to the end of the
// block (its first empty row, or the end of the grid); on failure neither the
// outputs nor row change.
bool ParseBodyBlock(const PropertyMatrix& grid, std::size_t& row, PropertyTable& body);
bool ParseSubtableBlock(const PropertyMatrix& grid, std::size_t& row, std::string& name, PropertyTable& table);

// Builds the object BaseName(name) of type ToUpper(type) from the grid and
// stores it: the body from the first block, then the subtables of the
// following blocks up to the first that is not a valid subtable block (the
// rest of the grid is ignored). A later subtable of the same name replaces an
// earlier one. Fails, storing nothing, when the grid has no valid body.
bool GridToObject(const std::string& name, const std::string& type, const PropertyMatrix& grid,
                  std::string& handle, std::string& error);
