/*
 * Answers the calls an add-in makes back into the host. The exported functions bring their
 * arguments to Dispatch, which passes them to the active HostDispatcher, and Call picks the
 * handler by function number. A coercion reads its source into a block of cells and converts that
 * to one record; texts and arrays are lent from the store until the add-in returns them through
 * Free. Registration and deletion change the rows and must rebuild the sorted index that Find
 * searches. Call-backs need a living ActiveHost, and coercing a reference also needs a sheet.
 */
#include "host/dispatcher.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <ostream>

#include "host/formula.h"
#include "host/text_scan.h"

namespace {

// Writes #VALUE! when there is a record to write to, and answers failure. Register also uses it
// for the write alone and drops the returned code.
int Refuse(HostValue* result) {
    if (result != nullptr) {
        *result = HostValue{};
        result->type = kHostErr;
        result->val.err = kHostErrValue;
    }
    return kHostCallFailed;
}

// The wanted types of a coercion: an Int (or a whole Num) holding type codes.
std::optional<std::uint16_t> WantedTypes(const HostValue& value) {
    // Other record types leave -1, which the range test refuses. That test is written as a
    // negation so that a NaN fails it too; 1.5 passes it and fails the comparison with its floor.
    double code = -1.0;
    if (HostBaseType(value) == kHostInt) code = value.val.w;
    if (HostBaseType(value) == kHostNum) code = value.val.num;
    // The types Convert can produce. One bit outside them, such as kHostRef, refuses the whole
    // request, even when a convertible type is asked for beside it.
    constexpr std::uint16_t kCoercible = kHostNum | kHostStr | kHostBool | kHostErr | kHostMulti | kHostNil | kHostInt;
    if (!(code >= 1.0 && code <= 0xFFFF) || code != std::floor(code)) return std::nullopt;
    const auto types = static_cast<std::uint16_t>(code);
    if ((types & ~kCoercible) != 0) return std::nullopt;
    return types;
}

// Texts lose blanks at both ends before parsing, so " 12 " gives 12. TRUE counts as 1 and an empty
// cell as 0, while an error has no number.
std::optional<double> ToNumber(const CellValue& cell) {
    if (const auto* x = std::get_if<double>(&cell)) return *x;
    if (const auto* b = std::get_if<bool>(&cell)) return *b ? 1.0 : 0.0;
    if (const auto* s = std::get_if<std::string>(&cell)) {
        std::string_view text = *s;
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        return ParseNumberText(text);
    }
    if (IsEmpty(cell)) return 0.0;
    return std::nullopt;
}

// An empty cell becomes an empty text, which is a result; an error gives none.
std::optional<std::string> ToText(const CellValue& cell) {
    if (const auto* x = std::get_if<double>(&cell)) return FormatNumber(*x);
    if (const auto* b = std::get_if<bool>(&cell)) return std::string(*b ? "TRUE" : "FALSE");
    if (const auto* s = std::get_if<std::string>(&cell)) return *s;
    if (IsEmpty(cell)) return std::string();
    return std::nullopt;
}

// A text goes to ParseBoolean as it is, without the trimming that ToNumber does.
std::optional<bool> ToBoolean(const CellValue& cell) {
    if (const auto* b = std::get_if<bool>(&cell)) return *b;
    if (const auto* x = std::get_if<double>(&cell)) return *x != 0.0;
    if (const auto* s = std::get_if<std::string>(&cell)) return ParseBoolean(*s);
    if (IsEmpty(cell)) return false;
    return std::nullopt;
}

// The type code a cell has as it stands.
std::uint16_t NaturalType(const CellValue& cell) {
    if (std::holds_alternative<double>(cell)) return kHostNum;
    if (std::holds_alternative<std::string>(cell)) return kHostStr;
    if (std::holds_alternative<bool>(cell)) return kHostBool;
    if (std::holds_alternative<CellError>(cell)) return kHostErr;
    return kHostNil;
}

// The block as one record of type code type; scalar types take the first cell.
// A text or array is lent from the store.
std::optional<HostValue> Convert(const CellBlock& cells, std::uint16_t type, HostValueStore& store) {
    // The block must hold at least one cell, as front() on an empty vector is undefined.
    const CellValue& first = cells.cells.front();
    HostValue value{};
    switch (type) {
        case kHostMulti: return store.LendArray(cells);
        case kHostStr: {
            const std::optional<std::string> text = ToText(first);
            // A longer text is refused, not cut, because its length has to fit the single byte
            // that counts it.
            if (!text || text->size() > kMaxTextLength) return std::nullopt;
            return store.LendText(*text);
        }
        case kHostNum: {
            const std::optional<double> x = ToNumber(first);
            if (!x) return std::nullopt;
            value.type = kHostNum;
            value.val.num = *x;
            return value;
        }
        case kHostInt: {
            const std::optional<double> x = ToNumber(first);
            // The fraction goes before the range is tested: 32767.9 becomes 32767 and passes,
            // 32768 fails. The test must precede the cast, which is undefined for a value the
            // integer cannot hold.
            if (!x || std::trunc(*x) < -32768.0 || std::trunc(*x) > 32767.0) return std::nullopt;
            value.type = kHostInt;
            value.val.w = static_cast<std::int16_t>(std::trunc(*x));
            return value;
        }
        case kHostBool: {
            const std::optional<bool> b = ToBoolean(first);
            if (!b) return std::nullopt;
            value.type = kHostBool;
            value.val.boolean = *b ? 1 : 0;
            return value;
        }
        case kHostErr:
            // Nothing turns into an error or into Nil: a cell has to be one already.
            if (!std::holds_alternative<CellError>(first)) return std::nullopt;
            value.type = kHostErr;
            value.val.err = CellErrorCode(std::get<CellError>(first));
            return value;
        case kHostNil:
            if (!IsEmpty(first)) return std::nullopt;
            value.type = kHostNil;
            return value;
        default: return std::nullopt;
    }
}

// The first type of the wanted ones that the cells convert to: the cells'
// own type first, then an array for several cells, then the others in a
// fixed order.
std::optional<HostValue> ConvertToAny(const CellBlock& cells, std::uint16_t wanted, HostValueStore& store) {
    // The own type leads so that a value is not changed without need. The text "12" asked for as
    // Num or Str stays a text; in the fixed order alone, Num would come first and return 12. A
    // type listed twice at worst repeats a failed attempt.
    const std::array<std::uint16_t, 8> order = {
        cells.IsSingle() ? NaturalType(cells.cells.front()) : kHostMulti,
        kHostMulti, kHostNum, kHostStr, kHostBool, kHostInt, kHostErr, kHostNil};
    for (std::uint16_t type : order) {
        if ((wanted & type) == 0) continue;
        // Convert lends from the store only as its last step, so a type that fails leaves nothing
        // behind to release.
        if (std::optional<HostValue> value = Convert(cells, type, store)) return value;
    }
    return std::nullopt;
}

}  // namespace

// "RRR!" loses its "!" and leaves three letters: one result and two arguments. On failure
// argumentCount keeps its old value, but isVolatile has been written already.
bool ParseTypeText(std::string_view typeText, std::size_t& argumentCount, bool& isVolatile) {
    isVolatile = !typeText.empty() && typeText.back() == '!';
    if (isVolatile) typeText.remove_suffix(1);
    // The emptiness test has to follow the removal of "!", so that "!" alone is refused and size()
    // - 1 below cannot wrap around.
    if (typeText.empty() || typeText.size() > kMaxFunctionArguments + 1) return false;
    if (typeText.find_first_not_of('R') != std::string_view::npos) return false;
    argumentCount = typeText.size() - 1;
    return true;
}

HostDispatcher::HostDispatcher(std::string addInFileName, ProcedureResolver resolver, std::ostream& alerts,
                               std::ostream& warnings)
    : m_AddInFileName(std::move(addInFileName)), m_Resolver(std::move(resolver)), m_Alerts(alerts),
      m_Warnings(warnings) {}

// Refuses a negative count and a missing argument array before a handler can index it. A null
// array with a count of zero is valid. Single arguments may still be null, so the handlers test
// the ones they read.
int HostDispatcher::Call(int function, HostValue* result, int count, HostValue* const* args) {
    if (count < 0 || (count > 0 && args == nullptr)) return kHostCallFailed;
    switch (function) {
        case kHostFnFree: return Free(count, args);
        case kHostFnCoerce: return Coerce(result, count, args);
        case kHostFnGetName: return GetName(result, count);
        case kHostFnRegister: return Register(result, count, args);
        case kHostFnSetName: return SetName(count, args);
        case kHostFnAlert: return Alert(count, args);
        default: return kHostCallFailed;
    }
}

std::optional<std::size_t> HostDispatcher::Find(std::string_view worksheetName) const {
    // Names are unique ignoring case, so the row found last is the answer
    // whenever it still has this name, whatever changed since.
    if (m_LastFound < m_Functions.size() && EqualsNoCase(m_Functions[m_LastFound].worksheetName, worksheetName)) {
        return m_LastFound;
    }
    // lower_bound gives the first row whose name does not sort before the wanted one, which may be
    // a different name, so equality is tested afterwards. The comparison must be the one
    // IndexNames sorts with.
    const auto found = std::lower_bound(m_ByName.begin(), m_ByName.end(), worksheetName,
                                        [this](std::size_t i, std::string_view name) {
                                            return LessNoCase(m_Functions[i].worksheetName, name);
                                        });
    if (found == m_ByName.end() || !EqualsNoCase(m_Functions[*found].worksheetName, worksheetName)) {
        return std::nullopt;
    }
    m_LastFound = *found;
    return *found;
}

// The index holds positions in m_Functions. Erasing a row shifts those behind it, so the whole
// list is rebuilt after a change instead of being patched.
void HostDispatcher::IndexNames() {
    m_ByName.resize(m_Functions.size());
    for (std::size_t i = 0; i < m_ByName.size(); ++i) m_ByName[i] = i;
    std::sort(m_ByName.begin(), m_ByName.end(), [this](std::size_t a, std::size_t b) {
        return LessNoCase(m_Functions[a].worksheetName, m_Functions[b].worksheetName);
    });
}

// A failure does not end the loop: the values after it are still released, and the answer reports
// that at least one went wrong.
int HostDispatcher::Free(int count, HostValue* const* args) {
    int answer = kHostCallSuccess;
    for (int i = 0; i < count; ++i) {
        if (args[i] == nullptr) {
            answer = kHostCallFailed;
            continue;
        }
        if (m_Store.Release(*args[i]) == ReleaseOutcome::NotOwned) {
            ++m_BadReleases;
            m_Warnings << "ombry: the add-in asked the host to release a value the host does not hold\n";
            answer = kHostCallFailed;
        }
    }
    return answer;
}

// Cells are copied, so the block stays valid after the add-in's record is gone. A plain value
// needs no sheet; a reference fails without one.
bool HostDispatcher::CellsOf(const HostValue& source, CellBlock& cells) const {
    const std::uint16_t base = HostBaseType(source);
    if (base == kHostMissing) return false;
    if (base != kHostRef && base != kHostSRef) return ReadBlock(source, cells);
    if (m_Sheet == nullptr) return false;
    // A reference of one rectangle on the host's one sheet: a Ref points to its
    // rectangles, an SRef holds its one rectangle.
    const HostRect* area = nullptr;
    if (base == kHostRef) {
        const HostMultiRef* refs = source.val.ref.refs;
        if (source.val.ref.sheet != kHostSheetId || refs == nullptr || refs->count != 1) return false;
        area = &refs->rects[0];
    } else {
        if (source.val.sref.count != 1) return false;
        area = &source.val.sref.rect;
    }
    const HostRect& rect = *area;
    // Rows are zero-based, so 65534 is the last one accepted and 65535 is refused although it fits
    // 16 bits. Columns need no such test: 8 bits end at the sheet's last column.
    if (rect.rowFirst > rect.rowLast || rect.columnFirst > rect.columnLast || rect.rowLast >= kMaxRows) {
        return false;
    }
    const CellRect range{rect.rowFirst, rect.rowLast, rect.columnFirst, rect.columnLast};
    cells.rows = range.Rows();
    cells.columns = range.Columns();
    if (cells.IsSingle()) {  // the usual argument, written over the kept cell
        cells.cells.resize(1);
        cells.cells[0] = m_Sheet->Read({range.rowFirst, range.columnFirst});
        return true;
    }
    // clear keeps the capacity for the next coercion. The loops go row by row because
    // CellBlock::At expects that order; a whole sheet comes to 65535 x 256 cells.
    cells.cells.clear();
    cells.cells.reserve(cells.rows * cells.columns);
    for (int r = range.rowFirst; r <= range.rowLast; ++r) {
        for (int c = range.columnFirst; c <= range.columnLast; ++c) cells.cells.push_back(m_Sheet->Read({r, c}));
    }
    return true;
}

// Takes the source and the wanted types. The result is written as the last step, so a refused
// coercion leaves the add-in's record untouched. m_Coerced is scratch space that each coercion
// overwrites, but the returned record does not point into it: texts and arrays come from the
// store.
int HostDispatcher::Coerce(HostValue* result, int count, HostValue* const* args) {
    if (result == nullptr || count != 2 || args[0] == nullptr || args[1] == nullptr) return kHostCallFailed;
    const std::optional<std::uint16_t> wanted = WantedTypes(*args[1]);
    if (!wanted) return kHostCallFailed;
    if (!CellsOf(*args[0], m_Coerced)) return kHostCallFailed;
    const std::optional<HostValue> value = ConvertToAny(m_Coerced, *wanted, m_Store);
    if (!value) return kHostCallFailed;
    *result = *value;
    return kHostCallSuccess;
}

int HostDispatcher::GetName(HostValue* result, int count) {
    if (result == nullptr || count != 0) return kHostCallFailed;
    *result = m_Store.LendText(m_AddInFileName);
    // Marks the text as one the host must free. Coerce sets no such bit, though its texts and
    // arrays have to be returned as well.
    result->type |= kHostXLFree;
    return kHostCallSuccess;
}

int HostDispatcher::Register(HostValue* result, int count, HostValue* const* args) {
    // The add-in's file name, then procedure, type text, worksheet name and the optional rest.
    if (count < 4 || result == nullptr) return Refuse(result);
    std::vector<std::string> slots;
    // Starts at 1: the file name in args[0] is neither read nor tested for null.
    for (int i = 1; i < count; ++i) {
        if (args[i] == nullptr) return Refuse(result);
        const std::uint16_t base = HostBaseType(*args[i]);
        if (base == kHostStr) {
            slots.push_back(CountedText(args[i]->val.str));
        } else if (base == kHostMissing || base == kHostNil) {
            // An omitted text still takes its place, or the texts after it would move into the
            // wrong fields.
            slots.emplace_back();
        } else {
            return Refuse(result);
        }
    }
    // Pads short rows so that the nine fixed fields can be read and begin() + 9 is valid. With
    // twelve texts, the last three become argument helps; with nine or fewer there are none.
    slots.resize(std::max<std::size_t>(slots.size(), 9));
    RegisteredFunction row;
    row.procedure = slots[0];
    row.typeText = slots[1];
    row.worksheetName = slots[2];
    row.argumentText = slots[3];
    row.macroType = slots[4];
    row.category = slots[5];
    row.shortcut = slots[6];
    row.helpTopic = slots[7];
    row.functionHelp = slots[8];
    row.argumentHelps.assign(slots.begin() + 9, slots.end());
    // A row without a procedure or a worksheet name is refused outright. An unsupported type text
    // or a missing export is milder: the row is kept with its problem noted.
    if (row.procedure.empty() || row.worksheetName.empty()) return Refuse(result);
    if (!ParseTypeText(row.typeText, row.argumentCount, row.isVolatile)) {
        row.problem = "the type text \"" + row.typeText +
                      "\" is not supported: one \"R\" for the result and one per argument (at most 30), "
                      "then an optional \"!\"";
    } else {
        row.address = m_Resolver(row.procedure);
        if (row.address == nullptr) row.problem = "the add-in does not export " + row.procedure;
    }
    // Must be read before row is moved from below.
    const bool available = row.Available();
    // A second registration of a worksheet name replaces the first in its place.
    std::size_t index = m_Functions.size();
    // The lookup needs the index as it stood before this row, so it comes ahead of the change and
    // IndexNames after it.
    if (const std::optional<std::size_t> existing = Find(row.worksheetName)) {
        index = *existing;
        m_Functions[index] = std::move(row);
    } else {
        m_Functions.push_back(std::move(row));
    }
    IndexNames();
    if (!available) {
        Refuse(result);
        return kHostCallSuccess;  // recorded, but not callable: the host answers #VALUE!
    }
    *result = HostValue{};
    result->type = kHostNum;
    // The row's position counted from 1. It is no lasting handle: deleting an earlier row moves
    // the later ones down.
    result->val.num = static_cast<double>(index + 1);
    return kHostCallSuccess;
}

int HostDispatcher::SetName(int count, HostValue* const* args) {
    // Only deletion (a name and no value) is answered; the host keeps no defined names.
    if (count != 1 || args[0] == nullptr || HostBaseType(*args[0]) != kHostStr) return kHostCallFailed;
    // The text is matched with worksheet names, not with procedure names.
    const std::optional<std::size_t> index = Find(CountedText(args[0]->val.str));
    if (!index) return kHostCallFailed;
    m_Functions.erase(m_Functions.begin() + static_cast<std::ptrdiff_t>(*index));
    IndexNames();
    return kHostCallSuccess;
}

// Arguments after the text, such as a style, are accepted and ignored.
int HostDispatcher::Alert(int count, HostValue* const* args) {
    if (count < 1 || args[0] == nullptr || HostBaseType(*args[0]) != kHostStr) return kHostCallFailed;
    m_Alerts << CountedText(args[0]->val.str) << '\n';
    return kHostCallSuccess;
}

namespace {

HostDispatcher*& CurrentHost() {
    static HostDispatcher* host = nullptr;  // the one active dispatcher, set by ActiveHost
    return host;
}

}  // namespace

ActiveHost::ActiveHost(HostDispatcher& host) { CurrentHost() = &host; }
// Clears the pointer without bringing back an earlier host, so the lifetimes of two ActiveHost
// objects must not overlap.
ActiveHost::~ActiveHost() { CurrentHost() = nullptr; }

namespace {

// The most arguments a call-back takes (the host's own limit on a function's arguments).
constexpr int kMaxCallbackArgs = 255;

// Both exported forms end here. With no active host the call fails before a handler runs, and
// noexcept backs up the catch below as the border to the add-in's code.
int Dispatch(int function, HostValue* result, int count, HostValue* const* args) noexcept {
    HostDispatcher* host = CurrentHost();
    if (host == nullptr || count < 0 || count > kMaxCallbackArgs) return kHostCallFailed;
    try {
        return host->Call(function, result, count, args);
    } catch (...) {
        return kHostCallFailed;  // out of memory: nothing may unwind into the add-in
    }
}

}  // namespace

// Exported from the program: on Linux the add-in finds them there, on Windows
// the stand-in call library does (the link exports them by these plain names).
#if defined(_WIN32)
#define OMBRY_HOST_EXPORT __declspec(dllexport)
#else
#define OMBRY_HOST_EXPORT
#endif

extern "C" OMBRY_HOST_EXPORT int OmbryHostCallbackArray(int function, HostValue* result, int count, HostValue** args) {
    return Dispatch(function, result, count, args);
}

extern "C" OMBRY_HOST_EXPORT int OmbryHostCallbackV(int function, HostValue* result, int count, ...) {
    // The count has to be checked before the list is read, as it bounds both the writes into args
    // and the va_arg reads. 256 would run past the array's end.
    if (count < 0 || count > kMaxCallbackArgs) return kHostCallFailed;
    std::array<HostValue*, kMaxCallbackArgs> args;  // only the first count are set and read
    va_list list;
    va_start(list, count);
    // Each variable argument must have been passed as a HostValue pointer; va_arg cannot check
    // that.
    for (int i = 0; i < count; ++i) args[static_cast<std::size_t>(i)] = va_arg(list, HostValue*);
    va_end(list);
    return Dispatch(function, result, count, args.data());
}
