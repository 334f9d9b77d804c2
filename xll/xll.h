// The host's add-in interface: the value record that carries every worksheet
// argument and result, its type codes and ownership bits, the counted 8-bit
// texts, the call-back function numbers and the two forms of the call-back.
//
// The record keeps the layout of the host's 16-byte record on 32-bit Windows:
// an 8-byte value followed by a 16-bit type word. On a 64-bit build the
// record is wider because pointers are; the array form still carries 16-bit
// row and column counts and a row-major array of records.
#pragma once

#include <cstddef>
#include <cstdint>

// The calling convention of everything the host calls in the add-in (entry
// points and worksheet procedures) and of the call library's array form:
// stdcall on 32-bit Windows; elsewhere the platform has one convention.
#if defined(_WIN32)
#define OMBRY_STDCALL __stdcall
#else
#define OMBRY_STDCALL
#endif

// Type codes (low bits of the type word).
inline constexpr std::uint16_t kHostNum = 0x0001;
inline constexpr std::uint16_t kHostStr = 0x0002;
inline constexpr std::uint16_t kHostBool = 0x0004;
inline constexpr std::uint16_t kHostRef = 0x0008;
inline constexpr std::uint16_t kHostErr = 0x0010;
inline constexpr std::uint16_t kHostFlow = 0x0020;
inline constexpr std::uint16_t kHostMulti = 0x0040;
inline constexpr std::uint16_t kHostMissing = 0x0080;
inline constexpr std::uint16_t kHostNil = 0x0100;
inline constexpr std::uint16_t kHostSRef = 0x0400;
inline constexpr std::uint16_t kHostInt = 0x0800;

// Ownership bits of the type word.
inline constexpr std::uint16_t kHostXLFree = 0x1000;   // the host allocated what the value points to
inline constexpr std::uint16_t kHostDLLFree = 0x4000;  // the add-in allocated the record; handed back to xlAutoFree
inline constexpr std::uint16_t kHostOwnershipBits = kHostXLFree | kHostDLLFree;

// Host error codes carried by an Err record.
inline constexpr std::int16_t kHostErrNull = 0;
inline constexpr std::int16_t kHostErrDiv0 = 7;
inline constexpr std::int16_t kHostErrValue = 15;
inline constexpr std::int16_t kHostErrRef = 23;
inline constexpr std::int16_t kHostErrName = 29;
inline constexpr std::int16_t kHostErrNum = 36;
inline constexpr std::int16_t kHostErrNA = 42;

// Call-back function numbers.
inline constexpr int kHostFnFree = 0x4000;       // release a host-owned value
inline constexpr int kHostFnCoerce = 0x4002;     // coerce a value to a wanted type (second argument: Int type)
inline constexpr int kHostFnGetName = 0x4009;    // the add-in's own file name
inline constexpr int kHostFnRegister = 149;      // register a worksheet function
inline constexpr int kHostFnSetName = 88;        // define or delete a defined name
inline constexpr int kHostFnAlert = 0x8076;      // show an alert box

// Call-back return codes: 0 is success; any other value is a failure.
inline constexpr int kHostCallSuccess = 0;
inline constexpr int kHostCallFailed = 32;

struct HostValue;

// References to cells, as the host passes them. The add-in never reads them
// itself: it asks the host to coerce them.
struct HostRect {
    std::uint16_t rowFirst;
    std::uint16_t rowLast;
    std::uint8_t columnFirst;
    std::uint8_t columnLast;
};

// The rectangles of a Ref: count of them, then that many (the record is
// allocated with room for all; the host here only makes and reads one).
struct HostMultiRef {
    std::uint16_t count;
    HostRect rects[1];
};

struct HostArray {
    HostValue* values;     // rows * columns records, row-major
    std::uint16_t rows;
    std::uint16_t columns;
};

// Ref: rectangles on a sheet named by the host's sheet identifier.
struct HostRefValue {
    HostMultiRef* refs;    // owned by whoever built the record
    std::uint32_t sheet;
};

// SRef: one rectangle on the current sheet, held in the record itself.
struct HostSRefValue {
    std::uint16_t count;   // always 1
    HostRect rect;
};

struct HostValue {
    union {
        double num;
        unsigned char* str;  // counted text: length byte, then the characters
        std::uint16_t boolean;
        std::int16_t err;
        std::int16_t w;
        HostArray array;
        HostRefValue ref;
        HostSRefValue sref;
    } val;
    std::uint16_t type;
};

#if defined(_WIN32) && !defined(_WIN64)
// The host reads and writes records at these places: a worksheet argument,
// result or array element of another size is garbage to it.
static_assert(sizeof(HostRect) == 6 && sizeof(HostSRefValue) == 8 && sizeof(HostRefValue) == 8,
              "a reference must fit the record's 8-byte value");
static_assert(sizeof(HostValue) == 16 && alignof(HostValue) == 8, "the host's value record is 16 bytes");
static_assert(offsetof(HostValue, type) == 8, "the type word follows the 8-byte value");
static_assert(offsetof(HostArray, rows) == 4 && offsetof(HostArray, columns) == 6,
              "an array's row and column counts follow its 4-byte pointer");
#endif

extern "C" {
// The call-back in its variadic form: function number, result record (or
// null), argument count, then that many HostValue* arguments.
using HostCallbackV = int (*)(int function, HostValue* result, int count, ...);
// The call-back in its array form: the arguments as an array of addresses.
using HostCallbackArray = int (*)(int function, HostValue* result, int count, HostValue** args);

}  // extern "C"

// The names under which the loading program exports the two call-back forms.
// On Linux the add-in looks them up in the process when it needs the host; on
// Windows the add-in calls the host's call library (XLCALL32.DLL), whose
// stand-in forwards to the program's array form.
inline constexpr const char* kHostCallbackVName = "OmbryHostCallbackV";
inline constexpr const char* kHostCallbackArrayName = "OmbryHostCallbackArray";

// Base type of a record: its type word without the ownership bits.
inline std::uint16_t HostBaseType(const HostValue& value) {
    return static_cast<std::uint16_t>(value.type & ~kHostOwnershipBits);
}
