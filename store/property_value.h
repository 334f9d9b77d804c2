// The single value type of the object store: empty, a 32-bit integer, a
// double or a text, with its vector and matrix forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PropertyKind : std::int32_t { Empty = 0, Int = 1, Double = 2, String = 3 };

// All four fields always exist; the kind names the one that is the value.
// Setters change the kind and one payload and leave the others as they were.
class PropertyValue {
public:
    PropertyValue() = default;
    explicit PropertyValue(int value) : m_Int(value), m_Kind(PropertyKind::Int) {}
    explicit PropertyValue(double value) : m_Double(value), m_Kind(PropertyKind::Double) {}
    explicit PropertyValue(std::string value)
        : m_String(std::move(value)), m_Kind(PropertyKind::String) {}
    explicit PropertyValue(const char* value) : PropertyValue(std::string(value)) {}

    void SetInt(int value) { m_Int = value; m_Kind = PropertyKind::Int; }
    void SetDouble(double value) { m_Double = value; m_Kind = PropertyKind::Double; }
    void SetString(std::string value) { m_String = std::move(value); m_Kind = PropertyKind::String; }
    void SetEmpty() { m_Kind = PropertyKind::Empty; }

    PropertyKind GetKind() const { return m_Kind; }
    bool IsString() const { return m_Kind == PropertyKind::String; }
    bool IsEmpty() const { return m_Kind == PropertyKind::Empty; }
    bool IsNumber() const { return m_Kind == PropertyKind::Int || m_Kind == PropertyKind::Double; }

    // A Double truncated toward zero (saturated at the 32-bit limits, NaN as
    // 0); every other kind gives the integer payload.
    int GetInt() const;
    // An Int converted; every other kind gives the double payload.
    double GetDouble() const;
    const std::string& GetString() const { return m_String; }

    // Integer, else number, else a text between double quotes, else empty.
    void FromText(const std::string& text);
    // The display text: integers in decimal, doubles in the stream's default
    // form (6 significant digits), texts unchanged.
    std::string ToString() const;
    // The object-file text: doubles with 10 decimals, texts in double quotes.
    std::string ToFileText() const;

    bool operator==(const PropertyValue&) const = default;

private:
    int m_Int = 0;
    double m_Double = 0.0;
    std::string m_String;
    PropertyKind m_Kind = PropertyKind::Empty;
};

// The value that FromText makes of a text.
PropertyValue ParsePropertyValue(const std::string& text);

using PropertyVector = std::vector<PropertyValue>;
// A sequence of vectors; whether each is a worksheet row or column is up to
// whoever filled it. Vectors may differ in length.
using PropertyMatrix = std::vector<PropertyVector>;

std::vector<int> ToIntVector(const PropertyVector& values);
std::vector<double> ToDoubleVector(const PropertyVector& values);
std::vector<std::string> ToStringVector(const PropertyVector& values);
// Resize target and set the payload of the new kind in each element; other
// payloads of elements already there are kept.
void FromIntVector(PropertyVector& target, const std::vector<int>& values);
void FromDoubleVector(PropertyVector& target, const std::vector<double>& values);
void FromStringVector(PropertyVector& target, const std::vector<std::string>& values);

std::vector<std::vector<int>> ToIntMatrix(const PropertyMatrix& m);
std::vector<std::vector<double>> ToDoubleMatrix(const PropertyMatrix& m);
std::vector<std::vector<std::string>> ToStringMatrix(const PropertyMatrix& m);
void FromIntMatrix(PropertyMatrix& target, const std::vector<std::vector<int>>& rows);
void FromDoubleMatrix(PropertyMatrix& target, const std::vector<std::vector<double>>& rows);
void FromStringMatrix(PropertyMatrix& target, const std::vector<std::vector<std::string>>& rows);

// Number of vectors.
std::size_t ColumnCount(const PropertyMatrix& m);
// Length of the first vector; 0 for a matrix without vectors.
std::size_t RowCount(const PropertyMatrix& m);
// Every vector as long as the first (true without vectors).
bool IsRectangular(const PropertyMatrix& m);
