/*
 * Registers the modified calibrated spline under three names, two of them bound to the male or
 * female calibration data by their constructors, and supplies its scoring step. AddObservations
 * adds the observations to the matrix p and vector b that the caller passes in.
 */
#include "mortality/calibrated_spline.h"

namespace {

const bool kModCalibratedSpline =
    RegisterMortBuildMethod<ModCalibratedSplineMortBuildMethod>("MOD_CALIBRATED_SPLINE");

class MaleModCalibratedSplineMortBuildMethod final : public ModCalibratedSplineMortBuildMethod {
public:
    MaleModCalibratedSplineMortBuildMethod() : ModCalibratedSplineMortBuildMethod(kMaleCSData) {}
};
const bool kMale = RegisterMortBuildMethod<MaleModCalibratedSplineMortBuildMethod>("MALE_MOD_CALIBRATED_SPLINE");

class FemaleModCalibratedSplineMortBuildMethod final : public ModCalibratedSplineMortBuildMethod {
public:
    FemaleModCalibratedSplineMortBuildMethod() : ModCalibratedSplineMortBuildMethod(kFemaleCSData) {}
};
const bool kFemale =
    RegisterMortBuildMethod<FemaleModCalibratedSplineMortBuildMethod>("FEMALE_MOD_CALIBRATED_SPLINE");

}  // namespace

// Poisson scoring on ln(fit): the working value of observation i is
// R . theta + (obs - fit) / fit with weight E fit.
void ModCalibratedSplineMortBuildMethod::AddObservations(const StepTerms& t, Matrix& p,
                                                         std::vector<double>& b) const {
    // Works on a copy because the conversion changes the matrix in place, and t is const.
    Matrix relative = t.jacobian;
    ToRelativeDerivatives(t.fit, relative);
    for (std::size_t i = 0; i < t.fit.size(); ++i) {
        const std::vector<double>& row = relative[i];
        const double fit = t.fit[i];
        const double e = t.exposure[i];
        double slope = 0.0;
        for (std::size_t k = 0; k < row.size(); ++k) slope += row[k] * t.theta[k];
        // This is fit times the working value, so e * residual already carries the weight E fit
        // without a division by fit.
        const double residual = t.observed[i] - fit + fit * slope;
        for (std::size_t j = 0; j < row.size(); ++j) {
            b[j] += e * row[j] * residual;
            // Only the elements with k >= j are added, so the lower triangle of p must not be read
            // as part of the sum.
            for (std::size_t k = j; k < row.size(); ++k) p[j][k] += fit * e * row[j] * row[k];
        }
    }
}
