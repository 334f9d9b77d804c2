// Kernel constants of the asymptotically optimal bandwidth of local
// polynomial regression (Fan and Gijbels), computed from the moments every
// KernelFunction supplies, so that every kernel works with every bandwidth
// selector; the constants of the Ruppert-Sheather-Wand pilot bandwidths; and
// the rule-of-thumb bandwidth formula.
//
// Notation: mu_j = IntK(j), nu_j = IntK2(j), kappa = IntKConv2;
// S[i][j] = mu_(i+j) and S*[i][j] = nu_(i+j), both (p+1) by (p+1);
// c_p = (mu_(p+1) .. mu_(2p+1)). V(v,p) = (S^-1 S* S^-1)[v][v] and
// B(v,p) = (S^-1 c_p)[v] are the variance and bias constants of the
// equivalent kernel. All functions return true on success and write their
// message into the caller's text on failure; the kernel's messages pass
// through. For a symmetric kernel B(v,p) is 0 when p - v is even; the
// constants that divide by it then fail with SelectionFailure (numeric/
// local_poly_fit.h) instead of giving an infinite bandwidth.
#pragma once

#include <string>
#include <vector>

class KernelFunction;

namespace LPolyUtils {

// (mu_jlo, .., mu_jhi); jlo = jhi + 1 gives an empty vector, and a larger
// jlo fails with "Svec: JLO > JHI".
bool Svec(const KernelFunction& kernel, int jlo, int jhi, std::vector<double>& out,
          std::string& error);
bool KernelMomentMatrix(const KernelFunction& kernel, int p,
                        std::vector<std::vector<double>>& S, std::string& error);
bool KernelSquareMomentMatrix(const KernelFunction& kernel, int p,
                              std::vector<std::vector<double>>& Sstar, std::string& error);
// S^-1 by gaussj ("gaussj: Singular Matrix").
bool InverseMomentMatrix(const KernelFunction& kernel, int p,
                         std::vector<std::vector<double>>& Sinv, std::string& error);
bool EquivalentKernelVariance(const KernelFunction& kernel, int p, int v, double& V,
                              std::string& error);
bool EquivalentKernelBias(const KernelFunction& kernel, int p, int v, double& B,
                          std::string& error);

// C_(v,p) = [ (2v+1) ((p+1)!)^2 / 2 / (p+1-v) V(v,p) / B(v,p)^2 ]^(1/(2p+3)).
bool AsymptoticConstant(const KernelFunction& kernel, int p, int v, double& C,
                        std::string& error);
// C_(0,p) and C_(0,1).
bool LevelConstant(const KernelFunction& kernel, int p, double& C, std::string& error);
bool LocalLinearConstant(const KernelFunction& kernel, double& C, std::string& error);
// C2 = [4 V(2,3) k / (2 B(2,3))]^(1/7), k = 12 for theta24 < 0, else 30:
// the constant of the pilot bandwidth of a local cubic m'' estimate.
bool CurvaturePilotConstant(const KernelFunction& kernel, double theta24, double& C2,
                            std::string& error);
// C3 = [4 kappa / B(0,1)^4]^(1/9): the constant of the variance pilot.
bool VariancePilotConstant(const KernelFunction& kernel, double& C3, std::string& error);
// The factor that turns the residual-squares bandwidth of degree p into the
// bandwidth for the v-th derivative:
// [ (2v+1)/(p+1-v) V(v,p)/V(0,p) (mu_(2p+2) - c_p' S^-1 c_p)/mu_0 / B(v,p)^2 ]^(1/(2p+3)).
bool RSCAdjustment(const KernelFunction& kernel, int p, int v, double& factor,
                   std::string& error);

// The rule of thumb of Fan and Gijbels: with lo and hi 5 per cent of the
// range inside the smallest and largest x, and T the sum of d_i^2 over
// lo <= x_i <= hi, h = C_(v,p) [ (hi - lo) sigma2 / T ]^(1/(2p+3)).
bool ROTBandwidth(int v, int p, const std::vector<double>& x, const std::vector<double>& d,
                  double sigma2, const KernelFunction& kernel, double& h, std::string& error);

}  // namespace LPolyUtils
