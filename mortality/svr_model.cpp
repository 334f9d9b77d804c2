#include "mortality/svr_model.h"

#include <cmath>

#include "numeric/search_budget.h"
#include "store/numbers.h"

#ifdef OMBRY_HAVE_LIBSVM
#include <fcntl.h>
#include <libsvm/svm.h>

#include <cstdio>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#endif

namespace {

// The stopping tolerance of the trainer, and the one under a search budget.
constexpr double kTolerance = 0.001;
constexpr double kBudgetedTolerance = 1.0;

// Mean and population standard deviation of v (1 when the variance is not
// positive, so that constant data are only centred).
void Standardisation(const std::vector<double>& v, double& mean, double& sd) {
    double sum = 0.0, sumSquares = 0.0;
    for (double value : v) {
        sum += value;
        sumSquares += value * value;
    }
    const double n = static_cast<double>(v.size());
    mean = sum / n;
    const double variance = sumSquares / n - mean * mean;
    sd = variance > 0.0 ? std::sqrt(variance) : 1.0;
}

#ifdef OMBRY_HAVE_LIBSVM
// libsvm reports its progress through this hook; inside the add-in nothing
// may write to the host's standard output.
void Silent(const char*) {}

// Standard error sent to the null device while it lives. The trainer writes
// "WARNING: reaching max number of iterations" straight to standard error,
// past the print hook; the fit then goes on with what the solver reached,
// and the caller checks that. The add-in is called from one thread, so no
// other write to standard error is lost meanwhile.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
#if defined(_WIN32)
        const int null = _open("NUL", _O_WRONLY);
        m_Saved = null < 0 ? -1 : _dup(2);
        if (m_Saved >= 0 && _dup2(null, 2) != 0) Restore();
        if (null >= 0) _close(null);
#else
        const int null = open("/dev/null", O_WRONLY);
        m_Saved = null < 0 ? -1 : dup(2);
        if (m_Saved >= 0 && dup2(null, 2) < 0) Restore();
        if (null >= 0) close(null);
#endif
    }
    ~QuietStandardError() { Restore(); }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    void Restore() {
        if (m_Saved < 0) return;
        std::fflush(stderr);
#if defined(_WIN32)
        _dup2(m_Saved, 2);
        _close(m_Saved);
#else
        dup2(m_Saved, 2);
        close(m_Saved);
#endif
        m_Saved = -1;
    }
    int m_Saved = -1;
};
#endif

}  // namespace

#ifdef OMBRY_HAVE_LIBSVM
// The training problem and the trained model. Every record starts zeroed,
// so destroying an untrained model frees nothing it did not allocate. The
// model's support vectors point into m_Nodes: the model is freed first.
struct SVRModel::Libsvm {
    struct ModelDeleter {
        void operator()(svm_model* model) const { svm_free_and_destroy_model(&model); }
    };

    svm_parameter param{};
    svm_problem problem{};
    std::vector<double> targets;
    std::vector<svm_node> nodes;  // two per point: (1, x) and the terminator (-1)
    std::vector<svm_node*> rows;  // the first node of each point
    std::unique_ptr<svm_model, ModelDeleter> model;

    ~Libsvm() {
        model.reset();
        svm_destroy_param(&param);
    }
};
#else
struct SVRModel::Libsvm {};
#endif

SVRModel::SVRModel(bool scaleX, bool scaleY) : m_ScaleX(scaleX), m_ScaleY(scaleY) {}

SVRModel::~SVRModel() = default;

bool SVRModel::SetGamma(double value, std::string&) {
    m_Gamma = value;
    return true;
}

bool SVRModel::SetC(double value, std::string&) {
    m_C = value;
    return true;
}

bool SVRModel::SetEpsilon(double value, std::string&) {
    m_Epsilon = value;
    return true;
}

bool SVRModel::Available() {
#ifdef OMBRY_HAVE_LIBSVM
    return true;
#else
    return false;
#endif
}

bool SVRModel::ComputeScaling(const std::vector<double>& x, const std::vector<double>& y, std::string& err) {
    if (x.size() < 2) {
        err = "Less then two points";
        return false;
    }
    if (m_ScaleX) Standardisation(x, m_MeanX, m_SdX);
    if (m_ScaleY) Standardisation(y, m_MeanY, m_SdY);
    return true;
}

#ifdef OMBRY_HAVE_LIBSVM

bool SVRModel::Train(const std::vector<double>& x, const std::vector<double>& y, std::string& err) {
    m_Libsvm.reset();
    if (x.size() != y.size()) {
        err = "Err: SVRModel: x and y must have the same size (" + std::to_string(x.size()) + " and " +
              std::to_string(y.size()) + ")";
        return false;
    }
    if (!AllFinite(x) || !AllFinite(y)) {
        err = "Err: SVRModel: training points must be finite numbers";
        return false;
    }
    if (x.size() > 100000000) {
        err = "Err: SVRModel: too many training points (" + std::to_string(x.size()) + ")";
        return false;
    }
    if (!ComputeScaling(x, y, err)) return false;

    auto state = std::make_unique<Libsvm>();
    svm_parameter& p = state->param;
    p.svm_type = m_SvmType;
    p.kernel_type = m_KernelType;
    p.degree = 3;
    p.gamma = m_Gamma;
    p.coef0 = 0.0;
    p.cache_size = 100.0;  // megabytes
    // The trainer has no bound on its iterations: under a search budget it
    // stops at a tolerance it reaches in a few milliseconds.
    p.eps = SearchBudget::Active() ? kBudgetedTolerance : kTolerance;
    p.C = m_C;
    p.nr_weight = 0;
    p.weight_label = nullptr;
    p.weight = nullptr;
    p.nu = 0.5;
    p.p = m_Epsilon;
    p.shrinking = 1;
    p.probability = 0;

    const std::size_t n = x.size();
    state->targets.resize(n);
    state->nodes.resize(2 * n);
    state->rows.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        state->targets[i] = (y[i] - m_MeanY) / m_SdY;
        state->nodes[2 * i] = svm_node{1, (x[i] - m_MeanX) / m_SdX};
        state->nodes[2 * i + 1] = svm_node{-1, 0.0};
        state->rows[i] = &state->nodes[2 * i];
    }
    state->problem.l = static_cast<int>(n);
    state->problem.y = state->targets.data();
    state->problem.x = state->rows.data();

    if (const char* problem = svm_check_parameter(&state->problem, &state->param)) {
        err = problem;
        return false;
    }
    svm_set_print_string_function(&Silent);
    {
        const QuietStandardError quiet;
        state->model.reset(svm_train(&state->problem, &state->param));
    }
    m_Libsvm = std::move(state);
    return true;
}

bool SVRModel::Predict(double x, double& value, std::string& err) const {
    if (!m_Libsvm || !m_Libsvm->model) {
        err = "Err: SVRModel: the model has not been trained";
        return false;
    }
    const svm_node point[2] = {{1, m_ScaleX ? (x - m_MeanX) / m_SdX : x}, {-1, 0.0}};
    const double v = svm_predict(m_Libsvm->model.get(), point);
    value = m_ScaleY ? v * m_SdY + m_MeanY : v;
    return true;
}

#else

bool SVRModel::Train(const std::vector<double>&, const std::vector<double>&, std::string& err) {
    err = "Err: SVM is not available in this build (it was made without libsvm).";
    return false;
}

bool SVRModel::Predict(double, double&, std::string& err) const {
    err = "Err: SVRModel: the model has not been trained";
    return false;
}

#endif
