// The worksheet interface: the add-in's entry points and registration, the
// conversion of host values, and the worksheet functions.
#pragma once

#include <cstddef>

#include "sheet/answer.h"
#include "sheet/host_value.h"
#include "sheet/registration_table.h"

// Registers one row of the table with the host as xlAutoOpen does; true when
// the host reports success.
bool RegisterFunctionRow(std::size_t index);
// Deletes the worksheet name of one row as xlAutoClose does.
bool UnregisterFunctionRow(std::size_t index);
// Called last by xlAutoOpen; does nothing.
int AfterOpenHook();
