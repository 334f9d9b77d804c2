/*
 * Converts between the host's cell records and the program's strings, numbers and property values,
 * in both directions. Arguments are read through HostText, ReadSingle or CellView; a reference is
 * first turned into an array by CoerceHostValue, and that host-owned copy goes back through
 * ReleaseToHost. Answers are built in a record taken from RecordSpare and held by a HostResult,
 * and HostValueDeleter frees their contents before returning the record to the spare. The flag
 * bits in a record's type say who frees its memory, and HostValueFree acts on them, so pointer and
 * flags have to agree.
 */
#include "sheet/host_value.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "xll/callback.h"

namespace {

// A record that holds nothing yet.
HostValue NilRecord() {
    HostValue record{};
    record.type = kHostNil;
    return record;
}

// The records of results. The host hands each one back to xlAutoFree before
// it asks the next cell, so one spare record lets a cell's answer reuse the
// last one's instead of a heap allocation each. The host calls the add-in
// from one thread (no function is registered thread-safe), as the pools assume.
class RecordSpare {
public:
    static RecordSpare& Instance() {
        static RecordSpare spare;
        return spare;
    }
    ~RecordSpare() { delete m_Spare; }
    // A record holding Nil, to be filled in place.
    HostValue* Take() {
        // Emptying the slot as it is read means two results alive at once never share a record:
        // the second Take allocates.
        HostValue* taken = m_Spare != nullptr ? std::exchange(m_Spare, nullptr) : new HostValue;
        *taken = HostValue{};
        taken->type = kHostNil;
        return taken;
    }
    void Give(HostValue* record) noexcept {
        if (m_Spare == nullptr) {
            m_Spare = record;
        } else {
            delete record;
        }
    }

private:
    RecordSpare() = default;
    HostValue* m_Spare = nullptr;
};

HostResult Adopt(const HostValue& record) {
    HostResult result(RecordSpare::Instance().Take());
    *result = record;
    return result;
}

bool IsRange(std::uint16_t type) { return type == kHostRef || type == kHostSRef; }

// Hands a value the host lent back to it. The coercions and releases of the
// answer path take the host's array form, which passes the arguments without
// a variadic list on either side.
void ReleaseToHost(HostValue& value) noexcept {
    HostValue* args[] = {&value};
    HostCallArray(kHostFnFree, nullptr, 1, args);
}

// The cells of an argument seen as an array: a Multi in place, or the host's
// coerced copy of a reference, released when this goes out of scope.
class CellView {
public:
    // Anything but an array or a range that coerces leaves m_Array null, which Valid reports. For
    // an array the view points into the argument itself, so the argument must outlive it.
    explicit CellView(const HostValue& value) {
        const std::uint16_t type = HostBaseType(value);
        if (type == kHostMulti) {
            m_Array = &value.val.array;
        } else if (IsRange(type) && CoerceHostValue(&value, m_Copy, kHostMulti)) {
            m_Coerced = true;
            m_Array = &m_Copy.val.array;
        }
    }
    ~CellView() {
        if (m_Coerced) ReleaseToHost(m_Copy);
    }
    // A copy would release the same host memory twice, and its m_Array could point into the other
    // view's m_Copy.
    CellView(const CellView&) = delete;
    CellView& operator=(const CellView&) = delete;

    // Has to be checked before the accessors below, which follow m_Array untested. An array
    // without cells may have a null pointer and still be valid.
    bool Valid() const { return m_Array != nullptr && (m_Array->values != nullptr || Cells() == 0); }
    int Rows() const { return m_Array->rows; }
    int Columns() const { return m_Array->columns; }
    // Widened before multiplying: 65535 by 65535 is 4294836225, more than a 32-bit int holds.
    long long Cells() const { return static_cast<long long>(m_Array->rows) * m_Array->columns; }
    const HostValue& At(int row, int column) const {
        return m_Array->values[static_cast<std::size_t>(row) * m_Array->columns + column];
    }
    const HostValue& At(long long index) const { return m_Array->values[index]; }

private:
    HostValue m_Copy = NilRecord();
    const HostArray* m_Array = nullptr;
    bool m_Coerced = false;
};

// The one cell of an argument that is a single value or a one-cell range.
template <class Read>
bool ReadSingle(const HostValue* value, Read read) {
    if (value == nullptr) return false;
    const std::uint16_t type = HostBaseType(*value);
    if (type != kHostMulti && !IsRange(type)) return read(*value);
    const CellView cells(*value);
    // A range of two or more cells fails instead of giving its first. The coerced copy goes when
    // this returns, so read has to copy what it keeps.
    return cells.Valid() && cells.Cells() == 1 && read(cells.At(0));
}

bool IsScalar(std::uint16_t type) { return type == kHostNum || type == kHostStr || type == kHostBool; }

bool IsLine(const CellView& cells) { return cells.Rows() == 1 || cells.Columns() == 1; }

void FillCell(HostValue& cell, const PropertyValue& value) { PropertyValueToHostValue(value, cell); }

}  // namespace

void HostValueDeleter::operator()(HostValue* value) const noexcept {
    if (value == nullptr) return;
    // A number result, the common one, points to nothing.
    if (value->type != (kHostNum | kHostDLLFree)) HostValueFree(*value);
    // Comes after the contents are freed, because Take overwrites a spare record without looking
    // at what it points to.
    RecordSpare::Instance().Give(value);
}

// On true the destination holds memory of the host, which the caller must hand back with
// ReleaseToHost; on false the callers release nothing.
bool CoerceHostValue(const HostValue* source, HostValue& destination, std::uint16_t wantedType) {
    if (source == nullptr) return false;
    HostValue type{};
    type.type = kHostInt;
    type.val.w = static_cast<std::int16_t>(wantedType);
    destination = NilRecord();
    // The host's call takes non-const arguments but does not change the source.
    HostValue* from = const_cast<HostValue*>(source);
    HostValue* args[] = {from, &type};
    if (HostCallArray(kHostFnCoerce, &destination, 2, args) != kHostCallSuccess) return false;
    if (destination.type == wantedType) return true;
    ReleaseToHost(destination);
    destination = NilRecord();
    return false;
}

bool HostText::ReadCell(const HostValue& value) {
    const std::uint16_t type = HostBaseType(value);
    if (type == kHostMulti) return ViewOnlyCell(value.val.array);
    if (!IsRange(type)) return false;
    if (!CoerceHostValue(&value, m_Copy, kHostMulti)) return false;
    // Set before the cell is looked at, so the copy still counts as held when ViewOnlyCell refuses
    // it, as for a range of two cells.
    m_Coerced = true;
    return ViewOnlyCell(m_Copy.val.array);
}

bool HostText::ViewOnlyCell(const HostArray& array) {
    return array.rows == 1 && array.columns == 1 && array.values != nullptr && ViewCell(array.values[0]);
}

void HostText::ReleaseCopy() noexcept {
    ReleaseToHost(m_Copy);
    m_Copy = NilRecord();
    m_Coerced = false;
}

// Booleans give 1 or 0 whatever acceptNumber says; it only opens the read to numbers. On failure
// out keeps its value.
bool HostValueToInt(const HostValue* value, int& out, bool acceptNumber) {
    return ReadSingle(value, [&](const HostValue& cell) {
        const std::uint16_t type = HostBaseType(cell);
        if (type == kHostBool) {
            out = cell.val.boolean != 0 ? 1 : 0;
            return true;
        }
        if (type != kHostNum || !acceptNumber) return false;
        // Truncating toward zero comes before the range test, so 2.9 gives 2, -2.9 gives -2 and
        // 2147483647.5 still fits.
        const double x = std::trunc(cell.val.num);
        // Beyond the 32-bit range (or NaN) the read fails instead of overflowing.
        if (!(x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(x);
        return true;
    });
}

bool HostCellToDouble(const HostValue& value, double& out) {
    return ReadSingle(&value, [&](const HostValue& cell) {
        if (HostBaseType(cell) != kHostNum) return false;
        out = cell.val.num;
        return true;
    });
}

bool HostValueToString(const HostValue* value, std::string& out) {
    HostText text;
    if (!text.Read(value)) return false;
    out.assign(text.View());
    return true;
}

bool HostStringToString(const unsigned char* counted, std::string& out) {
    if (counted == nullptr) return false;
    out.assign(reinterpret_cast<const char*>(counted + 1), counted[0]);
    return true;
}

bool HostValueToPropertyValue(const HostValue* value, PropertyValue& out, bool allowEmpty) {
    if (value == nullptr) return false;
    int i = 0;
    double x = 0.0;
    std::string text;
    // With acceptNumber false this takes booleans only, so TRUE becomes the integer 1 while a cell
    // holding 1 goes on to the double read.
    if (HostValueToInt(value, i, false)) {
        out.SetInt(i);
    } else if (HostValueToDouble(value, x)) {
        out.SetDouble(x);
    } else if (HostValueToString(value, text)) {
        out.SetString(text);
    } else {
        // Only missing and empty arguments can still pass here; an error value fails, which is
        // what ends the lists and rows built by the callers below.
        const std::uint16_t type = HostBaseType(*value);
        if (!allowEmpty || (type != kHostMissing && type != kHostNil)) return false;
        out.SetEmpty();
    }
    return true;
}

bool HostValueToPropertyValueList(const HostValue* value, PropertyVector& list, bool allowEmpty) {
    if (value == nullptr) return false;
    const std::uint16_t type = HostBaseType(*value);
    if (IsScalar(type)) {
        PropertyValue one;
        if (!HostValueToPropertyValue(value, one, allowEmpty)) return false;
        list.assign(1, one);
        return true;
    }
    if (type != kHostMulti && !IsRange(type)) return false;
    const CellView cells(*value);
    if (!cells.Valid() || !IsLine(cells)) return false;
    bool read = false;
    for (long long k = 0; k < cells.Cells(); ++k) {
        PropertyValue cell;
        // The first cell that does not convert ends the list but keeps what came before: 1, 2,
        // #N/A, 4 gives 1, 2. With #N/A first nothing is read and the result is false.
        if (!HostValueToPropertyValue(&cells.At(k), cell, allowEmpty)) break;
        list.push_back(cell);
        read = true;
    }
    return read;
}

bool HostValueToStringList(const HostValue* value, std::vector<std::string>& list) {
    if (value == nullptr) return false;
    const std::uint16_t type = HostBaseType(*value);
    std::string text;
    if (type == kHostStr) {
        if (!HostValueToString(value, text)) return false;
        list.push_back(text);
        return true;
    }
    if (type != kHostMulti && !IsRange(type)) return false;
    const CellView cells(*value);
    if (!cells.Valid() || !IsLine(cells)) return false;
    bool read = false;
    for (long long k = 0; k < cells.Cells(); ++k) {
        if (!HostValueToString(&cells.At(k), text)) break;
        list.push_back(text);
        read = true;
    }
    return read;
}

bool HostValueToPropertyValueMatrix(const HostValue* value, PropertyMatrix& matrix, bool byRows,
                                    bool allowEmpty) {
    if (value == nullptr) return false;
    const std::uint16_t type = HostBaseType(*value);
    if (IsScalar(type)) {
        PropertyValue one;
        if (!HostValueToPropertyValue(value, one, allowEmpty)) return false;
        matrix.push_back(PropertyVector{one});
        return true;
    }
    if (type != kHostMulti && !IsRange(type)) return false;
    const CellView cells(*value);
    if (!cells.Valid()) return false;
    const int vectors = byRows ? cells.Rows() : cells.Columns();
    const int length = byRows ? cells.Columns() : cells.Rows();
    bool read = false;
    for (int v = 0; v < vectors; ++v) {
        PropertyVector vector;
        for (int k = 0; k < length; ++k) {
            const HostValue& cell = byRows ? cells.At(v, k) : cells.At(k, v);
            PropertyValue converted;
            // Cuts only this vector, so their lengths can differ: 1, .02, #N/A becomes 1, .02.
            // With allowEmpty an empty cell converts and does not cut.
            if (!HostValueToPropertyValue(&cell, converted, allowEmpty)) break;
            vector.push_back(converted);
        }
        // A first cell that does not convert ends the whole matrix, and the vectors already read
        // are kept. A blank row ends it too unless allowEmpty is set, when it comes through as a
        // vector of Empty values.
        if (vector.empty()) break;
        matrix.push_back(std::move(vector));
        read = true;
    }
    return read;
}

unsigned char* MakeHostString(const std::string& text) {
    // Cut at the first zero byte and at the host's limit. The count is stored in one byte, so
    // kMaxHostStringLength must not pass 255.
    const std::size_t length = std::min({text.size(), std::strlen(text.c_str()), kMaxHostStringLength});
    unsigned char* counted = new unsigned char[length + 2];
    counted[0] = static_cast<unsigned char>(length);
    std::memcpy(counted + 1, text.data(), length);
    counted[length + 1] = '\0';
    return counted;
}

void FreeHostString(unsigned char* counted) noexcept { delete[] counted; }

void SetHostString(const std::string& text, HostValue& record) {
    // The pointer comes first: should the allocation throw, the type does not yet claim a new text
    // to free. An older text in the record is not freed here, so callers do that beforehand.
    record.val.str = MakeHostString(text);
    record.type = kHostStr | kHostDLLFree;
}

void PropertyValueToHostValue(const PropertyValue& value, HostValue& record) {
    switch (value.GetKind()) {
        case PropertyKind::Int:
        case PropertyKind::Double: SetHostNumber(value.GetDouble(), record); return;
        case PropertyKind::String: SetHostString(value.ToString(), record); return;
        case PropertyKind::Empty: break;
    }
    SetHostString("", record);
}

HostResult NewHostNumber(double x) {
    // Filled in place: a record built aside and copied in would be read back
    // before its field stores have landed, which stalls the copy.
    HostResult result(RecordSpare::Instance().Take());
    SetHostNumber(x, *result);
    result->type |= kHostDLLFree;
    return result;
}

HostResult NewHostString(const std::string& text) {
    HostResult result = Adopt(NilRecord());
    SetHostString(text, *result);
    return result;
}

HostResult NewHostNil() {
    HostValue record = NilRecord();
    record.type |= kHostDLLFree;
    return Adopt(record);
}

HostResult NewHostError(std::int16_t code) {
    HostValue record{};
    record.type = kHostErr | kHostDLLFree;
    record.val.err = code;
    return Adopt(record);
}

bool CheckHostArraySize(long long rows, long long columns, std::string& message) {
    if (rows < 0 || columns < 0) {
        message = "Err: Array size cannot be negative.";
        return false;
    }
    // Each side is tested before the product, which therefore stays far inside 64 bits. The sides
    // must also fit the 16-bit counts of HostArray. The message spells the limits out, so it has
    // to change with the constants.
    if (rows > kMaxHostRows || columns > kMaxHostColumns || rows * columns > kMaxHostCells) {
        message = "Err: Array of " + std::to_string(rows) + " rows and " + std::to_string(columns) +
                  " columns is too large (at most 65535 rows, 65535 columns and 16777216 cells).";
        return false;
    }
    return true;
}

namespace {

// A DLLFree Multi of rows by columns cells, each an empty DLLFree text.
HostResult NewEmptyTextArray(int rows, int columns) {
    HostResult result = Adopt(NilRecord());
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    HostValue* values = new HostValue[cells];
    // Every cell needs a type that owns nothing before the array is attached, as HostValueFree
    // walks all of them; if a text below fails to allocate, the cells not yet reached are skipped.
    for (std::size_t k = 0; k < cells; ++k) values[k] = NilRecord();
    result->val.array = HostArray{values, static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(columns)};
    result->type = kHostMulti | kHostDLLFree;
    // From here on the array is owned by the result, so a failure below frees it.
    for (std::size_t k = 0; k < cells; ++k) SetHostString("", values[k]);
    return result;
}

}  // namespace

HostResult NewHostStringColumn(const std::vector<std::string>& texts, std::string& message) {
    // An empty list is a valid answer, Nil; a null result is returned with message set.
    if (texts.empty()) return NewHostNil();
    if (!CheckHostArraySize(static_cast<long long>(texts.size()), 1, message)) return nullptr;
    HostResult result = NewEmptyTextArray(static_cast<int>(texts.size()), 1);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        HostValue& cell = result->val.array.values[k];
        HostValueFree(cell);
        SetHostString(texts[k], cell);
    }
    return result;
}

HostResult NewHostArray(const PropertyMatrix& matrix, bool byRows, std::string& message) {
    std::size_t longest = 0;
    // Vectors may differ in length; the longest sets the width and the short ones leave empty
    // texts. By rows, {1, 2} and {3} give 2 by 2 with an empty text last.
    for (const PropertyVector& v : matrix) longest = std::max(longest, v.size());
    if (matrix.empty() || longest == 0) return NewHostString("");
    const long long n = static_cast<long long>(matrix.size());
    const long long m = static_cast<long long>(longest);
    const long long rows = byRows ? n : m;
    const long long columns = byRows ? m : n;
    if (!CheckHostArraySize(rows, columns, message)) return nullptr;
    HostResult result = NewEmptyTextArray(static_cast<int>(rows), static_cast<int>(columns));
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        for (std::size_t j = 0; j < matrix[i].size(); ++j) {
            // Turns the matrix on its side when not by rows: matrix[1][0] lands in row 0, column
            // 1.
            const std::size_t row = byRows ? i : j;
            const std::size_t column = byRows ? j : i;
            HostValue& cell = result->val.array.values[row * static_cast<std::size_t>(columns) + column];
            HostValueFree(cell);
            cell = NilRecord();
            FillCell(cell, matrix[i][j]);
        }
    }
    return result;
}

HostResult NewHostArrayFromList(const PropertyVector& list, bool asRow, std::string& message) {
    // The list becomes the only vector, so asRow gives 1 by n and otherwise n by 1; an empty list
    // comes back as one empty text.
    return NewHostArray(PropertyMatrix{list}, asRow, message);
}

HostResult NewHostValue(const PropertyValue& value) {
    HostResult result = Adopt(NilRecord());
    PropertyValueToHostValue(value, *result);
    // Needed for numbers too: the flag is what makes the host hand the record back through
    // xlAutoFree.
    result->type |= kHostDLLFree;
    return result;
}

// Frees what the record points to, not the record itself, and goes by the flags: a text without an
// ownership flag is left alone.
void HostValueFree(HostValue& record) noexcept {
    if (record.type == (kHostStr | kHostDLLFree)) {
        FreeHostString(record.val.str);
        record.val.str = nullptr;
        return;
    }
    if (record.type & kHostMulti) {
        HostArray& array = record.val.array;
        if (array.values != nullptr) {
            const std::size_t cells = static_cast<std::size_t>(array.rows) * array.columns;
            for (std::size_t k = 0; k < cells; ++k) {
                // Cells own their texts one by one, so these go before the array that holds them;
                // a cell without a flag has nothing to free.
                if (array.values[k].type & kHostOwnershipBits) HostValueFree(array.values[k]);
            }
            if (record.type & kHostDLLFree) {
                delete[] array.values;
                array.values = nullptr;
            }
        }
        return;
    }
    if (record.type & kHostXLFree) ReleaseToHost(record);
}
