// "CONSTANT_INTENSITY": a migration intensity that is constant between
// consecutive end ages, starting at age 0, so that S(x) falls exponentially
// inside each interval and passes exactly through the end values. It also
// serves as the preprocessing curve of "HYBRID_INTENSITY".
#pragma once

#include <string>
#include <vector>

#include "migration/migration_build_method.h"

class ConstantIntensityMigrationBuildMethod : public MigrationBuildMethod {
public:
    // Interval i is [X_{i-1}, X_i) with X_{-1} = 0 and intensity
    // -ln(S_i / S_{i-1}) / (X_i - X_{i-1}); an open last interval (X = +infinity,
    // S = 0 exactly) has the intensity S_{i-1} / openPersonYears.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openPersonYears,
                     std::string& err) override;
    // Directly from rates, without bootstrap: each row's rate holds from the
    // previous end (so it also covers a gap before the row) to its own end.
    // A row starting before the previous one ended fails.
    bool BuildFromMR(const MigrationRateData& data, std::string& err) override;
    bool IsBuilt() const override { return !m_Xend.empty(); }
    std::string NotBuiltMessage() const override {
        return "ConsantIntensityMigrationBuildMethod::SF: m_Xend has zero size.";
    }
    // Columns "Xend", "Intensity", "SF" and "SSF".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // Reads the four columns; on failure the curve is unchanged.
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

protected:
    // Beyond a finite last end the last intensity continues.
    bool DoSF(double x, double& S, double& SSF, std::string& err) const override;

private:
    std::vector<double> m_Xend;
    std::vector<double> m_Intensity;
    std::vector<double> m_SF;
    std::vector<double> m_SSF;
};
