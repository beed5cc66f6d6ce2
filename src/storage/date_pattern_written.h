#pragma once

#include <QString>

namespace DateFormats {

// The pattern of the dates formatShortDate writes: the locale's short date,
// or the plain form used when the locale's would not survive the files. Date
// boxes use it so that they show dates as the lists beside them do.
QString writtenShortDatePattern();

} // namespace DateFormats
