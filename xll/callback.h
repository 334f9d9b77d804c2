// The add-in's side of the host call-back. On Windows it calls the host's
// call library, imported by ordinal; elsewhere it finds the host's two
// exported call-back forms in the running process and answers
// kHostCallFailed when no host is there.
#pragma once

#include "xll/xll.h"

// Variadic form: count HostValue* arguments follow.
int HostCall(int function, HostValue* result, int count, ...);
// Array form.
int HostCallArray(int function, HostValue* result, int count, HostValue** args);
