#include "multi/ratio_multi_dec.h"

namespace {
const bool kRegistered = RegisterClass<HybridRatioMultiDecBuildMethod>(MultiDecBuildMethodRegistry(), "HYBRID_RATIO");
}  // namespace
