// The operations that rewrite the "MigrationProbabilities" table of a stored
// migration object from a computation on other migration objects, and store
// it again so that every cell that depends on it recalculates. Both answer
// with the object's new handle ("name:count").
//
// The rewritten table keeps its form ("Age", with the body's "OpenLifeExp",
// or "StartAge"-"EndAge"), every row and every column; only the
// probabilities of the rows the object uses (Use > 0, finite end) change.
// A failure leaves the stored object as it was.
#pragma once

#include <string>
#include <vector>

#include "store/property_value.h"

// The text split at ',' (the empty text gives no element), each piece read
// by PropertyValue::FromText; always true.
bool ParseExtraInfoList(const std::string& text, std::vector<PropertyValue>& out);

// Fills the one-year object with the probabilities derived by
// OneYearMigration from the multi-year and return objects.
bool CreateOneYearMig(const std::string& oneYearHandle, const std::string& multiYearHandle,
                      const std::string& returnHandle, const std::string& extraInfo, std::string& handle,
                      std::string& err);

// Fills the return object with the return probabilities calibrated by
// ReturnMigrationCalibrator; an object without the table receives "Age"
// 0 .. MaxAge and "Probability".
bool CalibReturnMigration(const std::string& returnHandle, const std::string& oneYearHandle,
                          const std::string& multiYearHandle, const std::string& extraInfo, std::string& handle,
                          std::string& err);
