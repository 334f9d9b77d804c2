#include "multi/ratio_multi_dec.h"

namespace {
const bool kRegistered =
    RegisterClass<ConstantRatioMultiDecBuildMethod>(MultiDecBuildMethodRegistry(), "CONSTANT_RATIO");
}  // namespace
