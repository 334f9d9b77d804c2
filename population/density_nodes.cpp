/*
 * Turns grouped rows into cumulative nodes; MakeTailedNodes builds them first, then rejects a
 * result with no closed interval.
 */
#include "population/density_nodes.h"

#include <limits>

DensityNodes MakeDensityNodes(const PCurveData& data, bool separateOpenRow) {
    DensityNodes nodes;
    const int rows = data.m_N;
    if (rows <= 0) return nodes;
    nodes.tail.open = separateOpenRow && data.m_Xend[rows - 1] == std::numeric_limits<double>::infinity();
    // With separateOpenRow, rows [0, 5) of 10 and [5, infinity) of 4 give x = {0, 5}, num = {0,
    // 10}, tail age 5 and number 4.
    const int closed = nodes.tail.open ? rows - 1 : rows;
    if (nodes.tail.open) {
        nodes.tail.age = data.m_X[rows - 1];
        nodes.tail.number = data.m_Number[rows - 1];
    }
    nodes.x.assign(closed + 1, 0.0);
    nodes.num.assign(closed + 1, 0.0);
    nodes.x[0] = data.m_X[0];
    for (int j = 0; j < closed; ++j) {
        nodes.x[j + 1] = data.m_Xend[j];
        nodes.num[j + 1] = nodes.num[j] + data.m_Number[j];
    }
    return nodes;
}

bool MakeTailedNodes(const PCurveData& data, DensityNodes& nodes, std::string& err) {
    nodes = MakeDensityNodes(data, true);
    // Tested before the node count, because no rows also leave x empty and would get the other
    // message.
    if (data.m_N <= 0) {
        err = "Empty pcurve";
        return false;
    }
    if (nodes.x.size() <= 1) {
        err = "Only one point in PCurveData";
        return false;
    }
    return true;
}
