#include "register/register_filter.h"
#include "register/register_pager.h"
#include "register/register_seek.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A stretch of lines whose clock was set back by `back` seconds.
struct Stretch {
    int first;
    int length;
    qint64 back;
};

struct Register {
    QByteArray bytes;
    QList<qint64> starts;  // where each line starts
    QList<qint64> moments; // each line's moment, -1 for a line that is not judged (system, does not read)
};

void AddLine(Register &r, const QDateTime &stamped, bool readable, const QString &event)
{
    const QString date = readable ? stamped.toString(QStringLiteral("d.M.yyyy")) : QStringLiteral("x.1.2026");
    r.starts << r.bytes.size();
    r.moments << (readable && !event.startsWith(QStringLiteral("@ ")) ? MomentOf(stamped.date(), stamped.time()) : -1);
    r.bytes += (date + QLatin1Char('\t') + stamped.toString(QStringLiteral("H:mm:ss")) + QLatin1Char('\t') + event)
                   .toLatin1() +
               "\r\n";
}

// count lines from 1.1.2026, 0 to 300 s apart (equal moments too), of varied
// length; every `garbled`-th line has a date that does not read. With
// `perDownload`, the lines come in blocks as downloads write them: two lines
// stamped with the download's time (up to a day after the block's newest
// event, sometimes with no event at all), then the events; without it a
// tenth of the lines are system lines in time order.
Register MakeRegister(int count, const QList<Stretch> &stretches, int garbled, quint32 seed, int perDownload = 0)
{
    QRandomGenerator random(seed);
    Register r;
    QDateTime when(QDate(2026, 1, 1), QTime(0, 0));
    QList<std::pair<QDateTime, QString>> block;
    const auto flush = [&] {
        const QDateTime downloaded = when.addSecs(random.bounded(86400));
        AddLine(r, downloaded, true, QStringLiteral("@ Time of data processing"));
        AddLine(r, downloaded, true, QStringLiteral("@ Time of data download"));
        for (const auto &[at, event] : block)
            AddLine(r, at, true, event);
        block.clear();
    };
    for (int i = 0; i < count; ++i) {
        when = when.addSecs(random.bounded(301));
        if (perDownload > 0) {
            block.append({when, QStringLiteral("Owner %1").arg(i)});
            if (random.bounded(perDownload) == 0)
                flush();
            continue;
        }
        QDateTime stamped = when;
        for (const Stretch &s : stretches)
            if (i >= s.first && i < s.first + s.length)
                stamped = stamped.addSecs(-s.back);
        const bool readable = garbled == 0 || i % garbled != garbled - 1;
        const QString event = random.bounded(10) == 0
                                  ? QStringLiteral("@ Time of data download")
                                  : QStringLiteral("Owner %1").arg(i) + QString(random.bounded(40), QLatin1Char('.'));
        AddLine(r, stamped, readable, event);
    }
    if (perDownload > 0) {
        flush();
        flush(); // a download that found nothing new
    }
    return r;
}

// The line a reading from the start finds: the first event line that reads
// and is not earlier, with the lines not judged right before it.
int LinearScan(const Register &r, qint64 moment)
{
    int unread = -1;
    for (int i = 0; i < r.moments.size(); ++i) {
        if (r.moments[i] < 0) {
            if (unread < 0)
                unread = i;
            continue;
        }
        if (r.moments[i] >= moment)
            return unread >= 0 ? unread : i;
        unread = -1;
    }
    return unread >= 0 ? unread : int(r.moments.size());
}

} // namespace

TEST(RegisterSeek, BisectionAgreesWithALinearScan)
{
    struct Row {
        const char *name;
        int lines;
        QList<Stretch> stretches;
        int garbled;
        int perDownload = 0;
    };
    const Row rows[] = {
        {"downloads of a few events", 2000, {}, 0, 3},
        {"downloads of many events", 3000, {}, 0, 60},
        {"a small register of downloads", 60, {}, 0, 4},
        {"in order", 2000, {}, 0},
        {"in order, lines that do not read", 2000, {}, 7},
        {"a few lines", 5, {}, 0},
        {"one line", 1, {}, 0},
        {"clock set back an hour", 2000, {{1200, 40, 3600}}, 0},
        {"clock set back a day, twice", 2000, {{500, 300, 86400}, {1500, 5, 86400}}, 0},
        {"clock set back at the start and the end", 2000, {{0, 100, 7200}, {1900, 100, 7200}}, 0},
        {"a long stretch and lines that do not read", 2000, {{700, 1000, 20000}}, 11},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (quint32 seed = 1; seed <= 2; ++seed) {
            const Register r = MakeRegister(row.lines, row.stretches, row.garbled, seed, row.perDownload);
            TempDir dir;
            dir.write(QStringLiteral("r.log"), r.bytes);
            QFile file(dir.file(QStringLiteral("r.log")));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));

            QList<qint64> targets = {0, std::numeric_limits<qint64>::max()};
            for (qsizetype i = 0; i < r.moments.size(); i += 10)
                if (r.moments[i] >= 0)
                    targets << r.moments[i] - 1 << r.moments[i] << r.moments[i] + 1;
            for (qint64 target : targets) {
                const qint64 offset = FirstLineAtOrAfter(file, target, SlashOrder::DayFirst);
                const qsizetype found = offset == file.size() ? r.starts.size() : r.starts.indexOf(offset);
                ASSERT_GE(found, 0) << "not a line start: " << offset;
                const int expected = LinearScan(r, target);
                if (found == expected)
                    continue;
                // Only a stretch that runs backward can lead elsewhere: to a
                // later place where the register crosses the moment again,
                // within the stretch or right after it.
                bool nearStretch = false;
                for (const Stretch &s : row.stretches)
                    nearStretch = nearStretch || (found >= s.first && found <= s.first + s.length);
                ASSERT_TRUE(nearStretch) << "target " << target << " found line " << found << ", a scan " << expected;
                ASSERT_GT(found, expected);
                qsizetype before = found - 1;
                while (before >= 0 && r.moments[before] < 0)
                    --before;
                ASSERT_TRUE(before < 0 || r.moments[before] < target);
                qsizetype at = found;
                while (at < r.moments.size() && r.moments[at] < 0)
                    ++at;
                ASSERT_TRUE(at == r.moments.size() || r.moments[at] >= target);
            }
        }
    }
}

TEST(RegisterSeek, PageStartsAtTheFirstAcceptedLineOnOrAfterTheMoment)
{
    const QByteArray bytes = "1.3.2008\t8:00\tNovak 1\r\n"
                             "2.3.2008\t8:00\t@ Time of data download\r\n"
                             "2.3.2008\t9:00\tNovak 2\r\n"
                             "3.3.2008\t8:00\tNovak 3\r\n";
    TempDir dir;
    dir.write(QStringLiteral("r.log"), bytes);
    QFile file(dir.file(QStringLiteral("r.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    RegisterPager pager(file);
    pager.setPageSize(2);
    pager.filter.showSystemMessages = false;
    pager.goToMoment(MomentOf(QDate(2008, 3, 2), QTime(0, 0)));
    ASSERT_EQ(pager.page().size(), 2);
    EXPECT_EQ(pager.page().first().Event, QStringLiteral("Novak 2"));
    // After the last line: the end of the register, as a move to the end.
    pager.goToMoment(MomentOf(QDate(2009, 1, 1), QTime(0, 0)));
    ASSERT_FALSE(pager.page().isEmpty());
    EXPECT_EQ(pager.page().last().Event, QStringLiteral("Novak 3"));
}
