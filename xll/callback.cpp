#include "xll/callback.h"

#include <dlfcn.h>

#include <array>
#include <cstdarg>

namespace {

// The host exports its call-back forms from the loading program; dlsym over
// the global scope finds them there. Looked up on every call, so an add-in
// loaded without a host simply answers failure.
template <class Form>
Form FindForm(const char* name) {
    return reinterpret_cast<Form>(dlsym(RTLD_DEFAULT, name));
}

// The variadic calls the add-in makes carry at most this many arguments.
constexpr int kMaxVariadicArgs = 4;

}  // namespace

int HostCallArray(int function, HostValue* result, int count, HostValue** args) {
    const auto call = FindForm<HostCallbackArray>(kHostCallbackArrayName);
    if (call == nullptr || count < 0) return kHostCallFailed;
    return call(function, result, count, args);
}

int HostCall(int function, HostValue* result, int count, ...) {
    const auto call = FindForm<HostCallbackV>(kHostCallbackVName);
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
