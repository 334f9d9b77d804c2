// Computes a workbook: every formula after the cells it refers to, array
// results spilled to the right and below their formula cell, and the computed
// sheet written back as tab-separated text.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/cell.h"
#include "host/workbook.h"

// Where messages about the book go, and how many there were.
class Diagnostics {
public:
    explicit Diagnostics(std::ostream& out) : m_Out(out) {}
    void Report(const std::string& message);
    std::size_t Count() const { return m_Count; }

private:
    std::ostream& m_Out;
    std::size_t m_Count = 0;
};

// The computed values of the sheet, as the add-in sees them when it coerces a
// reference during a call.
class CellReader {
public:
    virtual ~CellReader() = default;
    // Empty for a cell that holds nothing (or is not computed yet).
    virtual CellValue Read(CellAddress cell) const = 0;
};

// One argument of a worksheet call: omitted, a value (one value or an array),
// or a range of cells passed as a reference.
struct CallArgument {
    enum class Kind { Missing, Value, Range };
    Kind kind = Kind::Missing;
    CellBlock value{0, 0, {}};  // Value; for the other kinds not meaningful (its storage may be kept for reuse)
    CellRect range;
};

struct FunctionSignature {
    std::size_t id = 0;
    std::size_t argumentCount = 0;  // as registered
};

// The worksheet functions the evaluator may call.
class FunctionHost {
public:
    virtual ~FunctionHost() = default;
    // A registered and available function, by name without regard to case.
    virtual std::optional<FunctionSignature> Find(std::string_view name) const = 0;
    // Calls a function found by Find with exactly its registered number of
    // arguments; the sheet answers coercions during the call.
    virtual CellBlock Call(std::size_t id, const std::vector<CallArgument>& args, const CellReader& sheet) = 0;
};

class ComputedSheet final : public CellReader {
public:
    ComputedSheet() = default;
    // A sheet with room for these cells (ascending, each once), such as the
    // fields of a book, in one array: setting them allocates nothing more.
    // Any other cell may be set too.
    explicit ComputedSheet(std::vector<CellAddress> places);

    CellValue Read(CellAddress cell) const override;
    void Set(CellAddress cell, CellValue value);
    // Calls visit(cell, value) for every non-empty cell in row-major order.
    template <class Visit>
    void ForEachCell(Visit&& visit) const;

private:
    // The value of a cell that is one of the places; null for any other.
    const CellValue* Place(CellAddress cell) const;
    CellValue* Place(CellAddress cell) {
        return const_cast<CellValue*>(static_cast<const ComputedSheet*>(this)->Place(cell));
    }

    std::vector<CellAddress> m_Places;       // ascending
    std::vector<CellValue> m_Values;         // one per place, empty until set
    std::vector<std::size_t> m_RowStarts;    // the first place of each row, then the count of places
    std::map<CellAddress, CellValue> m_Others;  // the non-empty cells that are not places
};

template <class Visit>
void ComputedSheet::ForEachCell(Visit&& visit) const {
    auto other = m_Others.begin();
    for (std::size_t i = 0; i < m_Places.size(); ++i) {
        for (; other != m_Others.end() && other->first < m_Places[i]; ++other) visit(other->first, other->second);
        if (!IsEmpty(m_Values[i])) visit(m_Places[i], m_Values[i]);
    }
    for (; other != m_Others.end(); ++other) visit(other->first, other->second);
}

// Computes every formula of the book once. Calls that cannot be made (too
// many arguments) are reported to diagnostics; unknown functions show #NAME?,
// circular formulas #CYCLE!, blocked array results #SPILL!.
ComputedSheet Evaluate(const Workbook& book, FunctionHost& functions, Diagnostics& diagnostics);

// %.15g, with negative zero written as 0.
std::string FormatNumber(double value);
// The same into a buffer of the caller's; the length written.
using NumberText = std::array<char, 32>;
std::size_t FormatNumber(double value, NumberText& text);
// The text a cell shows; tabs and line breaks inside texts become spaces.
std::string DisplayText(const CellValue& value);
// One line per row up to the last non-empty row, fields separated by tabs,
// each line ending after its last non-empty cell.
void WriteSheet(const ComputedSheet& sheet, std::ostream& out);
