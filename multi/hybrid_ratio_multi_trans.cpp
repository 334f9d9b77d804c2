/*
 * Registers the hybrid-ratio transition method under its name during static initialisation.
 */
#include "multi/ratio_multi_trans.h"

namespace {
const bool kRegistered = MultiTransBuildMethodFamily::Register<HybridRatioMultiTransBuildMethod>("HYBRID_RATIO");
}  // namespace
