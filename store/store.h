// The object store: property values, name maps and text utilities, the
// shared number helpers, generic objects and their registry, and the name
// registries of method families.
#pragma once

#include "store/build_method.h"
#include "store/build_method_base.h"
#include "store/clone.h"
#include "store/data_directory.h"
#include "store/extra_info.h"
#include "store/grid.h"
#include "store/method_exceptions.h"
#include "store/method_family.h"
#include "store/name_map.h"
#include "store/name_registry.h"
#include "store/numbers.h"
#include "store/object.h"
#include "store/object_file.h"
#include "store/object_ops.h"
#include "store/parameter_table.h"
#include "store/property_value.h"
#include "store/registry_access.h"
#include "store/results_object.h"
#include "store/text.h"
#include "store/typed_pool.h"
