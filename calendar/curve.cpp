/*
 * Turns a stored object into a curve and answers discount factors from it. CreateCurve picks the
 * class by the object's subtables and calls its SetObj; the helpers here read properties and table
 * cells for the curve classes. A date query becomes a time through TimeOfDate, and the factor must
 * pass the finite check before the caller sees it. ReadCommonProperties has to run before
 * TimeOfDate and ReadBuildMethodName, which read members it fills. Failures come back as false or
 * null with the reason in err.
 */
#include <cmath>

#include "calendar/calendar.h"
#include "calendar/curve_internal.h"
#include "store/text.h"

// The result refers into the object or to the static empty value, so it must not be used after the
// object is gone or that property has changed.
const PropertyValue& FirstValue(const Object& object, const char* name) {
    static const PropertyValue kEmpty;
    const PropertyVector* values = object.m_Body.Find(name);
    return values == nullptr || values->empty() ? kEmpty : values->front();
}

const PropertyVector* ColumnOfLength(const PropertyTable& table, const char* column, const char* tableName,
                                     std::size_t rows, const std::string& curve, std::string& err) {
    static const PropertyVector kNoCells;
    const PropertyVector* values = table.Find(column);
    // A shared empty column is returned here so that null keeps one meaning: failure, with err
    // set.
    if (values == nullptr && rows == 0) return &kNoCells;
    if (values != nullptr && values->size() >= rows) return values;
    err = std::string("Err: Column ") + column + " of table " + tableName + " in curve " + curve +
          " is shorter than its Maturity column.";
    return nullptr;
}

// The row is not checked against the column's size, so the column must first pass ColumnOfLength
// with a row count above it.
bool NumberCell(const PropertyVector& column, std::size_t row, const char* columnName, const char* tableName,
                const std::string& curve, double& out, std::string& err) {
    const PropertyValue& cell = column[row];
    if (cell.IsNumber()) {
        out = cell.GetDouble();
        return true;
    }
    err = std::string("Err: Column ") + columnName + " of table " + tableName + " in curve " + curve + " holds " +
          (cell.IsEmpty() ? std::string("an empty cell") : cell.ToFileText()) + " in row " +
          IntToString(static_cast<int>(row) + 1) + ", which is not a number.";
    return false;
}

bool Curve::DiscountFactorAtDate(double date, double& out, std::string& err) const {
    double time = 0;
    return TimeOfDate(date, time, err) && DiscountFactorAtTime(time, out, err);
}

// The factor lands in a local first, so out changes only once AcceptFactor has passed it.
bool Curve::DiscountFactorAtTime(double time, double& out, std::string& err) const {
    double factor = 0;
    return FactorAtTime(time, factor, err) && AcceptFactor(time, factor, out, err);
}

// A factor that is not finite is no answer: it would pass NaN or an infinity
// on as a success.
bool Curve::AcceptFactor(double time, double factor, double& out, std::string& err) const {
    if (!std::isfinite(factor)) {
        err = "Err: Curve " + Name() + " gives the discount factor " + PropertyValue(factor).ToString() +
              " at time " + PropertyValue(time).ToString() + ".";
        return false;
    }
    out = factor;
    return true;
}

// Stops at the first missing property in this fixed order, so an object lacking several reports
// the earliest. Members set before a failure stay set.
bool Curve::ReadCommonProperties(const Object& object, std::string& err) {
    m_Object = object;
    const std::string& name = Name();
    if (!object.HasProperty("Currency")) {
        err = "Err: No currency property in curve " + name;
        return false;
    }
    m_Currency = FirstValue(object, "Currency").ToString();
    if (!object.HasProperty("ValuationDate")) {
        err = "Err: No valuationdate property in curve " + name;
        return false;
    }
    if (!PropertyValueToDate(FirstValue(object, "ValuationDate"), m_ValuationDate, err)) return false;
    if (!object.HasProperty("Cities")) {
        err = "Err: No cities property in curve " + name;
        return false;
    }
    m_Cities = FirstValue(object, "Cities").ToString();
    if (!object.HasProperty("DiscountBasis")) {
        err = "Err: No discountbasis property in curve " + name;
        return false;
    }
    m_DiscountBasis = FirstValue(object, "DiscountBasis").ToString();
    return true;
}

bool Curve::ReadBuildMethodName(std::string& method, std::string& err) const {
    if (!m_Object.HasProperty("BuildMethod")) {
        err = "Err: No BuildMethod property in curve " + Name();
        return false;
    }
    method = FirstValue(m_Object, "BuildMethod").ToString();
    return true;
}

std::unique_ptr<CurveBuildMethod> Curve::CreateBuildMethod(const std::string& method, const std::string& prefix,
                                                           std::string& err) {
    return CurveBuildMethodRegistry::Family::Create(method, prefix, err);
}

// With ACT/365 and a valuation date of 15 January 2024, 15 July 2024 is 182 days on, which gives
// 182 / 365 = 0.49863.
bool Curve::TimeOfDate(double date, double& time, std::string& err) const {
    return DayCountFraction(m_ValuationDate, date, m_DiscountBasis, m_Cities, time, err);
}

std::unique_ptr<Curve> CreateCurve(const Object& object, std::string& err) {
    std::unique_ptr<Curve> curve;
    // The order decides when an object holds several tables: Swaps beside DiscountFactors gives a
    // LiborCurve. Presence is tested, not content, so an empty table counts too.
    if (object.HasSubtable("Cash") || object.HasSubtable("Futures") || object.HasSubtable("Swaps")) {
        curve = std::make_unique<LiborCurve>();
    } else if (object.HasSubtable("DiscountFactors")) {
        curve = std::make_unique<DiscountCurve>();
    } else if (object.HasSubtable("Parameters")) {
        curve = std::make_unique<ParameterCurve>();
    } else {
        err = "Unknown Curve type";
        return nullptr;
    }
    // A curve whose SetObj fails is destroyed on this return, so the caller never receives a
    // half-read one.
    if (!curve->SetObj(object, err)) return nullptr;
    return curve;
}

CurvePool& CurvePool::Instance() {
    static CurvePool pool;
    return pool;
}

// The first message quotes the handle as it was asked for and answers Find; the second gives the
// object's name and answers Get.
CurvePool::CurvePool()
    : TypedPool<Curve>(Traits{
          "CURVE",
          CreateCurve,
          [](const std::string& handle) { return "Err: Curve " + handle + " does not exist in the pool."; },
          [](const std::string& name) { return "Err: " + name + " does not exist in the curve pool"; },
          {},
          {},
          {},
      }) {}

Curve* GetCurve(const std::string& handle, std::string& err) { return CurvePool::Instance().Find(handle, err); }
