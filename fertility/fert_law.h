// What the parametric fertility laws share: a curve given by a few
// parameters, fitted by the staged fit (numeric/staged_fit.h) to the mean
// rates of the observed intervals and answered from its closed form.
//
// A law's model names its parameters once (name, default start, transform
// from the optimisation coordinate, place in the optimisation vector) and
// gives its cumulative rate F; the model keeps the start values and fit
// flags that the extra info sets, the data and the objective, and runs the
// law's stages. The build method derived from FertLawBuildMethod keeps the
// fitted parameters and answers from the law's f and F.
//
// The fertile span stays 12 to 55 (the base's): births and the net
// reproduction rate count F(55) - F(12), though a law may have mass outside,
// while the total fertility rate is F(+infinity), the law's total.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fertility/fert_build_method.h"
#include "fertility/hybrid_fert.h"
#include "numeric/staged_fit.h"
#include "store/extra_info.h"

struct FertLawParameter {
    const char* name;
    double defaultStart;
    FitTransform transform;
    int place;  // free parameters enter the optimisation vector in ascending place
};

// A stage: its failure prefix and the parameters whose stage flags it sets.
struct FertLawStage {
    std::string failure;
    std::vector<int> parameters;
};

// A penalty weight (p[a] - p[b])^2, or weight (p[a] - target)^2 when b < 0,
// added to the objective of every stage.
struct FertLawPenalty {
    double weight;
    int a;
    int b;
    double target = 0.0;
};

// The objective over the intervals i (start x, width h, observed rate r,
// weight w) with the law's mean rate m over [x, x + h]:
//   kAbs:     sum of w (m - r)^2 (and the penalties), a sum of squares;
//   kPoisson: sum of w (m' - r ln m'), m' = m when m > 0 and 1e-6 otherwise.
enum class FertErrType { kAbs, kPoisson };

class FertLawModel {
public:
    virtual ~FertLawModel() = default;

    // The law's cumulative rate F(x) for the parameters p (in the law's order).
    virtual double Cumulative(std::span<const double> p, double x) const = 0;
    // The law's stages, in the order they run.
    virtual std::vector<FertLawStage> Stages() const = 0;

    int Size() const { return static_cast<int>(m_Parameters.size()); }
    const std::vector<FertLawParameter>& Parameters() const { return m_Parameters; }

    // Copies the start ages, the widths (xend - x), the rates and the
    // weights (one per row; "Frates and Weights must have same size"
    // otherwise). The rows' use plays no part.
    bool SetData(const FertData& rows, const std::vector<double>& weights, std::string& err);
    // "Tolerance <= 0.0" for a value that is not positive.
    bool SetTolerance(double tolerance, std::string& err);
    void SetStart(int k, double value) { m_Fit.SetStart(k, value); }
    void SetFitFlag(int k, double flag) { m_Fit.SetFitFlag(k, flag); }
    void SetFitFlags(const std::vector<int>& parameters, double flag);
    // "ABS" or "POISSON" in any case; another text fails with unknown + the
    // text as written.
    bool SetErrType(const std::string& text, const std::string& unknown, std::string& err);
    // The penalties' weights may be changed by index before the fit.
    std::vector<FertLawPenalty>& Penalties() { return m_Penalties; }

    // (F(x + h) - F(x)) / h.
    double MeanRate(std::span<const double> p, double x, double h) const;
    // The objective at p.
    double Objective(std::span<const double> p) const;

    // Runs the stages in turn from the start values (each given start, else
    // the default); on success p holds the parameters and objective the
    // last stage's value. An estimated parameter whose start its transform
    // cannot reach (a negative value under y^2, a weight outside [0, 1))
    // fails before any stage.
    bool Fit(std::vector<double>& p, double& objective, std::string& err);

    // The keys every law reads: each parameter's name (its start value),
    // "FIT" + the name (its fit flag), FITALL (every fit flag) and TOL.
    // Further keys may be chained onto the reader.
    ExtraInfoReader Keys();

    // Evaluations of the objective or residuals so far.
    int Evaluations() const { return m_Fit.Evaluations(); }

protected:
    // model heads the size message ("GammaFertModel: x, n and fr must have same size").
    FertLawModel(std::string model, std::vector<FertLawParameter> parameters, double tolerance);

    // A law whose fit moves other quantities than its parameters (such as
    // the gaps between ordered ages) maps its parameters to the fit's values
    // at the start, and the fit's values back at every evaluation; the
    // transforms, places and start checks apply to the fit's values. By
    // default the two are the same.
    virtual void ToFitValues(std::vector<double>& /*values*/) const {}
    virtual std::span<const double> ToParameters(std::span<const double> fitValues,
                                                 std::vector<double>& /*scratch*/) const {
        return fitValues;
    }
    // Whether parameter k is estimated.
    bool Estimated(int k) const { return m_Fit.FitFlag(k) != 0.0; }

private:
    // F at every distinct interval end, then the mean rates.
    void MeanRates(std::span<const double> p, std::vector<double>& means) const;
    FitStage Stage(const FertLawStage& stage);

    std::string m_Model;
    std::vector<FertLawParameter> m_Parameters;
    StagedFit m_Fit;
    double m_Tolerance;
    FertErrType m_ErrType = FertErrType::kAbs;
    std::vector<FertLawPenalty> m_Penalties;
    std::vector<double> m_X;   // start of each interval
    std::vector<double> m_N;   // width of each interval
    std::vector<double> m_FR;  // observed rate
    std::vector<double> m_W;   // weight
    // The distinct interval ends, and for each interval the positions of its two ends.
    std::vector<double> m_Ends;
    std::vector<int> m_Lower, m_Upper;
    mutable std::vector<double> m_EndF;  // F at m_Ends, scratch of one evaluation
};

// The three stages of a law of a non-marital and a marital component:
// model + ": Problem fitting marital component: ", then "... non-marital
// component: ", then "... all: " over every parameter.
std::vector<FertLawStage> ComponentStages(const std::string& model, const std::vector<int>& nonMarital,
                                          const std::vector<int>& marital);

// A build method answering from a closed-form curve of named parameters
// (in the law's order), fitted by a build or set from a parameter table.
class FertCurveBuildMethod : public FertBuildMethod {
public:
    // How the method keeps and shows its parameters.
    struct Form {
        std::vector<std::string> names;
        // "SSE" (the objective of the fit, 0 after SetParametersTable) ends the table.
        bool reportsSSE = true;
        // Unbuilt until a build or a table; without the flag the method
        // answers from the parameters it holds, 0 at first.
        bool builtFlag = true;
        // A missing parameter: "No X property in parameter table", or this + X.
        std::string missingStart = "";
    };

    bool IsBuilt() const override { return m_Built || !m_Form.builtFlag; }
    std::string NotBuiltMessage() const override { return "Curve not built yet"; }
    // Each parameter by name (then "SSE"), one value each.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // Every parameter by name, in the law's order (the first value of each);
    // the first one missing, or holding no value, fails. No check of sign or
    // range: a curve that gives no number fails in GetFR.
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    const std::vector<double>& Parameters() const { return m_Values; }
    double SSE() const { return m_SSE; }

protected:
    explicit FertCurveBuildMethod(Form form);

    // f and F of the stored parameters; "Non-finite fertility rate" where
    // either is not a number.
    bool DoGetFR(double x, double& f, double& F, std::string& err) const final;
    // The law's f and F at x (+infinity gives f = 0 and F the total).
    virtual double Rate(std::span<const double> p, double x) const = 0;
    virtual double Cumulative(std::span<const double> p, double x) const = 0;
    // The result of a successful fit.
    void Store(std::vector<double> values, double sse);

private:
    Form m_Form;
    bool m_Built = false;
    std::vector<double> m_Values;
    double m_SSE = 0.0;
};

// A law fitted by its FertLawModel to the mean rates of the data intervals.
class FertLawBuildMethod : public FertCurveBuildMethod {
public:
    // Reads the extra info into a new model, prepares the rows ("Empty
    // fertility curve" without any), weighs them, fits and stores. A failure
    // leaves the method as it was.
    bool BuildFromFR(const FertData& data, std::string& err) final;

protected:
    explicit FertLawBuildMethod(std::vector<std::string> names) : FertCurveBuildMethod({.names = std::move(names)}) {}

    // A fresh model of the law, with its defaults.
    virtual std::unique_ptr<FertLawModel> NewModel() const = 0;
    // The extra info into the model (and the method's own settings).
    virtual bool ReadExtraInfo(FertLawModel& model, std::string& err);
    // The weight of each prepared row: 1 unless the method weighs by a population.
    virtual bool Weights(const FertData& rows, std::vector<double>& weights, std::string& err) const;
};

// A law of a non-marital and a marital component (ComponentStages). Beside
// the law's keys it reads FITNONMARITAL and FITMARITAL (the fit flags of
// each component), PCURVE=handle (each row weighted by the population of its
// interval, by Number; its message when that fails) and ERRTYPE=ABS or
// POISSON (unknownErrType + the text as written otherwise).
class FertComponentsBuildMethod : public FertLawBuildMethod {
protected:
    FertComponentsBuildMethod(std::vector<std::string> names, std::vector<int> nonMarital, std::vector<int> marital,
                              std::string unknownErrType);

    bool ReadExtraInfo(FertLawModel& model, std::string& err) override;
    bool Weights(const FertData& rows, std::vector<double>& weights, std::string& err) const override;

private:
    std::vector<int> m_NonMarital;
    std::vector<int> m_Marital;
    std::string m_UnknownErrType;
    // Set by the extra info of the last build.
    bool m_UsePCurve = false;
    std::string m_PCurveHandle;
};

// The parameter names of a law's model, in the law's order.
std::vector<std::string> ParameterNames(const FertLawModel& model);

// The curve and the model of a method whose Model gives its f and F from
// the parameter vector (static Rate and CumulativeRate); Base is
// FertLawBuildMethod or FertComponentsBuildMethod. The method's parameters
// are the model's, and a law of two components takes them from the model's
// static NonMarital() and Marital().
template <class Model, class Base>
class FertModelBuildMethod : public Base {
protected:
    FertModelBuildMethod() : Base(ParameterNames(Model())) {}
    // unknownErrType heads the message of an ERRTYPE other than ABS or POISSON.
    explicit FertModelBuildMethod(std::string unknownErrType)
        : Base(ParameterNames(Model()), Model::NonMarital(), Model::Marital(), std::move(unknownErrType)) {}

    double Rate(std::span<const double> p, double x) const override { return Model::Rate(p, x); }
    double Cumulative(std::span<const double> p, double x) const override { return Model::CumulativeRate(p, x); }
    std::unique_ptr<FertLawModel> NewModel() const override { return std::make_unique<Model>(); }
};

// A law fitted to a smoothed copy of the data: the rows become a
// HybridFertBuildMethod ("... preprocessing failed." when they cannot),
// whose rates at 12.5, 13.5, ..., 49.5 the law's f matches as point values
// by least squares, all parameters free, at tolerance 1e-9. No extra info;
// no built flag; no "SSE".
class SampledLawBuildMethod : public FertCurveBuildMethod {
public:
    bool BuildFromFR(const FertData& data, std::string& err) final;

protected:
    SampledLawBuildMethod(std::vector<std::string> names, std::string preprocessingFailed, std::string missingStart);

    // The law's parameters for the fit from the samples (their starts,
    // transforms and places); false with a message when the samples give none.
    virtual bool Start(std::vector<FitParameter>& parameters, std::string& err) = 0;

    // The sample ages and the smoothed rates there.
    const std::vector<double>& Ages() const { return m_X; }
    const std::vector<double>& Rates() const { return m_FR; }

private:
    std::string m_PreprocessingFailed;
    std::vector<double> m_X;   // the sample ages
    std::vector<double> m_FR;  // the smoothed rates there, from the last build
    HybridFertBuildMethod m_Hybrid;
};

// The rates at ages of a smooth curve through the data: the prepared rows
// become a HybridFertBuildMethod (its failure reported as
// preprocessingFailed) whose f is read at each age.
bool SmoothedRates(const FertData& data, HybridFertBuildMethod& hybrid, const std::vector<double>& ages,
                   const char* preprocessingFailed, std::vector<double>& rates, std::string& err);

// The ages 12.5, 13.5, ..., 49.5 at which the older fits sample the smoothed data.
std::vector<double> SampleAges();

// Sum over the steps of ages of the mean of the two values times the step.
double Trapezoid(const std::vector<double>& ages, const std::vector<double>& values);
