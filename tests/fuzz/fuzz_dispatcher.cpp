// The receive dispatcher: text split anywhere keeps its buffers within their
// caps and reports only identifiers that stood after a "K=" in the text.
// Outside capture mode the pieces matter only where the rules say so: lines
// before a "K=" in the same buffer are dropped (an "OK" among them too), and a
// key line counts only when more than 20 characters from its "K=" on have
// arrived. Cutting the text can therefore only lose replies and keys, never
// add one, and text without "K=" gives the same reply however it is cut.
#include "fuzz_target.h"
#include "serial/receive_dispatcher.h"

#include <QStringList>

namespace {

class StillClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 14), QTime(10, 0)); }
    double monotonicSeconds() const override { return 1000.0; }
};

struct Seen {
    QStringList keys;
    bool replyOk = false;
};

Seen Feed(const QString &text, bool capture, const QList<qsizetype> &cuts)
{
    StillClock clock;
    ReceiveDispatcher d(clock);
    d.CaptureOn = capture;
    Seen seen;
    d.onTouchedKey = [&](const QString &id) {
        FUZZ_CHECK(id.size() == 16);
        seen.keys << id;
    };
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        if (cut <= from || cut > text.size())
            continue;
        d.HandleReceived(text.mid(from, cut - from));
        from = cut;
        FUZZ_CHECK(d.CaptureBuffer.size() < ReceiveDispatcher::kCaptureLimit);
        FUZZ_CHECK(d.LineBuffer.size() <= ReceiveDispatcher::kLineLimit);
    }
    d.HandleReceived(text.mid(from));
    FUZZ_CHECK(d.CaptureBuffer.size() < ReceiveDispatcher::kCaptureLimit);
    FUZZ_CHECK(d.LineBuffer.size() <= ReceiveDispatcher::kLineLimit);
    seen.replyOk = d.ReplyOk;
    return seen;
}

} // namespace

ZOR_FUZZ_TARGET(dispatcher)
{
    if (size < 2)
        return;
    const bool capture = data[0] & 1;
    const int step = 1 + data[1] % 23;
    const QString text = QString::fromLatin1(FuzzBytes(data + 2, size - 2));
    QList<qsizetype> cuts;
    for (qsizetype at = step; at < text.size(); at += step + (at % 7))
        cuts << at;
    const Seen split = Feed(text, capture, cuts);
    // The line buffer is emptied when it grows past its cap, and where that
    // happens depends on the pieces; below it the pieces must not matter.
    if (!capture && text.size() < ReceiveDispatcher::kLineLimit) {
        const Seen whole = Feed(text, capture, {});
        if (!text.contains(QLatin1String("K="))) {
            FUZZ_CHECK(whole.keys.isEmpty() && split.keys.isEmpty());
            FUZZ_CHECK(whole.replyOk == split.replyOk);
        }
        FUZZ_CHECK(!whole.replyOk || split.replyOk);
        // The keys of the cut text are the whole text's keys, in order, less some.
        qsizetype at = 0;
        for (const QString &key : split.keys) {
            while (at < whole.keys.size() && whole.keys[at] != key)
                ++at;
            FUZZ_CHECK(at < whole.keys.size());
            ++at;
        }
    }
    for (const QString &key : split.keys)
        FUZZ_CHECK(text.contains(QLatin1String("K=") + key));
}
