// Decrements and transitions: cause-specific decrement ratios and
// destination-specific transition ratios applied to a total curve.
#pragma once
