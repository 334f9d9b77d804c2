/*
 * Converts cell values to the host's records and back, and keeps the memory behind lent records
 * alive until they are released. Each lent text or array has a RecordStorage of its own, filled by
 * the Make methods and then filed by Keep under the pointer that the record carries. Release finds
 * the storage by that pointer, empties it and puts it among the spares for the next loan. Reading
 * goes the other way and copies the contents out, so the results do not depend on the record.
 */
#include "host/host_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The layout is a length byte, the characters and a zero, so "abc" takes 5 bytes: 3, a, b, c, 0.
// Longer texts are cut at the limit, which keeps the length within its byte.
unsigned char* RecordStorage::NewText(std::string_view text) {
    const std::size_t length = std::min(text.size(), kMaxTextLength);
    unsigned char* counted = nullptr;
    // A text that does not fit the rest of the room gets its own allocation. Enlarging the room
    // instead could move texts that existing records point to.
    if (m_TextRoomUsed + length + 2 <= m_TextRoom.size()) {
        counted = m_TextRoom.data() + m_TextRoomUsed;
        m_TextRoomUsed += length + 2;
    } else {
        m_Texts.push_back(std::make_unique<unsigned char[]>(length + 2));
        counted = m_Texts.back().get();
    }
    counted[0] = static_cast<unsigned char>(length);
    if (length > 0) std::memcpy(counted + 1, text.data(), length);
    counted[length + 1] = '\0';
    return counted;
}

HostValue* RecordStorage::NewRecords(std::size_t count) {
    HostValue* records = nullptr;
    if (m_RecordRoomUsed + count <= m_RecordRoom.size()) {
        records = m_RecordRoom.data() + m_RecordRoomUsed;
        m_RecordRoomUsed += count;
    } else {
        m_Records.push_back(std::make_unique<HostValue[]>(count));
        records = m_Records.back().get();
    }
    // Records in the room may still hold values from an earlier loan, so each one is reset before
    // it is handed out.
    for (std::size_t i = 0; i < count; ++i) {
        records[i] = HostValue{};
        records[i].type = kHostNil;
    }
    return records;
}

// The rooms are kept for reuse and only the separate allocations are freed. Pointers handed out
// before this call must no longer be used.
void RecordStorage::Clear() {
    m_TextRoomUsed = 0;
    m_RecordRoomUsed = 0;
    m_Texts.clear();
    m_Records.clear();
}

// An empty cell matches none of the four kinds and stays nil. The record of a text points into
// this storage and is valid only until Clear or the end of the storage.
HostValue RecordStorage::MakeScalar(const CellValue& value) {
    HostValue record{};
    record.type = kHostNil;
    if (const auto* x = std::get_if<double>(&value)) {
        record.type = kHostNum;
        record.val.num = *x;
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        record.type = kHostStr;
        record.val.str = NewText(*s);
    } else if (const auto* b = std::get_if<bool>(&value)) {
        record.type = kHostBool;
        record.val.boolean = *b ? 1 : 0;
    } else if (const auto* e = std::get_if<CellError>(&value)) {
        record.type = kHostErr;
        record.val.err = CellErrorCode(*e);
    }
    return record;
}

HostValue RecordStorage::MakeArray(const CellBlock& block) {
    // Blocks come from the sheet, array literals or add-in results, all
    // within 65535 rows and columns.
    HostValue* records = NewRecords(block.cells.size());
    // Texts of the elements go into the same storage as the records, so releasing the array frees
    // them together.
    for (std::size_t i = 0; i < block.cells.size(); ++i) records[i] = MakeScalar(block.cells[i]);
    HostValue record{};
    record.type = kHostMulti;
    record.val.array.values = records;
    record.val.array.rows = static_cast<std::uint16_t>(block.rows);
    record.val.array.columns = static_cast<std::uint16_t>(block.columns);
    return record;
}

std::unique_ptr<RecordStorage> HostValueStore::Storage() {
    if (m_Spare.empty()) return std::make_unique<RecordStorage>();
    std::unique_ptr<RecordStorage> storage = std::move(m_Spare.back());
    m_Spare.pop_back();
    return storage;
}

// Numbers, logicals, errors and nil are complete in the record itself, so their storage returns to
// the spares at once. For a text or an array only the owning pointer moves into the list, and the
// addresses in the record stay valid.
HostValue HostValueStore::Keep(std::unique_ptr<RecordStorage> storage, HostValue value) {
    const std::uint16_t base = HostBaseType(value);
    const void* key = base == kHostStr ? static_cast<const void*>(value.val.str)
                      : base == kHostMulti ? static_cast<const void*>(value.val.array.values)
                                           : nullptr;
    if (key != nullptr) {
        m_Live.emplace_back(key, std::move(storage));
    } else {
        storage->Clear();
        m_Spare.push_back(std::move(storage));
    }
    return value;
}

HostValue HostValueStore::LendText(std::string_view text) {
    auto storage = Storage();
    HostValue value{};
    value.type = kHostStr;
    value.val.str = storage->NewText(text);
    return Keep(std::move(storage), value);
}

HostValue HostValueStore::LendScalar(const CellValue& cell) {
    auto storage = Storage();
    const HostValue value = storage->MakeScalar(cell);
    return Keep(std::move(storage), value);
}

HostValue HostValueStore::LendArray(const CellBlock& block) {
    auto storage = Storage();
    const HostValue value = storage->MakeArray(block);
    return Keep(std::move(storage), value);
}

ReleaseOutcome HostValueStore::Release(const HostValue& value) {
    const std::uint16_t base = HostBaseType(value);
    const void* key = nullptr;
    if (base == kHostStr) key = value.val.str;
    if (base == kHostMulti) key = value.val.array.values;
    if (key == nullptr) return ReleaseOutcome::NothingOwned;
    // Searches from the newest loan backwards, so a record released soon after it was lent is
    // found quickly.
    const auto found = std::find_if(m_Live.rbegin(), m_Live.rend(), [key](const auto& live) { return live.first == key; });
    if (found == m_Live.rend()) return ReleaseOutcome::NotOwned;
    // Taken out before the entry is erased, since erasing would otherwise destroy the storage
    // instead of leaving it for reuse.
    std::unique_ptr<RecordStorage> storage = std::move(found->second);
    // The base of a reverse iterator is one position behind its element, so it is advanced once to
    // erase the entry that was found.
    m_Live.erase(std::next(found).base());
    storage->Clear();
    m_Spare.push_back(std::move(storage));
    return ReleaseOutcome::Released;
}

std::string CountedText(const unsigned char* text) {
    if (text == nullptr) return {};
    // The length byte decides and not the closing zero, so a text may contain zero characters.
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Empty means that the record has no cell value, as with an array or a text without a pointer.
// Infinite and NaN numbers become a Num error, so the cells hold finite numbers only.
std::optional<CellValue> ScalarFromRecord(const HostValue& value) {
    switch (HostBaseType(value)) {
        case kHostNum:
            if (!std::isfinite(value.val.num)) return CellValue(CellError::Num);
            return CellValue(value.val.num);
        case kHostStr:
            if (value.val.str == nullptr) return std::nullopt;
            return CellValue(CountedText(value.val.str));
        case kHostBool: return CellValue(value.val.boolean != 0);
        case kHostErr: return CellValue(CellErrorFromCode(value.val.err));
        case kHostInt: return CellValue(static_cast<double>(value.val.w));
        case kHostNil:
        case kHostMissing: return CellValue{};
        default: return std::nullopt;
    }
}

// Fills a block supplied by the caller, whose cell list can be used again. On false the cells are
// empty, but rows and columns keep their old values.
bool ReadBlock(const HostValue& value, CellBlock& block) {
    block.cells.clear();
    if (HostBaseType(value) != kHostMulti) {
        std::optional<CellValue> cell = ScalarFromRecord(value);
        if (!cell) return false;
        block.rows = block.columns = 1;
        block.cells.push_back(std::move(*cell));
        return true;
    }
    const HostArray& array = value.val.array;
    // Multiplied as std::size_t because 65535 * 65535 is 4294836225, too large for a 32-bit int.
    const std::size_t count = std::size_t{array.rows} * array.columns;
    if (array.values == nullptr || count == 0 || count > kMaxBlockCells) return false;
    block.rows = array.rows;
    block.columns = array.columns;
    block.cells.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<CellValue> cell = ScalarFromRecord(array.values[i]);
        // One unreadable element becomes a Value error and the rest of the array is kept, whereas
        // an unreadable single record makes the whole call fail.
        block.cells.push_back(cell ? std::move(*cell) : CellValue(CellError::Value));
    }
    return true;
}

std::optional<CellBlock> BlockFromRecord(const HostValue& value) {
    CellBlock block;
    if (!ReadBlock(value, block)) return std::nullopt;
    return block;
}
