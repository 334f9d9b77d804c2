// The guard around every exported worksheet procedure: no exception leaves
// the add-in, and every failure reaches the cell as its message.
#pragma once

#include <new>
#include <string>

#include "sheet/host_value.h"

// An exported entry point or worksheet procedure. On Windows the host calls
// them stdcall, and the link exports them under their plain names.
#if defined(_WIN32)
#define OMBRY_EXPORT extern "C" __declspec(dllexport) __attribute__((stdcall))
#else
#define OMBRY_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// A text result made without throwing; null only when even that fails.
HostValue* NewHostStringNoThrow(const char* text) noexcept;

// Runs body(message), which returns a HostResult, or null after writing its
// message; hands the result (or the message as a text) to the host.
template <class Body>
HostValue* AnswerCell(Body&& body) noexcept {
    try {
        std::string message;
        HostResult result = body(message);
        if (!result) result = NewHostString(message);
        return result.release();
    } catch (const std::bad_alloc&) {
        return NewHostStringNoThrow("Err: Out of memory.");
    } catch (...) {
        return NewHostStringNoThrow("Err: Internal error.");
    }
}

// Runs an entry point that answers a number to the host; an exception gives
// fallback.
template <class Body>
int AnswerEntry(int fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}
