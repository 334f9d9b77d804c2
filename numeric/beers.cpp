/*
 * Turns coarse data into values at one fifth of the spacing, either splitting group totals into
 * fifths or filling in between points, by fixed linear combinations of neighbouring inputs. Each
 * public function checks the minimum input length, then passes an ordinary or modified weight
 * table to a shared routine. That routine uses special panels for the two intervals at either end
 * and slides one middle panel over the rest. Nothing is kept between calls, and the tables are
 * only read.
 */
#include "numeric/beers.h"

#include <array>
#include <cstddef>

namespace {

// A panel: five rows of weights on five consecutive groups (subdivision) or
// six consecutive points (interpolation). The last point panel has a sixth row.
template <std::size_t Columns>
using Row = std::array<double, Columns>;
template <std::size_t Columns>
using Panel = std::vector<Row<Columns>>;

// First, second and middle panels as published (four decimals); the two end
// panels are their mirror images, built below.
template <std::size_t Columns>
struct LeadingPanels {
    // Panel 0 serves the first interval, panel 1 the second, and the middle panel each interval
    // with enough neighbours on both sides. Row r of a panel gives the r-th fifth of its interval.
    Panel<Columns> first, second, middle;
};

// Down the rows of a panel, the weights on the group being split add to 1 and those on its
// neighbours cancel, so the five parts add back to the group total up to rounding. With every
// group equal to 100, the first row gives 33.33 - 16.36 - 2.10 + 7.96 - 2.83 = 20.
const LeadingPanels<5> kOrdinaryGroups = {
    {{0.3333, -0.1636, -0.0210, 0.0796, -0.0283},
     {0.2595, -0.0780, 0.0130, 0.0100, -0.0045},
     {0.1924, 0.0064, 0.0184, -0.0256, 0.0084},
     {0.1329, 0.0844, 0.0054, -0.0356, 0.0129},
     {0.0819, 0.1508, -0.0158, -0.0284, 0.0115}},
    {{0.0404, 0.2000, -0.0344, -0.0128, 0.0068},
     {0.0093, 0.2268, -0.0402, 0.0028, 0.0013},
     {-0.0108, 0.2272, -0.0248, 0.0112, -0.0028},
     {-0.0198, 0.1992, 0.0172, 0.0072, -0.0038},
     {-0.0191, 0.1468, 0.0822, -0.0084, -0.0015}},
    {{-0.0117, 0.0804, 0.1570, -0.0284, 0.0027},
     {-0.0020, 0.0160, 0.2200, -0.0400, 0.0060},
     {0.0050, -0.0280, 0.2460, -0.0280, 0.0050},
     {0.0060, -0.0400, 0.2200, 0.0160, -0.0020},
     {0.0027, -0.0284, 0.1570, 0.0804, -0.0117}},
};

const LeadingPanels<5> kModifiedGroups = {
    {{0.3332, -0.1938, 0.0702, -0.0118, 0.0022},
     {0.2569, -0.0753, 0.0205, -0.0027, 0.0006},
     {0.1903, 0.0216, -0.0146, 0.0032, -0.0005},
     {0.1334, 0.0969, -0.0351, 0.0059, -0.0011},
     {0.0862, 0.1506, -0.0410, 0.0054, -0.0012}},
    {{0.0486, 0.1831, -0.0329, 0.0021, -0.0009},
     {0.0203, 0.1955, -0.0123, -0.0031, -0.0004},
     {0.0008, 0.1893, 0.0193, -0.0097, 0.0003},
     {-0.0108, 0.1677, 0.0577, -0.0153, 0.0007},
     {-0.0159, 0.1354, 0.0972, -0.0170, 0.0003}},
    {{-0.0160, 0.0973, 0.1321, -0.0121, -0.0013},
     {-0.0129, 0.0590, 0.1564, 0.0018, -0.0043},
     {-0.0085, 0.0260, 0.1650, 0.0260, -0.0085},
     {-0.0043, 0.0018, 0.1564, 0.0590, -0.0129},
     {-0.0013, -0.0121, 0.1321, 0.0973, -0.0160}},
};

// Row 0 of each panel puts weight 1 on a single point, so the result passes through the given
// points exactly.
const LeadingPanels<6> kOrdinaryPoints = {
    {{1.0000, 0.0000, 0.0000, 0.0000, 0.0000, 0.0000},
     {0.6667, 0.4969, -0.1426, -0.1006, 0.1079, -0.0283},
     {0.4072, 0.8344, -0.2336, -0.0976, 0.1224, -0.0328},
     {0.2148, 1.0204, -0.2456, -0.0536, 0.0884, -0.0244},
     {0.0819, 1.0689, -0.1666, -0.0126, 0.0399, -0.0115}},
    {{0.0000, 1.0000, 0.0000, 0.0000, 0.0000, 0.0000},
     {-0.0404, 0.8404, 0.2344, -0.0216, -0.0196, 0.0068},
     {-0.0497, 0.6229, 0.5014, -0.0646, -0.0181, 0.0081},
     {-0.0389, 0.3849, 0.7534, -0.1006, -0.0041, 0.0053},
     {-0.0191, 0.1659, 0.9354, -0.0906, 0.0069, 0.0015}},
    {{0.0000, 0.0000, 1.0000, 0.0000, 0.0000, 0.0000},
     {0.0117, -0.0921, 0.9234, 0.1854, -0.0311, 0.0027},
     {0.0137, -0.1101, 0.7194, 0.4454, -0.0771, 0.0087},
     {0.0087, -0.0771, 0.4454, 0.7194, -0.1101, 0.0137},
     {0.0027, -0.0311, 0.1854, 0.9234, -0.0921, 0.0117}},
};

// Row 0 of the middle panel spreads its weight over five points, so inner points are replaced by
// smoothed values. The first two points, and by mirroring the last two, are reproduced.
const LeadingPanels<6> kModifiedPoints = {
    {{1.0000, 0.0000, 0.0000, 0.0000, 0.0000, 0.0000},
     {0.6668, 0.5270, -0.2640, 0.0820, -0.0140, 0.0022},
     {0.4099, 0.8592, -0.3598, 0.1052, -0.0173, 0.0028},
     {0.2196, 1.0279, -0.3236, 0.0874, -0.0136, 0.0023},
     {0.0862, 1.0644, -0.1916, 0.0464, -0.0066, 0.0012}},
    {{0.0000, 1.0000, 0.0000, 0.0000, 0.0000, 0.0000},
     {-0.0486, 0.8655, 0.2160, -0.0350, 0.0030, -0.0009},
     {-0.0689, 0.6903, 0.4238, -0.0442, 0.0003, -0.0013},
     {-0.0697, 0.5018, 0.5938, -0.0152, -0.0097, -0.0010},
     {-0.0589, 0.3233, 0.7038, 0.0578, -0.0257, -0.0003}},
    {{-0.0430, 0.1720, 0.7420, 0.1720, -0.0430, 0.0000},
     {-0.0270, 0.0587, 0.7072, 0.3162, -0.0538, -0.0013},
     {-0.0141, -0.0132, 0.6098, 0.4708, -0.0477, -0.0056},
     {-0.0056, -0.0477, 0.4708, 0.6098, -0.0132, -0.0141},
     {-0.0013, -0.0538, 0.3162, 0.7072, 0.0587, -0.0270}},
};

template <std::size_t Columns>
Row<Columns> Reversed(const Row<Columns>& row) {
    Row<Columns> out{};
    for (std::size_t c = 0; c < Columns; ++c) out[c] = row[Columns - 1 - c];
    return out;
}

// Rows first..last of a panel taken in reverse order, each with its columns
// reversed: the panel seen from the other end of the data.
template <std::size_t Columns>
Panel<Columns> MirrorRows(const Panel<Columns>& panel, int from, int to) {
    Panel<Columns> out;
    // The index is signed because the count runs down to and includes 0; an unsigned one would
    // wrap and never end the loop.
    for (int r = from; r >= to; --r) out.push_back(Reversed(panel[r]));
    return out;
}

// values[start + r] = row r of panel applied to data[offset .. offset+Columns-1].
template <std::size_t Columns>
void ApplyPanel(const Panel<Columns>& panel, const std::vector<double>& data, std::size_t offset,
                std::size_t start, std::vector<double>& values) {
    // Nothing is bounds-checked here: the caller must keep offset + Columns within data and start
    // + panel.size() within values.
    for (std::size_t r = 0; r < panel.size(); ++r) {
        double sum = 0.0;
        for (std::size_t c = 0; c < Columns; ++c) sum += panel[r][c] * data[offset + c];
        values[start + r] = sum;
    }
}

void Subdivide(const LeadingPanels<5>& p, const std::vector<double>& groups,
               std::vector<double>& values) {
    const std::size_t n = groups.size();
    const Panel<5> nextToLast = MirrorRows(p.second, 4, 0);
    const Panel<5> last = MirrorRows(p.first, 4, 0);
    // Results go to a local vector, so values may be the same object as groups without overwriting
    // input still to be read.
    std::vector<double> out(5 * n);
    ApplyPanel(p.first, groups, 0, 0, out);
    ApplyPanel(p.second, groups, 0, 5, out);
    // The window starts two groups back, so group g falls on the centre column. With n = 6, g = 2
    // and 3 fill 10..19, and the end panels fill 20..29 from groups 1..5. With n = 5 all panels
    // read the same five groups.
    for (std::size_t g = 2; g + 2 < n; ++g) ApplyPanel(p.middle, groups, g - 2, 5 * g, out);
    ApplyPanel(nextToLast, groups, n - 5, 5 * (n - 2), out);
    ApplyPanel(last, groups, n - 5, 5 * (n - 1), out);
    values = std::move(out);
}

void InterpolatePoints(const LeadingPanels<6>& p, const std::vector<double>& points,
                       std::vector<double>& values) {
    const std::size_t m = points.size();
    // Next-to-last: the middle panel's row 0 moved one point to the right,
    // then the second panel's rows 4..1 mirrored. Last: weight 1 on the
    // fifth point, then the first panel's rows 4..0 mirrored.
    Panel<6> nextToLast = {Row<6>{}};
    // The column dropped by the shift holds 0 in both tables. The main weight moves from column 2
    // to 3, which is point m - 3 in a window starting at m - 6.
    for (std::size_t c = 0; c + 1 < 6; ++c) nextToLast[0][c + 1] = p.middle[0][c];
    for (const Row<6>& row : MirrorRows(p.second, 4, 1)) nextToLast.push_back(row);
    Panel<6> last = {Row<6>{0, 0, 0, 0, 1, 0}};
    for (const Row<6>& row : MirrorRows(p.first, 4, 0)) last.push_back(row);

    // There are m - 1 intervals of five values plus the final point: 5(m - 1) + 1. For m = 6 that
    // is 26, the six-row last panel filling 20..25.
    std::vector<double> out(5 * m - 4);
    ApplyPanel(p.first, points, 0, 0, out);
    ApplyPanel(p.second, points, 0, 5, out);
    for (std::size_t j = 2; j + 3 < m; ++j) ApplyPanel(p.middle, points, j - 2, 5 * j, out);
    ApplyPanel(nextToLast, points, m - 6, 5 * (m - 3), out);
    ApplyPanel(last, points, m - 6, 5 * (m - 2), out);
    values = std::move(out);
}

}  // namespace

bool BeersInterpolate(const std::vector<double>& groups, std::vector<double>& values,
                      std::string& message) {
    // Five is the width of the weight rows; fewer groups would make n - 5 wrap around. On failure
    // values is left untouched.
    if (groups.size() < 5) {
        message = "Beers: Must have at least five groups";
        return false;
    }
    Subdivide(kOrdinaryGroups, groups, values);
    return true;
}

bool ModBeersInterpolate(const std::vector<double>& groups, std::vector<double>& values,
                         std::string& message) {
    if (groups.size() < 5) {
        message = "ModBeers: Must have at least five groups";
        return false;
    }
    // Same layout as the ordinary method, 5 values per group in order; only the weights differ.
    Subdivide(kModifiedGroups, groups, values);
    return true;
}

bool BeersInterpolatePoints(const std::vector<double>& points, std::vector<double>& values,
                            std::string& message) {
    // The window is six points wide although only five intervals are then needed, and m - 6 must
    // not go below zero.
    if (points.size() < 6) {
        message = "Beers: Must have at least six points";
        return false;
    }
    InterpolatePoints(kOrdinaryPoints, points, values);
    return true;
}

bool ModBeersInterpolatePoints(const std::vector<double>& points, std::vector<double>& values,
                               std::string& message) {
    if (points.size() < 6) {
        message = "Beers: Must have at least six points";
        return false;
    }
    // The result has 5m - 4 values, with input point j at index 5j, smoothed unless it is among
    // the two at either end.
    InterpolatePoints(kModifiedPoints, points, values);
    return true;
}
