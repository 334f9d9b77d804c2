/*
 * Stands in for the spreadsheet host, so worksheet functions can be called from tests. Both
 * exported callbacks hand their calls to the one FakeHost, which records a call before answering
 * it. Range keeps a table and returns a reference to it; Coerce turns that reference into an array
 * the caller must give back through the free call. outstandingCopies rises with each copy handed
 * out and falls on its release, so a test can check that it ends at zero. On the way out, Take
 * copies a function's result into a plain Returned and passes the original to xlAutoFree.
 */
#include "sheet/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>

namespace {

// Texts the fake host owns for the cells it serves; kept for the whole run.
std::deque<std::vector<unsigned char>>& TextStore() {
    // Cells hold bare pointers into these buffers. Appending to a deque leaves its elements where
    // they are, so pointers taken earlier stay valid.
    static std::deque<std::vector<unsigned char>> texts;
    return texts;
}

}  // namespace

FakeHost& FakeHost::Instance() {
    static FakeHost host;
    return host;
}

// References made before this call go stale: their number is now out of range or names a newer
// table. Texts from CellText survive, as they live in TextStore.
void FakeHost::Reset() {
    calls.clear();
    outstandingCopies = 0;
    failGetName = false;
    coerceWrongType = false;
    m_Ranges.clear();
}

// The reference carries the table's index, not its address, so adding further tables does not
// disturb it. The first table after Reset gets 0.
HostValue FakeHost::Range(const std::vector<std::vector<HostValue>>& rows) {
    m_Ranges.push_back(rows);
    HostValue ref{};
    ref.type = kHostRef;
    ref.val.ref.sheet = static_cast<std::uint32_t>(m_Ranges.size() - 1);
    return ref;
}

int FakeHost::Answer(int function, HostValue* result, int count, HostValue** args) {
    FakeCall call{function, count, {}, {}};
    for (int i = 0; i < count; ++i) {
        call.types.push_back(args[i]->type);
        // Other types add an empty text, which keeps texts and types in step by index.
        call.texts.push_back(HostBaseType(*args[i]) == kHostStr ? TextOf(*args[i]) : "");
    }
    calls.push_back(call);
    switch (function) {
        case kHostFnGetName:
            if (failGetName) return kHostCallFailed;
            *result = CellText("/fake/libombry.so");
            // CellText sets the plain text type. Without this flag Release would pass the value
            // over and the count would never return to zero.
            result->type |= kHostXLFree;
            ++outstandingCopies;
            return kHostCallSuccess;
        case kHostFnCoerce:
            return Coerce(result, args[0], static_cast<std::uint16_t>(args[1]->val.w));
        case kHostFnFree:
            for (int i = 0; i < count; ++i) Release(*args[i]);
            return kHostCallSuccess;
        case kHostFnRegister:
            // The caller may pass no result. The number counts the recorded calls including this
            // one, so it is at least 1 and differs between registrations until Reset.
            if (result != nullptr) {
                result->type = kHostNum;
                result->val.num = static_cast<double>(calls.size());
            }
            return kHostCallSuccess;
        default:
            return kHostCallSuccess;
    }
}

// The answer is an array whatever type is wanted. It is as wide as the longest row: rows {1, 2, 3}
// and {4} give 2 by 3, ending in 4, nil, nil.
int FakeHost::Coerce(HostValue* result, HostValue* source, std::uint16_t wanted) {
    if (HostBaseType(*source) != kHostRef || source->val.ref.sheet >= m_Ranges.size()) return kHostCallFailed;
    const auto& rows = m_Ranges[source->val.ref.sheet];
    const std::size_t nRows = rows.size();
    std::size_t nColumns = 0;
    for (const auto& row : rows) nColumns = std::max(nColumns, row.size());
    // Cells a short row does not reach are empty, as on a sheet.
    auto* values = new HostValue[nRows * nColumns];
    for (std::size_t r = 0; r < nRows; ++r) {
        // Cells lie row by row; with three columns, row 1 starts at index 3. Text cells are copied
        // as pointers, so the array owns no text.
        for (std::size_t c = 0; c < nColumns; ++c) values[r * nColumns + c] = c < rows[r].size() ? rows[r][c] : CellNil();
    }
    result->val.array = HostArray{values, static_cast<std::uint16_t>(nRows), static_cast<std::uint16_t>(nColumns)};
    // The wrong type is still an array at base, so Release can free it, but a caller that compares
    // the whole type sees a mismatch.
    result->type = coerceWrongType ? static_cast<std::uint16_t>(kHostMulti | kHostXLFree) : wanted;
    ++outstandingCopies;
    return kHostCallSuccess;
}

// Clearing the pointer, or turning the text into nil, makes a second release do nothing, so the
// count drops once per copy. References and unflagged texts pass through unchanged.
void FakeHost::Release(HostValue& value) {
    if (HostBaseType(value) == kHostMulti && value.val.array.values != nullptr) {
        delete[] value.val.array.values;
        value.val.array.values = nullptr;
        --outstandingCopies;
    } else if (value.type == (kHostStr | kHostXLFree)) {
        value.type = kHostNil;
        --outstandingCopies;
    }
}

HostValue CellNum(double x) {
    HostValue v{};
    v.type = kHostNum;
    v.val.num = x;
    return v;
}

// Builds a length byte, the characters and a closing zero: "M1" becomes 2, 'M', '1', 0. One byte
// holds the length, so a text may have at most 255 characters.
HostValue CellText(const std::string& text) {
    std::vector<unsigned char> counted(text.size() + 2, 0);
    counted[0] = static_cast<unsigned char>(text.size());
    std::memcpy(counted.data() + 1, text.data(), text.size());
    TextStore().push_back(std::move(counted));
    HostValue v{};
    v.type = kHostStr;
    v.val.str = TextStore().back().data();
    return v;
}

HostValue CellBool(bool b) {
    HostValue v{};
    v.type = kHostBool;
    v.val.boolean = b ? 1 : 0;
    return v;
}

HostValue CellNil() {
    HostValue v{};
    v.type = kHostNil;
    return v;
}

HostValue CellErr(std::int16_t code) {
    HostValue v{};
    v.type = kHostErr;
    v.val.err = code;
    return v;
}

HostValue CellMissing() {
    HostValue v{};
    v.type = kHostMissing;
    return v;
}

HostValue CellInt(std::int16_t w) {
    HostValue v{};
    v.type = kHostInt;
    v.val.w = w;
    return v;
}

// Goes by the length byte, not the closing zero, and does not look at the type: callers check for
// a text first.
std::string TextOf(const HostValue& value) {
    if (value.val.str == nullptr) return std::string();
    return std::string(reinterpret_cast<const char*>(value.val.str + 1), value.val.str[0]);
}

namespace fake_host {

namespace {

ReturnedCell ReadCell(const HostValue& v) {
    ReturnedCell c{HostBaseType(v), 0, ""};
    if (c.type == kHostNum) c.num = v.val.num;
    if (c.type == kHostStr) c.text = TextOf(v);
    return c;
}

}  // namespace

// Uses up the result, so call it once per result. The cells are copied before xlAutoFree, after
// which the result must not be read.
Returned Take(HostValue* result) {
    Returned a;
    EXPECT_NE(result, nullptr) << "no result";
    if (result == nullptr) return a;
    EXPECT_TRUE(result->type & kHostDLLFree) << "result not marked for release";
    a.type = HostBaseType(*result);
    if (a.type == kHostMulti) {
        a.rows = result->val.array.rows;
        a.columns = result->val.array.columns;
        for (int k = 0; k < a.rows * a.columns; ++k) a.cells.push_back(ReadCell(result->val.array.values[k]));
    } else {
        a.cells.push_back(ReadCell(*result));
    }
    xlAutoFree(result);
    return a;
}

// A result of another type fails the test but still returns; the 0.0 covers a Returned without
// cells, as Take gives for a null result.
double NumberOf(const Returned& returned) {
    EXPECT_EQ(returned.type, kHostNum) << returned.Text();
    return returned.cells.empty() ? 0.0 : returned.cells[0].num;
}

std::string TextOfReturned(const Returned& returned) {
    EXPECT_EQ(returned.type, kHostStr);
    return returned.Text();
}

// The marker text makes the caller's comparison fail when the result is no text.
std::string TakeText(HostValue* result) {
    if (result == nullptr) {
        ADD_FAILURE() << "no result";
        return "";
    }
    const Returned returned = Take(result);
    return returned.type == kHostStr ? returned.Text() : "<not a text>";
}

std::string ShowCell(const ReturnedCell& cell) {
    switch (cell.type) {
        case kHostNum: {
            char text[32];
            // Seventeen digits tell any two doubles apart: 0.1 shows as 0.10000000000000001.
            std::snprintf(text, sizeof text, "%.17g", cell.num);
            return text;
        }
        case kHostStr: return '"' + cell.text + '"';
        case kHostNil: return "nil";
        default: return "<type " + std::to_string(cell.type) + ">";
    }
}

// A lone text comes back bare, but inside an array it is quoted, so "1" and 1 differ: {1, "a";
// nil, 2}.
std::string Show(HostValue* result) {
    if (result == nullptr) {
        ADD_FAILURE() << "no result";
        return "";
    }
    const Returned returned = Take(result);
    if (returned.type == kHostStr) return returned.Text();
    // Take stores exactly one cell for a result that is not an array, so index 0 exists here.
    if (returned.type != kHostMulti) return ShowCell(returned.cells[0]);
    std::string text = "{";
    for (int r = 0; r < returned.rows; ++r) {
        if (r > 0) text += "; ";
        for (int c = 0; c < returned.columns; ++c) {
            if (c > 0) text += ", ";
            text += ShowCell(returned.At(r, c));
        }
    }
    return text + "}";
}

namespace args {

// These builders return a function that makes the cell when it is called. For Range this matters:
// the table is registered at that moment, so a list of arguments written before Reset still works
// after it.
Arg Num(double x) {
    return [x] { return CellNum(x); };
}
Arg Text(std::string s) {
    return [s] { return CellText(s); };
}
Arg Bool(bool b) {
    return [b] { return CellBool(b); };
}
Arg Missing() {
    return [] { return CellMissing(); };
}
Arg Error() {
    return [] { return CellErr(kHostErrNA); };
}
Arg Range(std::vector<std::vector<HostValue>> rows) {
    return [rows] { return FakeHost::Instance().Range(rows); };
}

}  // namespace args

}  // namespace fake_host

extern "C" __attribute__((visibility("default"))) int OmbryHostCallbackArray(int function, HostValue* result,
                                                                              int count, HostValue** args) {
    return FakeHost::Instance().Answer(function, result, count, args);
}

// The caller must pass exactly count pointers to HostValue. They are gathered into an array so
// that both callbacks share Answer.
extern "C" __attribute__((visibility("default"))) int OmbryHostCallbackV(int function, HostValue* result,
                                                                          int count, ...) {
    std::vector<HostValue*> args(static_cast<std::size_t>(count));
    va_list list;
    va_start(list, count);
    for (HostValue*& arg : args) arg = va_arg(list, HostValue*);
    va_end(list);
    return FakeHost::Instance().Answer(function, result, count, args.data());
}
