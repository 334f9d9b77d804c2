// Migration models: the migration objects, their pool, the migration
// computations, and the migration build methods.
#pragma once
