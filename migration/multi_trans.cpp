/*
 * Reads the table that says how migrants divide among destination populations, checks it, scales
 * each row to shares, and creates the transition method that works from such an object. The table
 * reader is the common base: the population query runs the whole read just to obtain the codes.
 * Creation finds a method by name and hands it the object and the curve in its Build call, so a
 * caller gets either a built method or null. Failures travel as a false or null result with the
 * reason in err.
 */
#include "migration/multi_trans.h"

#include <cmath>

#include "store/age_table.h"
#include "store/build_method.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

// The columns of the table that are populations, in column order.
std::vector<std::string> PopulationColumns(const PropertyTable& table, const std::vector<std::string>& notCodes) {
    // Names are compared in upper case, so a column spelled "use" is skipped like "Use". They are
    // returned as the table spells them, because ReadMigrationRatios puts these names in its
    // column specification.
    std::vector<std::string> found;
    for (const std::string& column : table.Keys()) {
        const std::string code = ToUpper(column);
        bool isCode = true;
        for (const std::string& other : notCodes) isCode = isCode && code != other;
        if (isCode) found.push_back(column);
    }
    return found;
}

// A ratio of a kept row that is NaN or infinite: the shares of its row would
// not be numbers.
std::string NotFinite(const std::string& column, double value, double age, std::size_t row, const std::string& where) {
    // row counts from 0 and is printed counting from 1.
    return "Err: " + column + " " + FormatNumber(value) + " at age " + FormatNumber(age) + " in row " +
           std::to_string(row + 1) + " of " + where + " is not a finite number.";
}

}  // namespace

bool MigrationRatiosData::IsContiguous() const {
    // Ends and starts are compared exactly, with no tolerance. Rows 0-20 and 20-40 pass; rows 0-20
    // and 40-60 fail because 20 differs from 40. With zero or one row the loop does not run and
    // the result is true.
    for (std::size_t i = 1; i < m_StartAges.size(); ++i)
        if (m_EndAges[i - 1] != m_StartAges[i]) return false;
    return true;
}

bool HasMigrationRatios(const Object& obj) { return obj.HasSubtable("MigrationRatios"); }

bool ReadMigrationRatios(const Object& obj, MigrationRatiosData& out, std::string& err) {
    const std::string& name = obj.m_Name;
    const PropertyTable* table =
        FindSubtable(obj, "MigrationRatios", "Migration object " + name + " has no MigrationRatios table", err);
    if (table == nullptr) return false;
    // An Age column decides the form even when StartAge and EndAge are present too; those two
    // would then count as populations.
    const bool ageForm = table->Contains("Age");
    if (!ageForm && !(table->Contains("StartAge") && table->Contains("EndAge"))) {
        err = "No Age or StartAge-EndAge columns in MigrationRatios table in migration object " + name;
        return false;
    }
    const std::string ageName = ageForm ? "Age" : "StartAge";
    const std::vector<std::string> columns =
        PopulationColumns(*table, ageForm ? std::vector<std::string>{"AGE", "USE"}
                                          : std::vector<std::string>{"STARTAGE", "ENDAGE", "USE"});
    if (table->Find(ageName)->empty()) {
        err = "MigrationRatios table has zero rows";
        return false;
    }
    if (columns.empty()) {
        err = "MigrationRatios table has no population columns";
        return false;
    }
    // The interval form's EndAge comes first among the columns read; a
    // negative ratio is refused by the normalisation, with its own message.
    AgeTableSpec spec{.where = "MigrationRatios table in migration object " + name,
                      .noAge = "",
                      .sizes = "MigrationRatios table is not rectangular",
                      .ageName = ageName};
    if (!ageForm) spec.columns.push_back({"EndAge", "MigrationRatios table is not rectangular", false});
    for (const std::string& column : columns)
        spec.columns.push_back({column, "MigrationRatios table is not rectangular", false});
    AgeTable read;
    if (!ReadAgeTable(*table, spec, read, err)) return false;
    // In the interval form values[0] holds EndAge, so the ratios begin at index 1. spec.columns
    // and read.values share their indexes, which the error text below relies on.
    const std::size_t first = ageForm ? 0 : 1;

    MigrationRatiosData data;
    for (std::size_t i = 0; i < read.Size(); ++i) {
        if (!read.Kept(i)) continue;
        const double start = read.ages[i];
        // In the age form a row ends at the next row read, even if that row is not kept. Ages 0,
        // 20, 40 give 0-20, 20-40 and 40-41; leaving out the middle row gives 0-20 and 40-41,
        // which IsContiguous reports as a gap.
        const double end = ageForm ? (i + 1 < read.Size() ? read.ages[i + 1] : start + 1.0) : read.values[0][i];
        std::vector<double> ratios;
        for (std::size_t k = first; k < read.values.size(); ++k) {
            if (!std::isfinite(read.values[k][i])) {
                err = NotFinite(spec.columns[k].name, read.values[k][i], start, read.rows[i], spec.where);
                return false;
            }
            ratios.push_back(read.values[k][i]);
        }
        data.m_StartAges.push_back(start);
        data.m_EndAges.push_back(end);
        data.m_Ratios.push_back(std::move(ratios));
    }
    // Here the table has rows but none was kept, unlike the zero-row case above.
    if (data.m_StartAges.empty()) {
        err = "MigrationRatios table is empty";
        return false;
    }
    // Ratios 3 and 1 become the shares 0.75 and 0.25.
    for (std::vector<double>& row : data.m_Ratios)
        if (!NormaliseShares(row, "Negative migration ratio", "MigrationRatios sum to zero", err)) return false;
    // The methods locate ages by bisection over the start ages.
    for (std::size_t i = 1; i < data.m_StartAges.size(); ++i) {
        // Only kept rows are compared, and equal start ages pass.
        if (data.m_StartAges[i] < data.m_StartAges[i - 1]) {
            err = "MigrationRatios ages are not ascending in migration object " + name;
            return false;
        }
    }
    for (const std::string& column : columns) data.m_Codes.push_back(ToUpper(column));
    data.m_NumRows = static_cast<std::int32_t>(data.m_StartAges.size());
    data.m_NumCodes = static_cast<std::int32_t>(data.m_Codes.size());
    out = std::move(data);
    return true;
}

bool GetMigrationPopulations(const Object& obj, std::string& population, std::vector<std::string>& codes,
                             std::string& err) {
    const PropertyVector* property = obj.m_Body.Find("Population");
    if (property == nullptr || property->empty()) {
        err = "Err: No population property in migration " + obj.m_Name;
        return false;
    }
    const std::vector<std::string> pieces = Split(property->front().ToString(), '/');
    // population is set before the table is read, so it may already have changed when the read
    // fails; codes changes only on success.
    if (pieces.size() == 1) population = pieces[0];
    if (pieces.size() == 2) population = pieces[1];
    MigrationRatiosData data;
    if (!ReadMigrationRatios(obj, data, err)) return false;
    codes = data.m_Codes;
    return true;
}

std::unique_ptr<MultiTransBuildMethod> CreateMultiTransBuildMethod(const Object& obj, const Migration& curve,
                                                                   std::string& err) {
    std::string text = "CONSTANT_RATIO";
    const PropertyVector* property = obj.m_Body.Find("MultiTransBuildMethod");
    if (property != nullptr && !property->empty()) text = property->front().ToString();
    std::string name;
    std::vector<PropertyValue> extraInfo;
    if (!ParseBuildMethod(text, name, extraInfo, err)) return nullptr;
    std::unique_ptr<MultiTransBuildMethod> method = MultiTransBuildMethodFamily::CreateWithExtraInfo(
        name, std::move(extraInfo), "Unknown MultiTransBuildMethod: ", err);
    if (!method) return nullptr;
    // A method whose build fails is destroyed on return, so the caller never holds a half-built
    // one.
    if (!method->Build(obj, curve, err)) return nullptr;
    return method;
}
