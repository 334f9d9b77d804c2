/*
 * Turns a stored migration object into a curve that answers S and SSF by age. SetObj drives the
 * work: it reads the populations, date and build-method text, calls the class's ReadData to fill
 * its data and m_Ages, then calls the class's Build to hand that data to the method named in the
 * object. The three classes differ in what they hand over: probabilities by age or interval,
 * grouped probabilities, or a ready parameter table. Queries go to m_BuildMethod, and those by
 * destination to m_MultiTrans, so both kinds fail with a message until SetObj has set the member
 * they need.
 */
#include "migration/migration_curve.h"

#include <cmath>
#include <limits>

#include "calendar/calendar.h"
#include "store/age_table.h"
#include "store/build_method.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

// Marks an open age interval: the readers store it as an end age or a width and recognise it again
// with std::isinf.
constexpr double kInf = std::numeric_limits<double>::infinity();

// "OpenLifeExp" when it is 0 or more (a NaN counts as below 0); a text is
// refused.
bool UsableOpenLifeExp(const Object& obj, std::optional<double>& open, std::string& err) {
    if (!ReadNumberProperty(obj, "OpenLifeExp", "migration object " + obj.m_Name, open, err)) return false;
    // Written as a negated >= so that a NaN is dropped along with negative values. An OpenLifeExp
    // of -1 therefore leaves open empty and returns true, exactly as if the property were absent;
    // 0 is kept.
    if (open && !(*open >= 0.0)) open.reset();
    return true;
}

// A probability of a kept finite row: a number, 0 or more and below 1.
bool IsProbability(const PropertyValue& value) {
    const double p = value.GetDouble();
    // A NaN fails both comparisons. Exactly 1 is refused too, so callers must set the open row,
    // which may hold 1, apart before asking.
    return value.IsNumber() && p >= 0.0 && p < 1.0;
}

// The row argument counts from 0 and the message from 1, so index 30 is reported as row 31. Text
// cells are shown in quotes to tell the text "0.1" from the number 0.1.
std::string ProbabilityMessage(const PropertyValue& value, std::size_t row, const std::string& table,
                               const Object& obj) {
    const std::string shown = value.IsNumber() ? FormatNumber(value.GetDouble()) : "\"" + value.ToString() + "\"";
    return "Err: Probability " + shown + " in row " + std::to_string(row + 1) + " of " + table +
           " table in migration object " + obj.m_Name + " must be a number, at least 0 and below 1.";
}

// Rows enter a MigrationProbData record here so that the four vectors and the count n grow
// together; a build may refuse a record whose vectors and count disagree.
void Append(MigrationProbData& data, double x, double xend, double use, double prob) {
    data.x.push_back(x);
    data.xend.push_back(xend);
    data.use.push_back(use);
    data.value.push_back(prob);
    ++data.n;
}

std::string NoRowsMessage(const std::string& table, const Object& obj) {
    return "Err: " + table + " table in migration object " + obj.m_Name +
           " has no row with Use > 0 and a finite age interval.";
}

// The pointer refers to a table held by obj, so it must not be used after obj is gone or its
// subtables change.
const PropertyTable* ProbabilityTable(const Object& obj, std::string& err) {
    const PropertyTable* table = obj.m_Subtables.Find("MigrationProbabilities");
    if (table == nullptr) err = "No MigrationProbabilities table in migration object " + obj.m_Name;
    return table;
}

// The message for a probability cell that is not a number; the reader's own
// for other columns.
std::function<std::string(const std::string&, std::size_t, const PropertyValue&)> ProbabilityNotANumber(
    const std::string& table, const Object& obj) {
    // The table name is copied but obj is captured by reference, so the returned function must not
    // outlive obj.
    return [table, &obj](const std::string& column, std::size_t row, const PropertyValue& value) {
        return column == "Probability" ? ProbabilityMessage(value, row, table, obj) : std::string();
    };
}

// The StartAge, EndAge, Probability and Use columns of an interval table,
// checked present and of one size. probColumn keeps the raw Probability
// cells, whose type the row checks report.
bool ReadIntervalColumns(const PropertyTable& table, const std::string& tableName, const Object& obj,
                         std::vector<double>& start, std::vector<double>& end, std::vector<double>& prob,
                         std::vector<double>& use, const PropertyVector*& probColumn, std::string& err) {
    const std::string in = tableName + " table in migration object " + obj.m_Name;
    AgeTable read;
    if (!ReadAgeTable(table,
                      {.where = in,
                       .noAge = "No StartAge column in " + in,
                       .columns = {{"EndAge", "No EndAge column in " + in, false},
                                   {"Probability",
                                    "No Probability column in " + tableName + " table in migration " + obj.m_Name,
                                    false}},
                       .sizes = "Columns StartAge, EndAge, Probability, and Use (if present) must have the same size "
                                "in migration " + obj.m_Name,
                       .notANumber = ProbabilityNotANumber(tableName, obj),
                       .ageName = "StartAge"},
                      read, err)) {
        return false;
    }
    // Points into the caller's table instead of copying, so the table must outlive probColumn.
    // Cell i belongs to row i of the four number vectors, which is what lets a message quote the
    // original cell.
    probColumn = table.Find("Probability");
    start = std::move(read.ages);
    // The values come in the order of the columns listed in the request: 0 is EndAge, 1 is
    // Probability. Reordering that list without changing these two lines would swap ages and
    // probabilities.
    end = std::move(read.values[0]);
    prob = std::move(read.values[1]);
    use = std::move(read.use);
    return true;
}

}  // namespace

// Splits the Population text at '/', destination first: "North/South" gives population "South" and
// toPops {"North"}. A text that does not split into exactly two pieces is refused, and both
// outputs are left as they were on failure.
bool ParseMigrationPopulation(const Object& obj, std::string& population, std::vector<std::string>& toPops,
                              std::string& err) {
    const PropertyValue* value = FirstValue(obj, "Population");
    if (value == nullptr) {
        err = "Err: No population property in migration " + obj.m_Name;
        return false;
    }
    const std::string text = value->ToString();
    const std::vector<std::string> pieces = Split(text, '/');
    if (pieces.size() != 2) {
        err = "Problem parsing Population property: " + text;
        return false;
    }
    population = pieces[1];
    toPops = {pieces[0]};
    return true;
}

// Reads and builds in a fixed order, and the first failure ends the call with its message.
// ReadData must come before Build, which takes its input from the members ReadData fills.
bool Migration::SetObj(const Object& obj, std::string& err) {
    // Copied first because ReadData and the later steps read m_Obj, not the argument.
    m_Obj = obj;
    const bool ratios = HasMigrationRatios(m_Obj);
    // An object with migration ratios can name several destinations and has its own population
    // reader; without ratios the plain "to/from" text gives a single one.
    if (ratios ? !GetMigrationPopulations(m_Obj, m_Population, m_ToPops, err)
               : !ParseMigrationPopulation(m_Obj, m_Population, m_ToPops, err)) {
        return false;
    }
    const PropertyValue* date = FirstValue(m_Obj, "Date");
    if (date == nullptr) {
        err = "Err: No date property in migration " + m_Obj.m_Name;
        return false;
    }
    if (!PropertyValueToDate(*date, m_Date, err)) return false;
    const PropertyValue* buildMethod = FirstValue(m_Obj, "BuildMethod");
    if (buildMethod == nullptr) {
        err = "Err: No BuildMethod property in migration object " + m_Obj.m_Name;
        return false;
    }
    std::string methodName;
    std::vector<PropertyValue> extraInfo;
    if (!ParseBuildMethod(buildMethod->ToString(), methodName, extraInfo, err)) return false;
    if (!ReadData(err)) return false;
    std::unique_ptr<MigrationBuildMethod> method = CreateMigrationBuildMethod(methodName, extraInfo);
    if (!method) {
        err = std::string(ClassName()) + "::SetObj - Unknown BuildMethod " + methodName;
        return false;
    }
    // The earlier curve is dropped before the new build, so that after a failed build GetSF
    // reports an unbuilt curve instead of answering from data that m_Obj no longer describes.
    m_BuildMethod.reset();
    if (!Build(*method, err)) return false;
    // Installed only once the build has succeeded, so GetSF never reaches a method whose build
    // failed.
    m_BuildMethod = std::move(method);
    if (ratios) {
        m_MultiTrans.reset();
        // Comes after the build method is installed because it receives *this, which can by now
        // answer GetSF.
        m_MultiTrans = CreateMultiTransBuildMethod(m_Obj, *this, err);
        if (!m_MultiTrans) return false;
    }
    return true;
}

bool Migration::GetSF(double x, double& S, double& SSF, std::string& err) const {
    // Tested ahead of the build method, so a NaN age gives this message whether or not a curve
    // exists.
    if (std::isnan(x)) {
        err = "Err: Age is not a number in migration " + m_Obj.m_Name;
        return false;
    }
    if (!m_BuildMethod) {
        err = "Migration curve has not been built";
        return false;
    }
    return m_BuildMethod->SF(x, S, SSF, err);
}

bool Migration::GetSFCurve(std::vector<double>& ages, std::vector<double>& S, std::vector<double>& SSF,
                           std::string& err) const {
    // Filled as local vectors and handed over at the end, so a failure at one age leaves the
    // caller's three vectors unchanged.
    std::vector<double> s(m_Ages.size()), ssf(m_Ages.size());
    for (std::size_t i = 0; i < m_Ages.size(); ++i) {
        if (!GetSF(m_Ages[i], s[i], ssf[i], err)) return false;
    }
    ages = m_Ages;
    S = std::move(s);
    SSF = std::move(ssf);
    return true;
}

bool Migration::GetParametersTable(PropertyTable& table, std::string& err) const {
    if (!m_BuildMethod) {
        err = "Migration curve has not been built yet";
        return false;
    }
    return m_BuildMethod->GetParametersTable(table, err);
}

bool Migration::GetDestSF(std::string toPop, double x, double& out, std::string& err) const {
    // m_MultiTrans is created by SetObj for objects with migration ratios, so a curve that was
    // built without them still answers GetSF but fails here.
    if (!m_MultiTrans) {
        err = "Migration object has no multi-transition data";
        return false;
    }
    return m_MultiTrans->PopSurvFrac(toPop, x, out, err);
}

bool Migration::GetDestSDSF(std::string toPop, double x, double& out, std::string& err) const {
    if (!m_MultiTrans) {
        err = "Migration object has no multi-transition data";
        return false;
    }
    return m_MultiTrans->PopSDSurvFrac(toPop, x, out, err);
}

bool AsmpMigration::ReadMigrationProbabilities(const Object& obj, MigrationProbData& data,
                                               std::optional<double>& openLifeExp, std::string& err) {
    const PropertyTable* table = ProbabilityTable(obj, err);
    if (table == nullptr) return false;
    // Age is tried first, so a table that holds Age as well as StartAge and EndAge is read by Age.
    if (table->Contains("Age")) return ReadAgeProbabilities(obj, data, openLifeExp, err);
    if (table->Contains("StartAge") && table->Contains("EndAge")) {
        return ReadIntervalProbabilities(obj, data, openLifeExp, err);
    }
    err = "No Age or StartAge-EndAge columns in MigrationProbabilities table in migration object " + obj.m_Name;
    return false;
}

bool AsmpMigration::ReadAgeProbabilities(const Object& obj, MigrationProbData& data,
                                         std::optional<double>& openLifeExp, std::string& err) {
    const PropertyTable* table = ProbabilityTable(obj, err);
    if (table == nullptr) return false;
    const std::string in = "MigrationProbabilities table in migration object " + obj.m_Name;
    AgeTable read;
    if (!ReadAgeTable(*table,
                      {.where = in,
                       .noAge = "No Age column in " + in,
                       .columns = {{"Probability",
                                    "No Probability column in MigrationProbabilities table in migration " + obj.m_Name,
                                    false}},
                       .sizes = "Columns Age, Probability, and Use (if present) must have the same size in migration " +
                                obj.m_Name,
                       .notANumber = ProbabilityNotANumber("MigrationProbabilities", obj)},
                      read, err)) {
        return false;
    }
    const PropertyVector* probColumn = table->Find("Probability");
    const std::size_t n = read.Size();
    const std::vector<double>& age = read.ages;
    const std::vector<double>& prob = read.values[0];
    const std::vector<double>& use = read.use;
    for (std::size_t i = 0; i < n; ++i) {
        // Checks every row, even those with Use of 0, because the end of a row is the next row's
        // age whether or not that next row is used. The negated > also refuses equal ages.
        if (!std::isfinite(age[i]) || age[i] < 0.0 || (i > 0 && !(age[i] > age[i - 1]))) {
            err = "Err: Age " + FormatNumber(age[i]) + " in row " + std::to_string(i + 1) +
                  " of MigrationProbabilities table in migration object " + obj.m_Name +
                  ": ages must be finite, 0 or more and strictly ascending.";
            return false;
        }
    }
    // Each row ends where the next begins; the last after one year, or at
    // +infinity when its probability is exactly 1 (the open row's marker).
    const auto endOf = [&](std::size_t i) {
        // With ages 60, 65 and 70, the row at 60 ends at 65 even if the row at 65 has Use 0. That
        // unused row then leaves a gap from 65 to 70; it does not stretch its neighbour.
        if (i + 1 < n) return age[i + 1];
        return prob[i] == 1.0 ? kInf : age[i] + 1.0;
    };
    MigrationProbData record;
    for (std::size_t i = 0; i < n; ++i) {
        // The open row is passed over before the probability check, which would refuse its 1. It
        // is added further down if there is a usable OpenLifeExp; otherwise the record stops at
        // the last finite row kept. A NaN in Use counts as unused.
        if (!(use[i] > 0.0) || std::isinf(endOf(i))) continue;
        if (!IsProbability((*probColumn)[i])) {
            err = ProbabilityMessage((*probColumn)[i], i, "MigrationProbabilities", obj);
            return false;
        }
        Append(record, age[i], endOf(i), use[i], prob[i]);
    }
    std::optional<double> open;
    if (!UsableOpenLifeExp(obj, open, err)) return false;
    if (open) {
        // An open interval needs a finite row before it; this check also guarantees that
        // xend.back() below has an element to read.
        if (record.n == 0) {
            err = "Err: MigrationProbabilities table in migration object " + obj.m_Name +
                  " has no row with Use > 0 before the open age interval.";
            return false;
        }
        const std::size_t last = n - 1;
        // With OpenLifeExp given, the record must end at +infinity. A used last row at 90 with
        // probability 1 becomes [90, inf) itself. If the last row is 89 with probability 0.02, it
        // was kept as [89, 90) and a closing row [90, inf) with Use 1 and probability 1 is added.
        if (use[last] > 0.0 && std::isinf(endOf(last))) {
            Append(record, age[last], kInf, use[last], prob[last]);
        } else {
            Append(record, record.xend.back(), kInf, 1.0, 1.0);
        }
    }
    if (record.n == 0) {
        err = NoRowsMessage("MigrationProbabilities", obj);
        return false;
    }
    // The outputs are assigned after the last check, so a refused table leaves the caller's
    // earlier data and openLifeExp alone.
    data = std::move(record);
    openLifeExp = open;
    return true;
}

bool AsmpMigration::ReadIntervalProbabilities(const Object& obj, MigrationProbData& data,
                                              std::optional<double>& openLifeExp, std::string& err) {
    const PropertyTable* table = ProbabilityTable(obj, err);
    if (table == nullptr) return false;
    std::vector<double> start, end, prob, use;
    const PropertyVector* probColumn = nullptr;
    if (!ReadIntervalColumns(*table, "MigrationProbabilities", obj, start, end, prob, use, probColumn, err)) {
        return false;
    }
    const std::size_t n = start.size();
    MigrationProbData record;
    for (std::size_t i = 0; i < n; ++i) {
        // Unused rows are skipped before their ages and probability are checked, so the order
        // rules below compare a row with the last one kept, not with the one directly above it.
        if (!(use[i] > 0.0)) continue;
        const bool afterOpen = record.n > 0 && std::isinf(record.xend.back());
        const bool agesOk = std::isfinite(start[i]) && start[i] >= 0.0 && end[i] > start[i] && !std::isnan(end[i]) &&
                            (record.n == 0 || end[i] > record.xend.back());
        if (afterOpen || !agesOk) {
            err = "Err: Row " + std::to_string(i + 1) + " of MigrationProbabilities table in migration object " +
                  obj.m_Name + " from age " + FormatNumber(start[i]) + " to age " + FormatNumber(end[i]) +
                  ": StartAge must be finite and 0 or more, EndAge above it and above the EndAge of the row before, "
                  "and only the last row may end at +infinity.";
            return false;
        }
        // The open row is exempt from the range check: [90, inf) may carry probability 1, while
        // [85, 90) with 1 is refused.
        if (!std::isinf(end[i]) && !IsProbability((*probColumn)[i])) {
            err = ProbabilityMessage((*probColumn)[i], i, "MigrationProbabilities", obj);
            return false;
        }
        Append(record, start[i], end[i], use[i], prob[i]);
    }
    if (record.n == 0) {
        err = NoRowsMessage("MigrationProbabilities", obj);
        return false;
    }
    std::optional<double> open;
    // OpenLifeExp is read only when the last kept row is open. For a table that ends at a finite
    // age the property is ignored and no closing row is added, unlike in the Age form.
    if (std::isinf(record.xend.back())) {
        if (!UsableOpenLifeExp(obj, open, err)) return false;
        if (!open) {
            err = "Err: The last row of MigrationProbabilities table in migration object " + obj.m_Name +
                  " ends at +infinity, which needs an OpenLifeExp property of 0 or more.";
            return false;
        }
    }
    data = std::move(record);
    openLifeExp = open;
    return true;
}

bool AsmpMigration::ReadData(std::string& err) {
    if (!ReadMigrationProbabilities(m_Obj, m_Data, m_OpenLifeExp, err)) return false;
    // The curve is listed at the interval ends, so the last age is +infinity when the record has
    // an open row.
    m_Ages = m_Data.xend;
    return true;
}

bool AsmpMigration::Build(MigrationBuildMethod& method, std::string& err) {
    // An absent OpenLifeExp goes in as 0.0, the same as a real 0. The data tell the two apart:
    // both readers give a value exactly when the last xend is +infinity.
    return method.BuildFromMP(m_Data, m_OpenLifeExp.value_or(0.0), err);
}

bool AgmpMigration::ReadGroupedProbabilities(const Object& obj, GroupedProbData& data, std::string& err) {
    const PropertyTable* table = obj.m_Subtables.Find("GroupedProbabilities");
    if (table == nullptr) {
        err = "No GroupedProbabilities table in migration object " + obj.m_Name;
        return false;
    }
    if (table->Contains("GroupInterval")) {
        err = "GetGenProbs not yet implemented";
        return false;
    }
    const PropertyValue* handle = FirstValue(obj, "PCurveHandle");
    std::vector<double> start, end, prob, use;
    const PropertyVector* probColumn = nullptr;
    if (!ReadIntervalColumns(*table, "GroupedProbabilities", obj, start, end, prob, use, probColumn, err)) return false;
    const std::size_t n = start.size();
    // Widths over every row, before the rows with Use <= 0 are left out.
    for (std::size_t i = 0; i < n; ++i) {
        // An unused row's StartAge must be valid too, since it sets the width of the row before
        // it.
        if (!std::isfinite(start[i]) || start[i] < 0.0 || (i > 0 && !(start[i] > start[i - 1]))) {
            err = "Err: StartAge " + FormatNumber(start[i]) + " in row " + std::to_string(i + 1) +
                  " of GroupedProbabilities table in migration object " + obj.m_Name +
                  ": start ages must be finite, 0 or more and strictly ascending.";
            return false;
        }
    }
    GroupedProbData record;
    record.pcurve = handle == nullptr ? std::string() : handle->ToString();
    for (std::size_t i = 0; i < n; ++i) {
        if (!(use[i] > 0.0)) continue;
        // Unlike the interval table of AsmpMigration, no row here may end at +infinity; the open
        // end is carried by the width.
        if (!std::isfinite(end[i]) || !(end[i] > start[i])) {
            err = "Err: EndAge " + FormatNumber(end[i]) + " in row " + std::to_string(i + 1) +
                  " of GroupedProbabilities table in migration object " + obj.m_Name +
                  " must be finite and above the StartAge " + FormatNumber(start[i]) + ".";
            return false;
        }
        if (!IsProbability((*probColumn)[i])) {
            err = ProbabilityMessage((*probColumn)[i], i, "GroupedProbabilities", obj);
            return false;
        }
        record.x.push_back(start[i]);
        record.xend.push_back(end[i]);
        // The distance to the next row in the table, used or not. Starts 0, 5 and 10 with the
        // middle row unused give widths 5 and +infinity for the two rows kept.
        record.width.push_back(i + 1 < n ? start[i + 1] - start[i] : kInf);
        record.use.push_back(use[i]);
        record.prob.push_back(prob[i]);
        ++record.n;
    }
    if (record.n == 0) {
        err = "Err: GroupedProbabilities table in migration object " + obj.m_Name + " has no row with Use > 0.";
        return false;
    }
    data = std::move(record);
    return true;
}

bool AgmpMigration::ReadData(std::string& err) {
    if (!ReadGroupedProbabilities(m_Obj, m_Data, err)) return false;
    m_Ages.resize(m_Data.n);
    // A row from 20 to 25 whose successor starts at 25 has width 5 and is listed at age 30. The
    // table's last row, if used, has infinite width and so is listed at +infinity.
    for (std::size_t i = 0; i < m_Data.n; ++i) m_Ages[i] = m_Data.xend[i] + m_Data.width[i];
    return true;
}

bool AgmpMigration::Build(MigrationBuildMethod& method, std::string& err) {
    return method.BuildFromGP(m_Data, m_OpenLifeExp.value_or(0.0), err);
}

bool ParamMigration::ReadData(std::string& err) {
    const PropertyTable* table = m_Obj.m_Subtables.Find("Parameters");
    if (table == nullptr) {
        err = "Migration object " + m_Obj.m_Name + " does not have a parameters table";
        return false;
    }
    m_Parameters = *table;
    // A parameter table brings no ages of its own, so any left from an earlier object are cleared.
    m_Ages.clear();
    return true;
}

bool ParamMigration::Build(MigrationBuildMethod& method, std::string& err) {
    // Nothing is fitted here: the method takes its curve straight from the table.
    return method.SetParametersTable(m_Parameters, err);
}

bool ParamMigration::GetSFCurve(std::vector<double>& /*ages*/, std::vector<double>& /*S*/,
                                std::vector<double>& /*SSF*/, std::string& err) const {
    err = "GetSFCurve not implemented for ParamMigration";
    return false;
}

bool ParamMigration::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    // Gives back the table as it was read from the object, not one asked of the build method, so
    // it succeeds even when no curve has been built.
    table = m_Parameters;
    return true;
}
