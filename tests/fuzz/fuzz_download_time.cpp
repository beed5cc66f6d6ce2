// The typed download time: what passes the check is a real moment, and the
// program's own text of that moment passes it again with the same value.
#include "fuzz_target.h"
#include "transfers/download_time.h"

ZOR_FUZZ_TARGET(download_time)
{
    const DownloadTimeCheck check = CheckDownloadTime(QString::fromUtf8(FuzzBytes(data, size)));
    FUZZ_CHECK(check.ok == (check.complaint == 0));
    if (!check.ok)
        return;
    const DownloadTime &v = check.value;
    const QDate date(v.year, v.month, v.day);
    const QTime time(v.hour, v.minute, v.second);
    FUZZ_CHECK(date.isValid() && time.isValid());
    const DownloadTimeCheck again = CheckDownloadTime(DownloadTimeText(QDateTime(date, time)));
    FUZZ_CHECK(again.ok);
    FUZZ_CHECK(again.value.year == v.year && again.value.month == v.month && again.value.day == v.day &&
               again.value.hour == v.hour && again.value.minute == v.minute && again.value.second == v.second);
}
