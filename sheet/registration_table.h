// The table of the worksheet functions the add-in registers with the host.
#pragma once

#include <array>
#include <cstddef>

inline constexpr std::size_t kRegistrationSlots = 29;
inline constexpr std::size_t kRegistrationRows = 62;

// One row: procedure, type text, worksheet name, argument text, macro type,
// category, shortcut, help topic, function help, then one help per argument
// followed by one empty help. The row ends at its first null slot; a full row
// has none.
using RegistrationRow = std::array<const char*, kRegistrationSlots>;

extern const std::array<RegistrationRow, kRegistrationRows> kRegistrationTable;

// Number of texts in a row: the slots before its first null one.
std::size_t RowTextCount(const RegistrationRow& row);

inline constexpr const char* kAddInName = "Ombry";
inline constexpr const char* kVersionText = "Ombry v0";
