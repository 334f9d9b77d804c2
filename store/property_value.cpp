/*
 * Turns text into property values and back, and converts whole vectors and matrices of them to and
 * from plain ints, doubles and strings. Numeric reads go by the kind: a number of the other
 * numeric kind is converted, while an Empty or String value yields the numeric payload it still
 * holds. The matrix functions hand each inner vector to the matching vector function, which uses
 * the single-value getters and setters, so the rules for one value carry over to the larger forms.
 */
#include "store/property_value.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "store/text.h"

namespace {

// Truncation toward zero that stays defined for every double.
int SaturatingTruncate(double x) {
    // Comparisons with NaN are false, so without this test a NaN would pass both range checks and
    // reach the cast, which is undefined for it.
    if (std::isnan(x)) return 0;
    // Both limits are exact as doubles, so the comparison loses nothing: 2147483647.5 gives
    // 2147483647 here and does not reach the cast.
    if (x >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

std::string GeneralFormat(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", x);
    return buffer;
}

template <class T, class Set>
void FromVector(PropertyVector& target, const std::vector<T>& values, Set set) {
    // Elements within the new size survive the resize with their payloads, surplus ones are
    // dropped, and added ones start as Empty.
    target.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) set(target[i], values[i]);
}

template <class T, class Convert>
std::vector<std::vector<T>> ToMatrix(const PropertyMatrix& m, Convert convert) {
    std::vector<std::vector<T>> result;
    result.reserve(m.size());
    for (const PropertyVector& v : m) result.push_back(convert(v));
    return result;
}

template <class T, class Fill>
void FromMatrix(PropertyMatrix& target, const std::vector<std::vector<T>>& rows, Fill fill) {
    // Existing vectors are refilled in place rather than rebuilt, so payloads of the other kinds
    // survive in a matrix as they do in a vector.
    target.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) fill(target[i], rows[i]);
}

}  // namespace

int PropertyValue::GetInt() const {
    return m_Kind == PropertyKind::Double ? SaturatingTruncate(m_Double) : m_Int;
}

double PropertyValue::GetDouble() const {
    return m_Kind == PropertyKind::Int ? static_cast<double>(m_Int) : m_Double;
}

void PropertyValue::FromText(const std::string& text) {
    int i = 0;
    double x = 0.0;
    // The integer test comes first so that "42" becomes an Int; "4294967296" does not fit an int
    // and ends up as a Double.
    if (ParseInt(text, i)) {
        SetInt(i);
    } else if (ParseDouble(text, x)) {
        SetDouble(x);
    } else {
        // Blanks are dropped only at the end, so a blank before the opening quote leads to Empty.
        const std::string trimmed = TrimRight(text);
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one. Quotes further in are not looked at: "a"b" gives a"b.
        if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"') {
            SetString(trimmed.substr(1, trimmed.size() - 2));
        } else {
            SetEmpty();
        }
    }
}

std::string PropertyValue::ToString() const {
    switch (m_Kind) {
        case PropertyKind::Int: return IntToString(m_Int);
        case PropertyKind::Double: return GeneralFormat(m_Double);
        // Empty shares the String path, so a value emptied after holding a text still shows that
        // text.
        case PropertyKind::String:
        case PropertyKind::Empty: break;
    }
    return m_String;
}

std::string PropertyValue::ToFileText() const {
    switch (m_Kind) {
        case PropertyKind::Int: return IntToString(m_Int);
        case PropertyKind::Double: return FormatFixed(m_Double, 10);
        // Inner quotes are written unescaped; FromText copes because it checks only the first and
        // last character.
        case PropertyKind::String: return '"' + m_String + '"';
        case PropertyKind::Empty: break;
    }
    return std::string();
}

PropertyValue ParsePropertyValue(const std::string& text) {
    PropertyValue value;
    value.FromText(text);
    return value;
}

std::vector<int> ToIntVector(const PropertyVector& values) {
    std::vector<int> result;
    result.reserve(values.size());
    for (const PropertyValue& v : values) result.push_back(v.GetInt());
    return result;
}

std::vector<double> ToDoubleVector(const PropertyVector& values) {
    std::vector<double> result;
    result.reserve(values.size());
    for (const PropertyValue& v : values) result.push_back(v.GetDouble());
    return result;
}

std::vector<std::string> ToStringVector(const PropertyVector& values) {
    std::vector<std::string> result;
    result.reserve(values.size());
    for (const PropertyValue& v : values) result.push_back(v.ToString());
    return result;
}

void FromIntVector(PropertyVector& target, const std::vector<int>& values) {
    FromVector(target, values, [](PropertyValue& p, int v) { p.SetInt(v); });
}

void FromDoubleVector(PropertyVector& target, const std::vector<double>& values) {
    FromVector(target, values, [](PropertyValue& p, double v) { p.SetDouble(v); });
}

void FromStringVector(PropertyVector& target, const std::vector<std::string>& values) {
    FromVector(target, values, [](PropertyValue& p, const std::string& v) { p.SetString(v); });
}

std::vector<std::vector<int>> ToIntMatrix(const PropertyMatrix& m) {
    return ToMatrix<int>(m, ToIntVector);
}

std::vector<std::vector<double>> ToDoubleMatrix(const PropertyMatrix& m) {
    return ToMatrix<double>(m, ToDoubleVector);
}

std::vector<std::vector<std::string>> ToStringMatrix(const PropertyMatrix& m) {
    return ToMatrix<std::string>(m, ToStringVector);
}

void FromIntMatrix(PropertyMatrix& target, const std::vector<std::vector<int>>& rows) {
    FromMatrix(target, rows, FromIntVector);
}

void FromDoubleMatrix(PropertyMatrix& target, const std::vector<std::vector<double>>& rows) {
    FromMatrix(target, rows, FromDoubleVector);
}

void FromStringMatrix(PropertyMatrix& target, const std::vector<std::vector<std::string>>& rows) {
    FromMatrix(target, rows, FromStringVector);
}

std::size_t ColumnCount(const PropertyMatrix& m) { return m.size(); }

std::size_t RowCount(const PropertyMatrix& m) { return m.empty() ? 0 : m.front().size(); }

bool IsRectangular(const PropertyMatrix& m) {
    for (const PropertyVector& v : m) {
        // Inside the loop m has at least one vector, so front() is valid here even though an empty
        // matrix is allowed.
        if (v.size() != m.front().size()) return false;
    }
    return true;
}
