#include "fertility/smoothed_fert.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<LPolyFertBuildMethod>("KERNEL_REGRESSION");

}  // namespace

bool LPolyFertBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err) {
    ExtraInfoReader reader;
    AddKernelSmootherKeys(reader, m_Options);
    return reader.Read(elements, err);
}

// Each kept row's rate becomes the smoothed value at its start age, not its
// middle.
bool LPolyFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    FertData kept;
    std::vector<double> smoothed;
    return SetExtraInfo(GetExtraInfo(), err) && KeptRows(data, m_Options.maxAge, kept, err) &&
           KernelSmooth(m_Options, kept.x, kept.fr, kept.x, smoothed, err) &&
           BuildSmoothed(std::move(kept), smoothed, err);
}
