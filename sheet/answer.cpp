/*
 * Makes a text result with allocations that return null instead of throwing, and frees the record
 * when its buffer cannot be had.
 */
#include "sheet/answer.h"

#include <cstring>

HostValue* NewHostStringNoThrow(const char* text) noexcept {
    HostValue* record = new (std::nothrow) HostValue{};
    if (record == nullptr) return nullptr;
    const std::size_t length = std::strlen(text);
    // One count byte, the text and its ending zero.
    unsigned char* counted = new (std::nothrow) unsigned char[length + 2];
    if (counted == nullptr) {
        delete record;
        return nullptr;
    }
    counted[0] = static_cast<unsigned char>(length);
    std::memcpy(counted + 1, text, length + 1);
    record->val.str = counted;
    record->type = kHostStr | kHostDLLFree;
    return record;
}
