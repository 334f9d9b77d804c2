// Numerical methods: dense linear algebra, the optimizer, line searches and
// the bounded penalty search, nonlinear least squares and the staged fit of
// parametric laws, root finding and sorting, quadrature and ODE integration,
// special functions, interpolation, splines, the hybrid intensity curve with
// the solvers of its open tail, the node bootstrap of decrement curves and the
// person-years between nodes at a constant rate, the bootstrap of financial
// curves, B-splines with the P-spline smoother, the difference penalty of
// penalised smoothers, their basis at the whole ages and the steps of
// penalised scoring, the bound on the searches' work, Beers subdivision, and
// kernel smoothing (kernel functions, bandwidth selectors, local polynomial
// regression, the extra-info keys of the kernel-regression methods); the error
// policy of the calls into Boost.Math.
#pragma once

#include "numeric/bandwidth_selector.h"
#include "numeric/beers.h"
#include "numeric/boost_policy.h"
#include "numeric/bspline.h"
#include "numeric/constant_rate.h"
#include "numeric/curve_bootstrap.h"
#include "numeric/difference_penalty.h"
#include "numeric/hermite_spline.h"
#include "numeric/hybrid_curve.h"
#include "numeric/interpolation.h"
#include "numeric/kernel_constants.h"
#include "numeric/kernel_function.h"
#include "numeric/kernel_smoother_options.h"
#include "numeric/least_squares.h"
#include "numeric/line_search.h"
#include "numeric/linear_algebra.h"
#include "numeric/local_poly_fit.h"
#include "numeric/lpoly.h"
#include "numeric/node_bootstrap.h"
#include "numeric/ode_solver.h"
#include "numeric/open_tail.h"
#include "numeric/optimizer.h"
#include "numeric/penalized_scoring.h"
#include "numeric/penalty_search.h"
#include "numeric/pspline.h"
#include "numeric/quadrature.h"
#include "numeric/root_finding.h"
#include "numeric/search_budget.h"
#include "numeric/sorting.h"
#include "numeric/special_functions.h"
#include "numeric/staged_fit.h"
#include "numeric/tension_spline.h"
#include "numeric/whole_age_basis.h"
