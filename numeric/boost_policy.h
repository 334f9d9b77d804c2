// The error policy under which the library calls Boost.Math: a bad argument,
// a pole, an overflow or a series that does not settle gives NaN (or an
// infinity), as the special functions here do, and never an exception.
// Doubles are not promoted to long double, so results agree across
// platforms whose long doubles differ.
#pragma once

#include <boost/math/policies/policy.hpp>

using NoThrowMathPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::pole_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>,
    boost::math::policies::promote_double<false>>;
