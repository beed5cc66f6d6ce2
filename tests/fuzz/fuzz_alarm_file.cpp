// The warnings file from another machine: any bytes are read as far as they
// can be without a crash, and a file that reads whole is written back byte
// for byte as it was (up to the last warning); every LastSeen read is a date
// that goes to a date-time and back.
#include "fuzz_target.h"
#include "warnings/alarm_file.h"

#include <QBuffer>

ZOR_FUZZ_TARGET(alarm_file)
{
    QByteArray bytes = FuzzBytes(data, size);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    const AlarmFile::Contents contents = AlarmFile::read(in);
    const WarningList *list = &contents.list;
    // A file whose header or count cannot be read holds nothing, whatever
    // number stands where the count would be.
    if (!contents.readable)
        FUZZ_CHECK(list->isEmpty() && contents.count == 0 && !contents.whole());
    FUZZ_CHECK(contents.count >= 0);
    FUZZ_CHECK(list->size() + contents.lostWarnings <= contents.count);
    if (contents.whole()) {
        FUZZ_CHECK(list->size() == contents.count);
        FUZZ_CHECK(bytes.startsWith(AlarmFile::encode(*list)));
    }
    for (const WarningRecord &w : *list) {
        FUZZ_CHECK(IsDayCountInRange(w.LastSeen));
        const QDateTime when = DayCountToDateTime(w.LastSeen);
        FUZZ_CHECK(when.isValid());
        // The day count keeps whole seconds.
        const QDateTime second = when.addMSecs(-(when.time().msec()));
        FUZZ_CHECK(DayCountToDateTime(DateTimeToDayCount(when)) == second);
    }
}
