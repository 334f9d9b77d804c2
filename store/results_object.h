// Reference data kept as "RESULTS" objects (country-code tables, calibration
// data for the calibrated-spline methods): the one lookup of such an object by
// its handle and its "ResultsType".
//
//   Object csdata;
//   if (!FindResultsObject(name, "CSDATA", ResultsTypeMatch::Exact, csdata)) {
//       err = "Could not find results object " + name + " with ResultsType=CSDATA";
//       return false;
//   }
//
// The ObjectPool is searched first, then the data directory's catalogue
// (DataDirectory::Instance()). An object qualifies when its first
// "ResultsType" value, as display text, equals the wanted type; a property
// without values never does. A pool object of that name with another
// ResultsType does not hide a qualifying file object of the same name, and a
// file that cannot be read counts as not found. Nothing is cached: the file
// is read again at every call, so a replaced object takes effect at once.
#pragma once

#include <string>

#include "store/object.h"

enum class ResultsTypeMatch {
    Exact,       // the whole text, case-sensitive ("CSDATA" but not "csdata")
    IgnoreCase,  // the text upper-cased equals the wanted type, given in upper case
};

// A copy of the qualifying object in out; false, with out untouched, when
// neither the pool nor the data directory holds one. The caller writes its
// own message.
bool FindResultsObject(const std::string& handle, const std::string& resultsType, ResultsTypeMatch match,
                       Object& out);
