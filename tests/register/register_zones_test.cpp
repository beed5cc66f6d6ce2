// Register times in zones far from UTC and across the autumn's repeated hour:
// a download in either pass dates its events at their true moments, and the
// wall-clock readings of a zone go back to the moments they name. And the
// lines of a new register file read back under every regional setting.

#include "register/local_moments.h"
#include "register/register_append.h"
#include "register/register_dates.h"
#include "register/register_line.h"
#include "storage/windows1250.h"
#include "support/locale_guard.h"
#include "support/zone_guard.h"

#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Zones far from UTC on both sides, in both hemispheres. Some have summer time and some have none.
// Etc/GMT+12 follows the POSIX sign rule, so it is twelve hours behind UTC.
const char *const kZones[] = {"Europe/Bratislava", "America/New_York",   "Australia/Sydney", "Pacific/Auckland",
                              "Asia/Kolkata",      "Pacific/Kiritimati", "Etc/GMT+12"};

// The zone's changes of offset in 2026 (none for a zone without summer time).
QList<QDateTime> ChangesIn2026(const QTimeZone &zone)
{
    // An empty list for a zone with no change of offset in the window.
    QList<QDateTime> changes;
    // Asks for the transitions between the first and last day of 2026. Each one's moment is
    // converted to UTC, so the list can be compared with UTC times directly.
    for (const QTimeZone::OffsetData &t : zone.transitions(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC),
                                                           QDateTime(QDate(2026, 12, 31), QTime(0, 0), Qt::UTC)))
        changes << t.atUtc.toUTC();
    return changes;
}

// A wall-clock reading is kept as the zone's local date and time labelled as UTC. For example,
// 10:00 UTC on 1.7.2026 in Bratislava becomes 12:00 "UTC". This matches what WallClockToUtc and
// UtcToWallClock take and give.
QDateTime WallClockOf(const QDateTime &utc, const QTimeZone &zone)
{
    const QDateTime local = utc.toTimeZone(zone);
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

} // namespace

TEST(RegisterZones, ReadingsGoBackToTheirMomentsAroundEveryChange)
{
    for (const char *name : kZones) {
        SCOPED_TRACE(name);
        const ZoneGuard guard(name);
        const QTimeZone zone(name);
        QList<QDateTime> around = ChangesIn2026(zone);
        // A plain summer moment, so a zone without changes is still checked.
        around << QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        for (const QDateTime &change : around) {
            // 25 moments, from three hours before the change to three hours after, in steps of 15
            // minutes.
            for (int quarter = -12; quarter <= 12; ++quarter) {
                const QDateTime t = change.addSecs(quarter * 15 * 60);
                const QDateTime reading = WallClockOf(t, zone);
                EXPECT_EQ(UtcToWallClock(t), reading) << t.toString(Qt::ISODate).toStdString();
                // In a repeated hour a reading names two moments. Without the flag the earlier one
                // is given, with it the later one, and the true moment must be one of them.
                const QDateTime first = WallClockToUtc(reading);
                const QDateTime second = WallClockToUtc(reading, true);
                EXPECT_TRUE(t == first || t == second) << t.toString(Qt::ISODate).toStdString();
                EXPECT_LE(first, second);
            }
        }
    }
}

TEST(RegisterZones, ADownloadInEitherPassOfTheRepeatedHour)
{
    // Up to 600 minutes back, so from a download half an hour after a change the older events lie
    // before it.
    const QVector<qint64> minutesBack = {0, 20, 50, 90, 600};
    for (const char *name : kZones) {
        SCOPED_TRACE(name);
        const ZoneGuard guard(name);
        const QTimeZone zone(name);
        QList<QDateTime> downloads;
        for (const QDateTime &change : ChangesIn2026(zone))
            downloads << change.addSecs(-30 * 60) << change.addSecs(30 * 60);
        // 1:30 UTC on 25.10.2026 is the second 2:30 in Bratislava. In the other zones it is an
        // ordinary moment.
        downloads << QDateTime(QDate(2026, 10, 25), QTime(1, 30), Qt::UTC);
        for (const QDateTime &download : downloads) {
            SCOPED_TRACE(download.toString(Qt::ISODate).toStdString());
            RegisterAppend in;
            // Default records are enough: only the count and the minutes back matter here.
            in.newestFirst.resize(minutesBack.size());
            in.pcMinutes = minutesBack;
            in.downloadedAt = DateParts::fromDateTime(WallClockOf(download, zone));
            // The wall clock alone cannot tell which pass of a repeated hour the download fell in,
            // so the UTC moment is given as well.
            in.downloadedAtUtc = download;
            const QVector<QDateTime> moments = EventMomentsUtc(in);
            ASSERT_EQ(moments.size(), minutesBack.size());
            for (qsizetype k = 0; k < moments.size(); ++k) {
                // The minutes back are real minutes. The expected moment is plain UTC arithmetic,
                // even when the wall clock jumped in between.
                const QDateTime expected = download.addSecs(-60 * minutesBack[k]);
                EXPECT_EQ(moments[k], expected) << minutesBack[k] << " minutes back";
                EXPECT_EQ(UtcToWallClock(moments[k]), WallClockOf(expected, zone));
            }
        }
    }
}

// A new register file under every locale Qt knows: the line the download
// writes reads back as the same moment, through Windows-1250.
TEST(RegisterNewFileStyle, EveryLocaleReadsItsOwnLinesBack)
{
    const QDateTime moments[] = {QDateTime(QDate(2026, 12, 13), QTime(16, 5), Qt::UTC),
                                 QDateTime(QDate(2026, 1, 3), QTime(0, 7), Qt::UTC),
                                 QDateTime(QDate(2026, 11, 10), QTime(12, 30), Qt::UTC)};
    int regional = 0;
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale &locale : all) {
        const LocaleGuard guard(locale);
        const RegisterDateStyle style = NewRegisterFileStyle();
        regional += style.datePattern != QStringLiteral("d.M.yyyy") || style.timePattern != QStringLiteral("H:mm");
        for (const QDateTime &m : moments) {
            const QByteArray line = Windows1250::encode(ComposeEventLine(m, QStringLiteral("Novák"), false, 0, style));
            const QList<QByteArray> fields = line.split('\t');
            ASSERT_EQ(fields.size(), 3) << locale.name().toStdString();
            EXPECT_EQ(ReadRegisterDate(fields[0], SlashOrder::Unknown), m.date())
                << locale.name().toStdString() << " " << line.toStdString();
            EXPECT_EQ(ReadRegisterTime(fields[1]), m.time().msecsSinceStartOfDay() / 1000)
                << locale.name().toStdString() << " " << line.toStdString();
        }
    }
    // Most desktops keep their own style.
    EXPECT_GT(regional, int(all.size()) / 2);
}
