// The registry access of store/registry_access.h is all templates; this unit
// keeps the header compiling on its own.
#include "store/registry_access.h"
