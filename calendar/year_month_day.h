// Interval arithmetic shared by the calendars whose components are
// (year, month 1-12, day); not part of the folder's interface.
#pragma once

#include <string>
#include <vector>

// Moves ymd by count years ("Y"), months ("M") or days ("D"). The day of the
// month is not limited to the new month's length: the calendar's ToFixed
// carries it (31 January + 1 month is 3 March). False for any other unit.
bool AddToYearMonthDay(std::vector<double>& ymd, const std::string& unit, double count);
