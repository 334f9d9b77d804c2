#include "mortality/calibration_data.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "store/age_table.h"
#include "store/object.h"
#include "store/numbers.h"
#include "store/results_object.h"

namespace {

// The B-spline settings and breakpoints of the object.
struct BasisSettings {
    int degree = 0;
    int lo = 0, mid = 0, hi = 0;
    std::vector<double> breakpoints;
};

std::string Quoted(const PropertyValue& value) { return "\"" + value.ToString() + "\""; }

bool FindCSData(const std::string& name, Object& out, std::string& err) {
    if (FindResultsObject(name, "CSDATA", ResultsTypeMatch::Exact, out)) return true;
    err = "Could not find results object " + name + " with ResultsType=CSDATA";
    return false;
}

// A whole-number body property, truncated toward zero: empty when absent or
// without a value; a text is refused rather than read as 0.
bool ReadWholeProperty(const Object& obj, const std::string& property, const std::string& name,
                       std::optional<int>& out, std::string& err) {
    std::optional<double> value;
    if (!ReadNumberProperty(obj, property, "calibration data " + name, value, err)) return false;
    out.reset();
    // Saturated at the int range, which every bound below refuses.
    if (value) out = PropertyValue(*value).GetInt();
    return true;
}

// A knot setting, default d, within [least, d].
bool ReadSetting(const Object& obj, const std::string& property, const std::string& name, int degree, int least,
                 int& out, std::string& err) {
    std::optional<int> value;
    if (!ReadWholeProperty(obj, property, name, value, err)) return false;
    out = value.value_or(degree);
    if (out < least) {
        err = property + (least == 0 ? " < 0" : " <= 0");
        return false;
    }
    if (out > degree) {
        err = property + " > BSplineDegree";
        return false;
    }
    return true;
}

// The column "COLUMN0000" of a subtable as numbers, else missing.
bool ReadVector(const Object& obj, const std::string& subtable, const std::string& name, std::vector<double>& out,
                std::string& err) {
    const PropertyTable* table = obj.m_Subtables.Find(subtable);
    const PropertyVector* column = table == nullptr ? nullptr : table->Find("COLUMN0000");
    if (column == nullptr) {
        err = "Could not read " + subtable + " vector in " + name;
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < column->size(); ++i) {
        const PropertyValue& v = (*column)[i];
        if (!v.IsNumber() || !std::isfinite(v.GetDouble())) {
            err = "Err: Entry " + std::to_string(i) + " (" + Quoted(v) + ") of the " + subtable + " vector in " +
                  name + " is not a finite number.";
            return false;
        }
        out.push_back(v.GetDouble());
    }
    return true;
}

bool ReadBasisSettings(const Object& obj, const std::string& name, BasisSettings& s, std::string& err) {
    std::optional<int> degree;
    if (!ReadWholeProperty(obj, "BSplineDegree", name, degree, err)) return false;
    if (!degree) {
        err = "CSData has no BSplineDegree property";
        return false;
    }
    s.degree = *degree;
    if (s.degree <= 0) {
        err = "BSplineDegree <= 0";
        return false;
    }
    if (!ReadSetting(obj, "BSplineNumLo", name, s.degree, 0, s.lo, err) ||
        !ReadSetting(obj, "BSplineNumMid", name, s.degree, 1, s.mid, err) ||
        !ReadSetting(obj, "BSplineNumHi", name, s.degree, 0, s.hi, err) ||
        !ReadVector(obj, "BSplineKnots", name, s.breakpoints, err)) {
        return false;
    }
    if (s.breakpoints.size() < 2) {
        err = "Err: The BSplineKnots vector in " + name + " holds " + std::to_string(s.breakpoints.size()) +
              " breakpoints; the basis needs at least two.";
        return false;
    }
    return true;
}

// The number of basis functions the settings give, counted before any knot
// is made: (knots) - (d + 1), the knots being the first breakpoint d + 1 - lo
// times, each interior one d + 1 - mid times and the last d + 1 - hi times.
std::int64_t BasisCount(const BasisSettings& s) {
    const std::int64_t order = std::int64_t{s.degree} + 1;
    const std::int64_t interior = static_cast<std::int64_t>(s.breakpoints.size()) - 2;
    return (order - s.lo) + interior * (order - s.mid) + (order - s.hi) - order;
}

// The grid 1, 2, ..., Omega: the model addresses it by whole years.
bool ReadAges(const Object& obj, const std::string& name, std::vector<double>& ages, std::string& err) {
    if (!ReadVector(obj, "Age", name, ages, err)) return false;
    if (ages.size() < 2) {
        err = "Age vector has less than two elements";
        return false;
    }
    for (std::size_t j = 0; j < ages.size(); ++j) {
        if (ages[j] != static_cast<double>(j + 1)) {
            err = "Err: Age " + FormatNumber(ages[j]) + " at position " + std::to_string(j) + " of the Age vector in " +
                  name + " should be " + std::to_string(j + 1) + ": the grid runs 1, 2, ..., Omega in one-year steps.";
            return false;
        }
    }
    return true;
}

// The lower triangle of the stored columns, mirrored.
bool ReadShape(const Object& obj, const std::string& name, std::vector<std::vector<double>>& shape,
               std::string& err) {
    const PropertyTable* table = obj.m_Subtables.Find("ShapeMatrix");
    if (table == nullptr) {
        err = "Could not read ShapeMatrix in " + name;
        return false;
    }
    // The columns in their stored order are the matrix columns 0, 1, ...;
    // their sizes are checked before the matrix is made.
    const std::vector<std::string>& columns = table->Keys();
    const std::size_t m = columns.size();
    for (std::size_t c = 0; c < m; ++c) {
        if (table->Find(columns[c])->size() != m) {
            err = "Column " + std::to_string(c) + " of ShapeMatrix does not have " + std::to_string(m) + " rows";
            return false;
        }
    }
    shape.assign(m, std::vector<double>(m, 0.0));
    for (std::size_t c = 0; c < m; ++c) {
        const PropertyVector& column = *table->Find(columns[c]);
        for (std::size_t r = c; r < m; ++r) {
            const PropertyValue& v = column[r];
            if (!v.IsNumber() || !std::isfinite(v.GetDouble())) {
                err = "Err: Row " + std::to_string(r) + " of column " + std::to_string(c) + " (" + Quoted(v) +
                      ") of ShapeMatrix in " + name + " is not a finite number.";
                return false;
            }
            shape[r][c] = shape[c][r] = v.GetDouble();
        }
    }
    return true;
}

}  // namespace

bool LoadCSData(const std::string& name, CalibrationData& data, std::string& err) {
    Object obj;
    BasisSettings settings;
    if (!FindCSData(name, obj, err) || !ReadBasisSettings(obj, name, settings, err)) return false;
    const std::int64_t count = BasisCount(settings);
    if (count <= 0) {
        err = "No BSplines for this knot sequence and order";
        return false;
    }
    CalibrationData next;
    if (!ReadAges(obj, name, next.ages, err) || !ReadShape(obj, name, next.shape, err)) return false;
    // The fits add the penalty to a K x K matrix entry by entry. Checked
    // before the knots are made, so that no basis larger than the stored
    // matrix is ever built.
    if (static_cast<std::int64_t>(next.shape.size()) != count) {
        err = "Err: ShapeMatrix in " + name + " is " + std::to_string(next.shape.size()) + " x " +
              std::to_string(next.shape.size()) + ", but the B-spline basis has " + std::to_string(count) +
              " functions.";
        return false;
    }
    next.basis = BSplines(settings.degree, settings.lo, settings.mid, settings.hi);
    if (!next.basis.SetKnots(settings.breakpoints, err)) return false;
    next.omega = next.ages.back();
    next.gridBasis.resize(next.ages.size() - 1);
    for (std::size_t j = 0; j + 1 < next.ages.size(); ++j) {
        if (!next.basis.Evaluate(next.ages[j], next.gridBasis[j], err)) return false;
        next.gridBasis[j].resize(static_cast<std::size_t>(count));
    }
    data = std::move(next);
    return true;
}
