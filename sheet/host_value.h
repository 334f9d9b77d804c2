// Conversion between the host's value records and the system's values: the
// readers of worksheet arguments, the makers of results and their release.
//
// Every result record is allocated here and carries DLLFree; the host hands
// it back to xlAutoFree, which releases it with HostValueFree. Inside the
// add-in a result is held by HostResult until it is handed to the host.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/property_value.h"
#include "xll/xll.h"

// Largest array the host takes: its row and column counts are 16-bit, and
// the add-in refuses more cells in all than this.
inline constexpr long long kMaxHostRows = 65535;
inline constexpr long long kMaxHostColumns = 65535;
inline constexpr long long kMaxHostCells = 16777216;
// Counted texts hold at most this many characters.
inline constexpr std::size_t kMaxHostStringLength = 255;

// Frees what a record owns, then the record itself.
struct HostValueDeleter {
    void operator()(HostValue* value) const noexcept;
};
using HostResult = std::unique_ptr<HostValue, HostValueDeleter>;

// ---- Readers. A null record makes every reader answer false; on false the
// out argument may hold a partial result. References are coerced by the host
// and the coerced copy is released before the reader returns.

// Asks the host to coerce source into destination; true only when the call
// succeeds and the copy has exactly the wanted type. A copy of another type
// is released at once, so on false nothing is left to release.
bool CoerceHostValue(const HostValue* source, HostValue& destination, std::uint16_t wantedType);
// A logical (0 or 1), or a number truncated toward zero when acceptNumber and
// within the 32-bit range; also a one-cell range holding such a value.
bool HostValueToInt(const HostValue* value, int& out, bool acceptNumber);
// A number; also a one-cell range holding a number. A number record is read
// here; the rest goes to HostCellToDouble.
bool HostCellToDouble(const HostValue& value, double& out);
inline bool HostValueToDouble(const HostValue* value, double& out) {
    if (value == nullptr) return false;
    if (HostBaseType(*value) != kHostNum) return HostCellToDouble(*value, out);
    out = value->val.num;
    return true;
}
// A text; also a one-cell range holding a text. Numbers are never texts.
bool HostValueToString(const HostValue* value, std::string& out);
// Exactly the counted characters of a host text.
bool HostStringToString(const unsigned char* counted, std::string& out);
// A logical gives Int 1 or 0, a number a Double, a text a String unchanged;
// Missing or Nil give Empty when allowEmpty.
bool HostValueToPropertyValue(const HostValue* value, PropertyValue& out, bool allowEmpty);
// One value, or the cells of a one-row or one-column range up to the first
// that does not convert (an empty cell converts only with allowEmpty).
bool HostValueToPropertyValueList(const HostValue* value, PropertyVector& list, bool allowEmpty);
// One text, or the texts of a one-row or one-column range up to the first
// cell that is not a text.
bool HostValueToStringList(const HostValue* value, std::vector<std::string>& list);
// One value as one vector, or a range read by rows or by columns; each vector
// ends at its first cell that does not convert, and reading stops at the
// first vector whose first cell does not convert.
bool HostValueToPropertyValueMatrix(const HostValue* value, PropertyMatrix& matrix, bool byRows,
                                    bool allowEmpty);

// True when the argument was omitted.
inline bool IsMissing(const HostValue* value) { return value != nullptr && HostBaseType(*value) == kHostMissing; }

// A text argument seen in place, without a copy: the characters of the
// host's record, or of the host's coerced copy of a one-cell reference, which
// it releases when it goes. The view is valid while it lives.
class HostText {
public:
    HostText() = default;
    ~HostText() { Release(); }
    HostText(const HostText&) = delete;
    HostText& operator=(const HostText&) = delete;

    // A text, or a one-cell range holding a text, as HostValueToString reads.
    // A text record is viewed here; the rest is read out of line.
    bool Read(const HostValue* value) {
        Release();
        return value != nullptr && (ViewCell(*value) || ReadCell(*value));
    }
    std::string_view View() const { return m_View; }

private:
    void Release() noexcept {
        m_View = {};
        if (m_Coerced) ReleaseCopy();
    }
    void ReleaseCopy() noexcept;
    bool ViewCell(const HostValue& cell) {
        if (HostBaseType(cell) != kHostStr || cell.val.str == nullptr) return false;
        m_View = std::string_view(reinterpret_cast<const char*>(cell.val.str + 1), cell.val.str[0]);
        return true;
    }
    bool ReadCell(const HostValue& value);     // an array or a range that is not a text record
    bool ViewOnlyCell(const HostArray& array);  // the cell of a one-by-one array

    HostValue m_Copy{};      // the coerced copy of a reference, while m_Coerced
    bool m_Coerced = false;
    std::string_view m_View;
};

// ---- Result makers.

HostResult NewHostNumber(double x);
// A text result (cut to 255 characters, and at its first NUL).
HostResult NewHostString(const std::string& text);
HostResult NewHostNil();
HostResult NewHostError(std::int16_t code);
// One column of texts; Nil for no texts. Null with a message when too long.
HostResult NewHostStringColumn(const std::vector<std::string>& texts, std::string& message);
// An array of the matrix's vectors as rows (byRows) or columns; shorter
// vectors are padded with empty texts; one empty text for an empty matrix.
// Null with a message when the array would exceed the host's limits.
HostResult NewHostArray(const PropertyMatrix& matrix, bool byRows, std::string& message);
HostResult NewHostArrayFromList(const PropertyVector& list, bool asRow, std::string& message);
HostResult NewHostValue(const PropertyValue& value);

// The size check of the array maker: message when rows by columns cannot be
// returned to the host.
bool CheckHostArraySize(long long rows, long long columns, std::string& message);

// ---- Building blocks.

// A new counted copy of text (length byte, characters, NUL).
unsigned char* MakeHostString(const std::string& text);
void FreeHostString(unsigned char* counted) noexcept;
void SetHostString(const std::string& text, HostValue& record);
inline void SetHostNumber(double x, HostValue& record) {
    record.val.num = x;
    record.type = kHostNum;
}
void PropertyValueToHostValue(const PropertyValue& value, HostValue& record);

// Frees what a record owns (not the record itself).
void HostValueFree(HostValue& record) noexcept;
