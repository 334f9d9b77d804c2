/*
 * Registers the constant-ratio decrement method under its name during static initialisation.
 */
#include "multi/ratio_multi_dec.h"

namespace {
const bool kRegistered = MultiDecBuildMethodFamily::Register<ConstantRatioMultiDecBuildMethod>("CONSTANT_RATIO");
}  // namespace
