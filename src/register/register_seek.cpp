#include "register/register_seek.h"

#include "register/register_filter.h"
#include "register/register_reader.h"

namespace {

// Below this many bytes the range is read line by line.
constexpr qint64 kLinearRange = 4096;

} // namespace

qint64 FirstLineAtOrAfter(QFile &file, qint64 moment, SlashOrder order)
{
    MomentReader moments;
    moments.setOrder(order);
    // Every line starting before lo is earlier than the moment as far as the
    // probes tell; the answer is hi or a line starting in [lo, hi).
    qint64 lo = 0;
    qint64 hi = file.size();
    while (hi - lo > kLinearRange) {
        const qint64 mid = lo + (hi - lo) / 2;
        // The line starting at or after mid; the line ending there is skipped.
        ForwardLineReader reader(file, mid - 1);
        qint64 start = 0;
        QByteArrayView line;
        if (!reader.next(start, line) || !reader.next(start, line) || start >= hi)
            break; // no line starts in [mid, hi): what is left is read in full
        // Lines that do not read, and the lines about a download (stamped
        // with its time, ahead of the older events it brought), go with the
        // first event line after them.
        const qint64 probed = start;
        bool earlier = false;
        bool found = false;
        do {
            const RawRegisterFields fields = SplitRegisterBytes(line);
            qint64 at = 0;
            if (!fields.system && moments.read(fields.date, fields.time, &at)) {
                earlier = at < moment;
                found = true;
            }
        } while (!found && reader.offset() < hi && reader.next(start, line));
        if (found && earlier)
            lo = reader.offset();
        else
            hi = probed;
    }
    // The rest, line by line: the first event line that reads and is not
    // earlier, with the lines before it that are not judged.
    ForwardLineReader reader(file, lo);
    qint64 start = 0;
    QByteArrayView line;
    qint64 unread = -1; // the first of the lines not judged since the last earlier one
    while (reader.offset() < hi && reader.next(start, line)) {
        const RawRegisterFields fields = SplitRegisterBytes(line);
        qint64 at = 0;
        if (fields.system || !moments.read(fields.date, fields.time, &at)) {
            if (unread < 0)
                unread = start;
            continue;
        }
        if (at >= moment)
            return unread >= 0 ? unread : start;
        unread = -1;
    }
    return unread >= 0 ? unread : hi;
}
