/*
 * Registers the hybrid-ratio decrement method under its name during static initialisation.
 */
#include "multi/ratio_multi_dec.h"

namespace {
const bool kRegistered = MultiDecBuildMethodFamily::Register<HybridRatioMultiDecBuildMethod>("HYBRID_RATIO");
}  // namespace
