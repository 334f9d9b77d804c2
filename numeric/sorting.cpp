/*
 * Builds the permutation that orders a vector, or sorts the vector itself, ascending or
 * descending. Both indexx overloads hand their comparison to one quicksort template, which moves
 * indices and leaves the values where they are. Sorter picks the comparison from m_Ascending on
 * each call; its index sorts go through indexx, its in-place sorts through std::sort.
 */
#include "numeric/sorting.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

constexpr int kInsertionLimit = 7;  // pieces with fewer than 7 gaps are insertion-sorted
constexpr std::size_t kStackSize = 50;

// indexx for any key type; before must be a strict ordering for the
// median-of-three sentinels to hold, and the scans are bounded besides, so
// an inconsistent order (NaN keys) cannot run past the piece.
template <class Key, class Order>
bool IndexSortImpl(const std::vector<Key>& values, std::vector<int>& indx, Order before,
                   std::string& error) {
    // The permutation holds int indices, so a longer vector cannot be numbered; indx is then left
    // empty.
    if (values.size() > static_cast<std::size_t>(INT_MAX)) {
        indx.clear();
        error = "Err: indexx: too many values to index";
        return false;
    }
    const int n = static_cast<int>(values.size());
    indx.resize(values.size());
    for (int i = 0; i < n; ++i) indx[i] = i;
    auto key = [&](int position) -> const Key& { return values[indx[position]]; };

    std::vector<int> stack;
    stack.reserve(kStackSize);
    int l = 0;
    int ir = n - 1;
    for (;;) {
        if (ir - l < kInsertionLimit) {
            for (int j = l + 1; j <= ir; ++j) {
                const int moving = indx[j];
                const Key& a = values[moving];
                int i = j - 1;
                // The strict comparison stops at an equal key, so ties within a piece keep their
                // relative order.
                for (; i >= l; --i) {
                    if (!before(a, key(i))) break;
                    indx[i + 1] = indx[i];
                }
                indx[i + 1] = moving;
            }
            if (stack.empty()) return true;
            ir = stack.back();
            stack.pop_back();
            l = stack.back();
            stack.pop_back();
            continue;
        }
        const int k = (l + ir) / 2;
        std::swap(indx[k], indx[l + 1]);
        // The three exchanges leave key(l) <= key(l + 1) <= key(ir): the ends then stop the two
        // scans, and the middle one becomes the partitioning key.
        if (before(key(ir), key(l))) std::swap(indx[l], indx[ir]);
        if (before(key(ir), key(l + 1))) std::swap(indx[l + 1], indx[ir]);
        if (before(key(l + 1), key(l))) std::swap(indx[l], indx[l + 1]);
        const int partition = indx[l + 1];
        const Key& a = values[partition];
        int i = l + 1;
        int j = ir;
        for (;;) {
            // Both scans stop at a key equal to a and exchange it, so ties spread over both pieces
            // instead of piling up in one, at the price of stability.
            do ++i; while (i < ir && before(key(i), a));
            do --j; while (j > l && before(a, key(j)));
            if (j < i) break;
            std::swap(indx[i], indx[j]);
        }
        // j is now the last position whose key does not come after a, so the partitioning index
        // goes there for good; l..j-1 and i..ir remain to be sorted.
        indx[l + 1] = indx[j];
        indx[j] = partition;
        // Two entries describe a piece, so 25 can wait; going on with the smaller piece keeps the
        // number waiting within the base-2 logarithm of the length.
        if (stack.size() + 2 > kStackSize) {
            error = "NSTACK too small in indexx.";
            return false;
        }
        // Push the larger piece, go on with the smaller.
        if (ir - i + 1 >= j - l) {
            stack.push_back(i);
            stack.push_back(ir);
            ir = j - 1;
        } else {
            stack.push_back(l);
            stack.push_back(j - 1);
            l = i;
        }
    }
}

// Strict weak orders for std::sort that put NaN last.
bool AscendingNaNLast(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }
// A plain comparison with NaN is false, so without the second half NaN would tie with numbers that
// differ among themselves, which std::sort does not allow.
bool DescendingNaNLast(double a, double b) { return a > b || (!std::isnan(a) && std::isnan(b)); }

}  // namespace

bool LessDouble(double a, double b) { return a < b; }
bool GreaterDouble(double a, double b) { return a > b; }
bool LessString(const std::string& a, const std::string& b) { return a < b; }
bool GreaterString(const std::string& a, const std::string& b) { return b < a; }

bool indexx(const std::vector<double>& values, std::vector<int>& indx, DoubleOrder before,
            std::string& error) {
    return IndexSortImpl(values, indx, before, error);
}

bool indexx(const std::vector<std::string>& values, std::vector<int>& indx, StringOrder before,
            std::string& error) {
    return IndexSortImpl(values, indx, before, error);
}

void Sorter::IndexSort(const std::vector<double>& values, std::vector<int>& indx) const {
    std::string ignored;
    indexx(values, indx, m_Ascending ? LessDouble : GreaterDouble, ignored);
}

void Sorter::IndexSortStrings(const std::vector<std::string>& values,
                              std::vector<int>& indx) const {
    std::string ignored;
    indexx(values, indx, m_Ascending ? LessString : GreaterString, ignored);
}

void Sorter::Sort(std::vector<double>& values) const {
    std::sort(values.begin(), values.end(), m_Ascending ? AscendingNaNLast : DescendingNaNLast);
}

void Sorter::SortStrings(std::vector<std::string>& values) const {
    if (m_Ascending) {
        std::sort(values.begin(), values.end());
    } else {
        std::sort(values.begin(), values.end(), GreaterString);
    }
}
