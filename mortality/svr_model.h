// One-dimensional epsilon-support-vector regression y = f(x) with a
// radial-basis kernel exp(-gamma (x - x')^2), trained by libsvm. x and y
// may be standardised (population standard deviation) before training; the
// prediction is given back on the scale of y.
//
// Use: construct, set gamma, C and epsilon, Train once, Predict any number
// of times. Without libsvm (the Windows build) Train answers that support-
// vector regression is not available in this build.
#pragma once

#include <memory>
#include <string>
#include <vector>

class SVRModel {
public:
    SVRModel(bool scaleX, bool scaleY);
    ~SVRModel();
    SVRModel(const SVRModel&) = delete;
    SVRModel& operator=(const SVRModel&) = delete;

    // Store the value; libsvm checks it when training ("gamma < 0", "C <= 0",
    // "p < 0").
    bool SetGamma(double value, std::string& err);
    bool SetC(double value, std::string& err);
    bool SetEpsilon(double value, std::string& err);

    // x and y of one length, at least two points ("Less then two points"),
    // all finite. A failed training leaves no model.
    bool Train(const std::vector<double>& x, const std::vector<double>& y, std::string& err);
    // f(x); fails before a successful Train.
    bool Predict(double x, double& value, std::string& err) const;

    // True when the library was built with libsvm.
    static bool Available();

    double MeanX() const { return m_MeanX; }
    double SdX() const { return m_SdX; }
    double MeanY() const { return m_MeanY; }
    double SdY() const { return m_SdY; }

private:
    struct Libsvm;  // libsvm's records, kept out of this header

    bool ComputeScaling(const std::vector<double>& x, const std::vector<double>& y, std::string& err);

    int m_SvmType = 3;     // libsvm's EPSILON_SVR
    int m_KernelType = 2;  // libsvm's RBF
    double m_Gamma = 0.0;
    double m_C = 1.0;
    double m_Epsilon = 0.1;
    bool m_ScaleX;
    bool m_ScaleY;
    double m_MeanX = 0.0, m_SdX = 1.0;
    double m_MeanY = 0.0, m_SdY = 1.0;
    std::unique_ptr<Libsvm> m_Libsvm;
};
