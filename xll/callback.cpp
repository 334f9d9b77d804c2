#include "xll/callback.h"

#include <array>
#include <cstdarg>

#if defined(_WIN32)

extern "C" {
// The host's call library exports its two call-back forms by ordinal only:
// the variadic form is ordinal 2 and uses the C convention, the array form is
// ordinal 3 and uses stdcall. The import library made from
// windows/xlcall32.def binds these names to those ordinals.
__declspec(dllimport) int __cdecl OmbryCallLibraryV(int function, HostValue* result, int count, ...);
__declspec(dllimport) int __stdcall OmbryCallLibraryArray(int function, HostValue* result, int count,
                                                          HostValue** args);
}

namespace {

using CallLibraryV = int(__cdecl*)(int function, HostValue* result, int count, ...);

// The library is bound when the add-in loads, so the host is always there.
CallLibraryV FindVariadicForm() { return &OmbryCallLibraryV; }

int CallArrayForm(int function, HostValue* result, int count, HostValue** args) {
    return OmbryCallLibraryArray(function, result, count, args);
}

}  // namespace

#else

#include <dlfcn.h>

namespace {

// The host exports its call-back forms from the loading program; dlsym over
// the global scope finds them there. Looked up until found, so an add-in
// loaded without a host simply answers failure; once found, a form stays:
// the program that exports it outlives the add-in it loaded.
template <class Form>
void FindForm(const char* name, Form& found) {
    if (found == nullptr) found = reinterpret_cast<Form>(dlsym(RTLD_DEFAULT, name));
}

HostCallbackV FindVariadicForm() {
    static HostCallbackV found = nullptr;
    FindForm(kHostCallbackVName, found);
    return found;
}

int CallArrayForm(int function, HostValue* result, int count, HostValue** args) {
    static HostCallbackArray found = nullptr;
    FindForm(kHostCallbackArrayName, found);
    return found == nullptr ? kHostCallFailed : found(function, result, count, args);
}

}  // namespace

#endif

namespace {

// The variadic calls the add-in makes carry at most this many arguments.
constexpr int kMaxVariadicArgs = 4;

}  // namespace

int HostCallArray(int function, HostValue* result, int count, HostValue** args) {
    if (count < 0) return kHostCallFailed;
    return CallArrayForm(function, result, count, args);
}

int HostCall(int function, HostValue* result, int count, ...) {
    const auto call = FindVariadicForm();
    if (call == nullptr || count < 0 || count > kMaxVariadicArgs) return kHostCallFailed;
    std::array<HostValue*, kMaxVariadicArgs> a{};
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i) a[static_cast<std::size_t>(i)] = va_arg(list, HostValue*);
    va_end(list);
    // A variadic call cannot be forwarded as such; spell out each count.
    switch (count) {
        case 0: return call(function, result, 0);
        case 1: return call(function, result, 1, a[0]);
        case 2: return call(function, result, 2, a[0], a[1]);
        case 3: return call(function, result, 3, a[0], a[1], a[2]);
        default: return call(function, result, 4, a[0], a[1], a[2], a[3]);
    }
}
