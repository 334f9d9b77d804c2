// Population curves: the population age-distribution objects, their pool,
// and the build methods that turn grouped counts into an age density.
#pragma once
