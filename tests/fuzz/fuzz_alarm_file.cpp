// The warnings file from another machine: any bytes are read or refused
// without a crash, and a file that reads is written back byte for byte as it
// was (up to the last warning); every LastSeen read is a date that goes to a
// date-time and back.
#include "fuzz_target.h"
#include "warnings/alarm_file.h"

#include <QBuffer>

ZOR_FUZZ_TARGET(alarm_file)
{
    if (size < 1)
        return;
    // The count the settings announce; the file must hold exactly that many.
    const qint32 expected = data[0] < 250 ? data[0] % 8 : -1;
    QByteArray bytes = FuzzBytes(data + 1, size - 1);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    const std::optional<WarningList> list = AlarmFile::read(in, expected);
    if (!list)
        return;
    FUZZ_CHECK(list->size() == expected);
    const QByteArray written = AlarmFile::encode(*list);
    FUZZ_CHECK(bytes.startsWith(written));
    for (const WarningRecord &w : *list) {
        FUZZ_CHECK(IsDayCountInRange(w.LastSeen));
        const QDateTime when = DayCountToDateTime(w.LastSeen);
        FUZZ_CHECK(when.isValid());
        // The day count keeps whole seconds.
        const QDateTime second = when.addMSecs(-(when.time().msec()));
        FUZZ_CHECK(DayCountToDateTime(DateTimeToDayCount(when)) == second);
    }
}
