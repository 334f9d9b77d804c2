// The stand-in for the host's call library XLCALL32.DLL, shipped beside
// ombry.exe: it exports the two call-back forms by ordinal (see
// xlcall32.def) and hands every call to the array form that the loading
// program exports, so the add-in reaches the ombry host's dispatcher exactly
// as it does on Linux. With no such program it answers failure.
#include <windows.h>

#include <array>
#include <cstdarg>

#include "xll/xll.h"

namespace {

// The most arguments one call carries (the host's own limit on a call's arguments).
constexpr int kMaxArgs = 255;

// The program's handler; looked up on every call, which is cheap beside the call.
HostCallbackArray Handler() {
    return reinterpret_cast<HostCallbackArray>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), kHostCallbackArrayName)));
}

}  // namespace

extern "C" int __cdecl OmbryCallLibraryV(int function, HostValue* result, int count, ...) {
    const HostCallbackArray handler = Handler();
    if (handler == nullptr || count < 0 || count > kMaxArgs) return kHostCallFailed;
    std::array<HostValue*, kMaxArgs> args{};
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i) args[static_cast<std::size_t>(i)] = va_arg(list, HostValue*);
    va_end(list);
    return handler(function, result, count, args.data());
}

extern "C" int __stdcall OmbryCallLibraryArray(int function, HostValue* result, int count, HostValue** args) {
    const HostCallbackArray handler = Handler();
    if (handler == nullptr || count < 0 || count > kMaxArgs) return kHostCallFailed;
    return handler(function, result, count, args);
}
