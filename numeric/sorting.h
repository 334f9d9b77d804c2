// Index sorting of numbers and strings: the permutation that orders a
// vector, ascending or descending, without moving the data.
#pragma once

#include <string>
#include <vector>

// Strict orderings: before(x, y) is true when x comes strictly before y.
bool LessDouble(double a, double b);
bool GreaterDouble(double a, double b);
// The standard string ordering: byte-wise, a prefix before its extensions,
// case significant (so "B" < "a").
bool LessString(const std::string& a, const std::string& b);
bool GreaterString(const std::string& a, const std::string& b);

using DoubleOrder = bool (*)(double, double);
using StringOrder = bool (*)(const std::string&, const std::string&);

// Quicksort of an index vector (median-of-three partitioning, straight
// insertion for pieces of at most 7 elements, a pending stack of 50 entries):
// afterwards values[indx[0]], values[indx[1]], ... are in the order given by
// before. indx is resized to the number of values. Equal keys keep their
// input order when there are at most 7 values; longer inputs give no such
// guarantee. Fails with "NSTACK too small in indexx." (beyond about 10^8
// values), leaving indx only partly ordered.
bool indexx(const std::vector<double>& values, std::vector<int>& indx, DoubleOrder before,
            std::string& error);
bool indexx(const std::vector<std::string>& values, std::vector<int>& indx, StringOrder before,
            std::string& error);

class Sorter {
public:
    Sorter() = default;

    // indx receives the order of values by indexx (ascending when
    // m_Ascending is true). The message of indexx is discarded.
    void IndexSort(const std::vector<double>& values, std::vector<int>& indx) const;
    void IndexSortStrings(const std::vector<std::string>& values, std::vector<int>& indx) const;
    // Sort the values themselves (not stable); NaN values go last.
    void Sort(std::vector<double>& values) const;
    void SortStrings(std::vector<std::string>& values) const;

    bool m_Ascending = true;
};
