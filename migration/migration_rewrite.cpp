/*
 * Replaces the probabilities of one stored migration object with values computed from two others.
 * Both operations reduce the handles to base names, run their solver or calibrator first, and only
 * then look up the object to fill. RewriteTable works on a copy of the table and asks the
 * computation for one probability per used row. StoreAgain is the last step, so any earlier
 * failure leaves the pool unchanged.
 */
#include "migration/migration_rewrite.h"

#include <cmath>
#include <functional>

#include "migration/migration_queries.h"
#include "migration/one_year_migration.h"
#include "migration/return_migration.h"
#include "store/numbers.h"
#include "store/object.h"
#include "store/text.h"

namespace {

using IntervalProb = std::function<bool(double x, double n, double& prob, std::string& err)>;

// The stored object, or null with the missing-object message.
const Object* FindMigration(const std::string& name, std::string& err) {
    const Object* obj = ObjectPool::Instance().Find(name, "MIGRATION");
    if (obj == nullptr) err = "Migration object " + name + " does not exist in the pool";
    return obj;
}

// The probabilities of the rows the object uses, replaced in a copy of its
// table by prob(start, end - start); open rows keep theirs.
bool RewriteTable(const Object& obj, const IntervalProb& prob, PropertyTable& table, std::string& err) {
    MigrationProbData data;
    double openLifeExp = 0.0;
    // Reading through the same routine as the curve yields just the rows the curve uses, which are
    // then matched back to the full table below.
    if (!ReadMigrationProbabilities(obj.m_Name, data, openLifeExp, err)) return false;
    // The result of Find is dereferenced without a test, so callers must first make sure that the
    // subtable exists.
    table = *obj.m_Subtables.Find("MigrationProbabilities");
    const std::string startName = table.Contains("Age") ? "Age" : "StartAge";
    const std::vector<double> starts = ToDoubleVector(*table.Find(startName));
    const PropertyVector* useColumn = table.Find("Use");
    const std::vector<double> use = useColumn ? ToDoubleVector(*useColumn) : std::vector<double>(starts.size(), 1.0);
    PropertyVector& probs = table.At("Probability");
    // The cursor only moves forward and steps past each row it fills, so two used rows with the
    // same start are filled in turn. With starts 15, 20, 25 and Use 1, 0, 1, the data rows 15 and
    // 25 land in table rows 0 and 2.
    std::size_t row = 0;
    for (std::size_t i = 0; i < data.n; ++i) {
        if (std::isinf(data.xend[i])) continue;
        // The kept rows appear in table order: the next one with this start.
        while (row < starts.size() && !(starts[row] == data.x[i] && use[row] > 0.0)) ++row;
        // The second test covers a "Probability" column shorter than the start column, where the
        // write below would run past its end.
        if (row >= starts.size() || row >= probs.size()) {
            err = "Err: Row from age " + FormatNumber(data.x[i]) + " not found in migration object " + obj.m_Name;
            return false;
        }
        double p = 0.0;
        if (!prob(data.x[i], data.xend[i] - data.x[i], p, err)) return false;
        // Written as a negation so that NaN is refused too, since both comparisons are false for
        // it.
        if (!(p >= 0.0 && p <= 1.0)) {
            err = "Err: The new probability " + FormatNumber(p) + " from age " + FormatNumber(data.x[i]) +
                  " in migration object " + obj.m_Name + " is not a number from 0 to 1";
            return false;
        }
        probs[row] = PropertyValue(p);
        ++row;
    }
    return true;
}

// Takes the object by value, because the caller's object lives in the pool and must not change
// before Add. Properties and other subtables are carried over, and the unchanged name makes this a
// new entry for the same object.
std::string StoreAgain(Object obj, const PropertyTable& table) {
    obj.SetSubtable("MigrationProbabilities", table);
    return ObjectPool::Instance().Add(obj.m_Name, "MIGRATION", obj);
}

}  // namespace

bool ParseExtraInfoList(const std::string& text, std::vector<PropertyValue>& out) {
    out.clear();
    for (const std::string& piece : Split(text, ',')) out.push_back(ParsePropertyValue(piece));
    return true;
}

bool CreateOneYearMig(const std::string& oneYearHandle, const std::string& multiYearHandle,
                      const std::string& returnHandle, const std::string& extraInfo, std::string& handle,
                      std::string& err) {
    OneYearMigration solver;
    const std::string oneYear = BaseName(oneYearHandle), multiYear = BaseName(multiYearHandle),
                      ret = BaseName(returnHandle);
    std::vector<PropertyValue> elements;
    ParseExtraInfoList(extraInfo, elements);
    // The options are set before the derivation runs, and the first step to fail supplies the
    // message.
    if (!solver.SetExtraInfo(elements, err) || !solver.Derive(multiYear, ret, err)) return false;
    const Object* obj = FindMigration(oneYear, err);
    if (obj == nullptr) return false;
    // RewriteTable relies on this check.
    if (!obj->HasSubtable("MigrationProbabilities")) {
        err = "Object " + oneYear + " has no migration probabilities subtable";
        return false;
    }
    PropertyTable table;
    // The solver is captured by reference, which works because the function is called only inside
    // RewriteTable, while the solver still exists.
    const IntervalProb prob = [&solver](double x, double n, double& p, std::string& e) {
        return solver.OneYearProb(x, n, p, e);
    };
    if (!RewriteTable(*obj, prob, table, err)) return false;
    handle = StoreAgain(*obj, table);
    return true;
}

bool CalibReturnMigration(const std::string& returnHandle, const std::string& oneYearHandle,
                          const std::string& multiYearHandle, const std::string& extraInfo, std::string& handle,
                          std::string& err) {
    ReturnMigrationCalibrator calibrator;
    const std::string ret = BaseName(returnHandle), oneYear = BaseName(oneYearHandle),
                      multiYear = BaseName(multiYearHandle);
    std::vector<PropertyValue> elements;
    ParseExtraInfoList(extraInfo, elements);
    calibrator.SetExtraInfo(elements);
    // Calibrate takes the multi-year name first, the reverse of this function's own parameter
    // order. Swapping two strings would still compile.
    if (!calibrator.Calibrate(multiYear, oneYear, err)) return false;
    const Object* obj = FindMigration(ret, err);
    if (obj == nullptr) return false;
    PropertyTable table;
    if (obj->HasSubtable("MigrationProbabilities")) {
        const IntervalProb prob = [&calibrator](double x, double n, double& p, std::string& e) {
            return calibrator.ReturnProb(x, n, p, e);
        };
        if (!RewriteTable(*obj, prob, table, err)) return false;
    } else {
        // Without a table there are no rows to match, so the calibrator's own age grid becomes the
        // whole table, with no "Use" column.
        std::vector<double> ages, probs;
        calibrator.GetReturnGrid(ages, probs);
        FromDoubleVector(table.At("Age"), ages);
        FromDoubleVector(table.At("Probability"), probs);
    }
    handle = StoreAgain(*obj, table);
    return true;
}
