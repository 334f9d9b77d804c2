// Readers of the cells of the "CURVE" objects, shared by the curve classes;
// not part of the folder's interface.
#pragma once

#include <cstddef>
#include <string>

#include "store/object.h"

// The first value of a body property; an Empty value when it has none.
const PropertyValue& FirstValue(const Object& object, const char* name);

// The column of a market table, which must have at least rows cells (a
// missing column has none, which is enough for no rows): else null with "Err: Column <column> of table
// <table> in curve <curve> is shorter than its Maturity column.".
const PropertyVector* ColumnOfLength(const PropertyTable& table, const char* column, const char* tableName,
                                     std::size_t rows, const std::string& curve, std::string& err);

// Cell row of a column as a number: a text or an empty cell is no number
// ("Err: Column <column> of table <table> in curve <curve> holds <cell> in
// row <row + 1>, which is not a number.").
bool NumberCell(const PropertyVector& column, std::size_t row, const char* columnName, const char* tableName,
                const std::string& curve, double& out, std::string& err);
