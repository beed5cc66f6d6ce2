#include "register/time_reconstruction.h"

namespace {

// A fall of at most this many minutes between two events is a unit reset, a
// larger one the counter starting again at 0.
constexpr int kResetFall = 10;

} // namespace

qint64 CounterToPcMinutes(qint64 counterMinutes)
{
    // Exact in integers: a × 1.00029733 = a × 100029733 / 10^8.
    constexpr qint64 scale = 100000000;
    const qint64 product = counterMinutes * 100029733;
    qint64 whole = product / scale;
    const qint64 rest = product % scale;
    if (rest * 2 > scale || (rest * 2 == scale && whole % 2 != 0))
        ++whole;
    return whole;
}

QVector<qint64> MinutesBeforeDownload(const QVector<RegisterRecord> &newestFirst, std::optional<int> reference,
                                      int clockRange)
{
    const qsizetype count = newestFirst.size();
    if (count == 0)
        return {};
    const int span = clockRange + 1;

    // Oldest first, readings lifted past every reset so they run on as if the
    // unit had never been reset.
    QVector<int> v(count);
    for (qsizetype k = 0; k < count; ++k)
        v[k] = newestFirst[count - 1 - k].ClockValue;
    int r = reference.value_or(v[count - 1]);
    int lift = 0;
    for (qsizetype k = 1; k < count; ++k) {
        v[k] = (v[k] + lift) % span;
        if (v[k] < v[k - 1] && v[k - 1] - v[k] <= kResetFall) {
            const int t = (v[k] % 10) + v[k - 1] - v[k];
            lift = (lift + t) % span;
            v[k] = (v[k] + t) % span;
            r += t;
            if (r > clockRange)
                r -= span;
        }
    }
    const int newest = v[count - 1];
    if (newest > r && newest - r < 10)
        r = newest + (r % 10);

    // Newest first again: counter minutes from each event back to the newest,
    // then from the newest to the read-out.
    QVector<qint64> minutes(count);
    qint64 back = 0;
    int newer = newest;
    int offset = r - newest;
    // A newest reading ahead of the read-out: the counter started again once
    // in between.
    if (offset < 0)
        offset += span;
    for (qsizetype k = 0; k < count; ++k) {
        const int u = v[count - 1 - k];
        if (k > 0)
            back += u <= newer ? newer - u : span + newer - u;
        newer = u;
        minutes[k] = CounterToPcMinutes(back + offset);
    }
    return minutes;
}
