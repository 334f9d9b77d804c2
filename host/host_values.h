// The host-value layer: memory behind the records the host builds, the
// store of values the host lends to the add-in until it asks for their
// release, and conversions between records and cell values. This is the only
// place that allocates what a record points to.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/cell.h"
#include "xll/xll.h"

// Owns the counted texts and record arrays that host-built records point to.
// Everything stays at its address until the storage is cleared or destroyed.
// A few small texts and records fit in room of its own, so that the records
// of one call or one coerced cell need no heap allocation.
class RecordStorage {
public:
    RecordStorage() = default;
    RecordStorage(const RecordStorage&) = delete;
    RecordStorage& operator=(const RecordStorage&) = delete;

    // A counted copy (length byte, characters, NUL), cut at 255 characters.
    unsigned char* NewText(std::string_view text);
    // count records of type Nil.
    HostValue* NewRecords(std::size_t count);
    // Num, Str, Bool, Err or Nil, with no ownership bits; a text lives here.
    HostValue MakeScalar(const CellValue& value);
    // A Multi of the block's cells (type word exactly Multi); a single value
    // still makes a one-by-one array.
    HostValue MakeArray(const CellBlock& block);
    // Forgets everything made here, keeping the room for the next use.
    void Clear();

private:
    // Left uninitialised: a storage is made for every call, and only what
    // NewText and NewRecords have written is ever read.
    std::array<unsigned char, 2 * (kMaxTextLength + 2)> m_TextRoom;
    std::size_t m_TextRoomUsed = 0;
    std::array<HostValue, 4> m_RecordRoom;
    std::size_t m_RecordRoomUsed = 0;
    std::vector<std::unique_ptr<unsigned char[]>> m_Texts;
    std::vector<std::unique_ptr<HostValue[]>> m_Records;
};

enum class ReleaseOutcome {
    Released,      // the host owned it and has freed it
    NothingOwned,  // a record that points to nothing (a number, Nil, ...)
    NotOwned,      // a text or array the host does not hold: never lent, or released already
};

// Values the host hands to the add-in: each one is held until the add-in asks
// for its release, so what is still held at the end was leaked.
class HostValueStore {
public:
    // A Str record of a counted copy of text, type word exactly Str.
    HostValue LendText(std::string_view text);
    // A Num, Str, Bool, Err or Nil record of value.
    HostValue LendScalar(const CellValue& value);
    // A Multi record of block, type word exactly Multi.
    HostValue LendArray(const CellBlock& block);
    // Frees what a lent record points to, found by that address.
    ReleaseOutcome Release(const HostValue& value);
    // Values lent and not yet released.
    std::size_t LiveCount() const { return m_Live.size(); }

private:
    // A cleared storage: one released before, or a new one.
    std::unique_ptr<RecordStorage> Storage();
    HostValue Keep(std::unique_ptr<RecordStorage> storage, HostValue value);

    // Each lent value by the address it points to. The add-in releases what
    // it coerced before its call returns, so the list is short and a release
    // finds its value near the end.
    std::vector<std::pair<const void*, std::unique_ptr<RecordStorage>>> m_Live;
    std::vector<std::unique_ptr<RecordStorage>> m_Spare;  // released storages, for reuse
};

// The characters of a counted text (exactly its length byte's count); empty
// for a null pointer.
std::string CountedText(const unsigned char* text);

// The value of a scalar record: Num (non-finite numbers as #NUM!), Str, Bool,
// Err, Int (as a number), Nil and Missing (as empty). Empty answer for Multi,
// references and unknown types.
std::optional<CellValue> ScalarFromRecord(const HostValue& value);

// The cells of a record as the host keeps them: a scalar gives one cell, a
// Multi its elements (an element that is not a scalar shows #VALUE!). A
// malformed array (no elements, null pointer, more than kMaxBlockCells cells)
// or a reference gives the empty answer.
std::optional<CellBlock> BlockFromRecord(const HostValue& value);
// The same into block, whose storage is reused; false (block unspecified)
// where BlockFromRecord gives the empty answer.
bool ReadBlock(const HostValue& value, CellBlock& block);
