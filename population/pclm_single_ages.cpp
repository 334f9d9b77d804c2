/*
 * Sets up a CompositeLinkModel with the identity basis and leaves the fit, the final curve and the
 * figures to FitAndFinish. The defaults are put in place before ReadOptions, so extra info can
 * replace them; counts, penalty order, coverage and start values are then checked in turn, and the
 * first failure ends the build with its message.
 */
#include <cmath>
#include <string>

#include "numeric/difference_penalty.h"
#include "population/composite_link.h"
#include "population/pclm.h"
#include "store/numbers.h"

namespace {

const std::string kMethod = "PCLM2015";

bool ReadOptions(const std::vector<PropertyValue>& extraInfo, CompositeLinkOptions& o, std::string& err) {
    return ExtraInfoReader()
        .Key("MAXAGE", MaxAgeSetter(o.maxAge, PclmPCurveBuildMethod::kMaxAge))
        .Key("ORDER", OrderSetter(o.order))
        .Key("PENALTY", PenaltySetter(o))
        .Key("INFOTYPE", InfoTypeSetter(o.infoType))
        .Key("MAXITS", MaxItsSetter(o.maxIts))
        .Read(extraInfo, err);
}

// ln(T/m) at every age: T the persons of all groups, m the ages 0 .. MaxAge
// from the first group's start to the last group's end (every age from the
// start when the last group is open).
bool StartValues(const PCurveData& data, int maxAge, std::vector<double>& start, std::string& err) {
    double total = 0.0;
    for (double y : data.m_Number) total += y;
    // Negated so that NaN fails too. Without any group the total is 0, so front() and back() below
    // are not reached.
    if (!(total > 0.0)) {
        err = "Err: PCLM2015: the groups hold " + FormatNumber(total) +
              " persons; the start value ln(T/m) needs a positive total T.";
        return false;
    }
    const double from = data.m_X.front();
    const double to = data.m_Xend.back();
    int ages = 0;
    // The end is exclusive: groups from 15 to 50 count 35 ages, so 3800 persons start every age at
    // ln(3800/35) = 4.69, including the ages outside the groups.
    for (int i = 0; i <= maxAge; ++i) ages += from <= i && i < to ? 1 : 0;
    if (ages == 0) {
        err = "Err: PCLM2015: no age from 0 to " + std::to_string(maxAge) + " lies between the first group's start " +
              FormatNumber(from) + " and the last group's end " + FormatNumber(to) +
              "; the start value ln(T/m) needs such ages.";
        return false;
    }
    start.assign(maxAge + 1, std::log(total / ages));
    return true;
}

}  // namespace

bool PclmPCurveBuildMethod::DoBuildFromNumbers(const PCurveData& data, std::string& err) {
    CompositeLinkOptions o;
    o.infoType = kPclmAic;
    o.maxIts = 5;
    if (!ReadOptions(m_ExtraInfo, o, err) || !CheckCounts(data, kMethod, err)) return false;
    const int ages = o.maxAge + 1;
    // MAXAGE=1 with ORDER=1 leaves one difference row and passes; MAXAGE=0 with the default order
    // 2 leaves none.
    if (ages - o.order < 1) {
        err = "Difference order exceeds BSpline basis number";
        return false;
    }
    CompositeLinkModel model;
    model.maxIts = o.maxIts;
    model.basis.assign(ages, std::vector<double>(ages, 0.0));
    for (int i = 0; i < ages; ++i) model.basis[i][i] = 1.0;
    model.penalty = DifferencePenalty(ages, o.order);
    model.groups = CoverGroups(data, o.maxAge);
    const std::vector<bool> modelled(ages, true);
    if (!CheckCoverage(data, model.groups, modelled, kMethod, "age from 0 to " + std::to_string(o.maxAge), err) ||
        !StartValues(data, o.maxAge, model.start, err)) {
        return false;
    }

    return FitAndFinish(model, o.penalty, o.order, o.infoType, err);
}

bool PclmPCurveBuildMethod::GetParametersTable(PropertyTable& table, std::string&) const {
    table.Clear();
    // The base class holds both sets of figures, so before a build the table shows Penalty -1 and
    // Order 2.
    AddLeadingFigures(table);
    AddFitFigures(table);
    return true;
}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<PclmPCurveBuildMethod>("PCLM2015");
}  // namespace
