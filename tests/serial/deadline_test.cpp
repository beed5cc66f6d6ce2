#include "core/serial_port.h"
#include "serial/deadline.h"
#include "serial/receive_dispatcher.h"
#include "support/fake_clock.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(Deadline, PassedTable)
{
    // Readings of the monotonic clock; it never goes back, so a deadline made
    // just before midnight simply lies a second further on.
    struct Row {
        const char *name;
        double madeAt, seconds, checkedAt;
        bool passed;
    };
    const Row rows[] = {
        {"plain, before", 100.0, 1.0, 100.5, false},
        {"plain, exactly at it", 100.0, 1.0, 101.0, true},
        {"plain, after", 100.0, 1.0, 101.5, true},
        {"past a day, just before", 86399.5, 1.0, 86400.3, false},
        {"past a day, after", 86399.5, 1.0, 86400.6, true},
        {"long wait, half way", 10000.0, 40000.0, 30000.0, false},
        {"first look long after", 86399.0, 0.5, 90000.0, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(DeadlinePassedAt(MakeDeadlineAt(r.madeAt, r.seconds), r.checkedAt), r.passed);
    }
}

namespace {

class SilentPort : public SerialPort {
public:
    bool open = true;
    bool Opened() const override { return open; }
    QByteArray CommInput() override { return {}; }
    void CommOutput(const QByteArray &) override {}
    QString portname() const override { return QStringLiteral("silent"); }
};

struct WaitRun {
    ReceiveDispatcher::WaitEnd end;
    int turns;
    qint64 fakeMs;
};

// Waits on a silent line, each turn moving the fake clock by `stepMs`.
WaitRun WaitFrom(const QDateTime &start, float seconds, int stepMs = 1)
{
    FakeClock clock(start);
    SilentPort port;
    ReceiveDispatcher d(clock);
    d.setPort(&port);
    int turns = 0;
    const auto end = d.WaitUntil(
        seconds, [&] { return d.ReplyOk; },
        [&] {
            ++turns;
            clock.advanceMs(stepMs);
            d.DispatchReceived();
        },
        [] { return false; });
    return {end, turns, start.msecsTo(clock.now())};
}

} // namespace

TEST(Deadline, TenSecondWaitPassesOnAFakeClockInMilliseconds)
{
    QElapsedTimer real;
    real.start();
    const WaitRun r = WaitFrom(QDateTime(QDate(2026, 3, 14), QTime(10, 0)), 10.0f);
    EXPECT_EQ(r.end, ReceiveDispatcher::WaitEnd::TimedOut);
    EXPECT_GE(r.fakeMs, 9999);
    EXPECT_LE(r.fakeMs, 10001);
    // The ten seconds pass on the fake clock only.
    EXPECT_LT(real.elapsed(), 8000);
}

TEST(Deadline, WaitsAcrossMidnightEnd)
{
    // Made before midnight for after it: ends one second later, not a day later.
    WaitRun r = WaitFrom(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59, 500)), 1.0f);
    EXPECT_EQ(r.end, ReceiveDispatcher::WaitEnd::TimedOut);
    EXPECT_NEAR(double(r.fakeMs), 1000.0, 20.0);

    // Made for a moment just before midnight, with the first check only after
    // it (a turn of the program that took a second): ends at that check.
    r = WaitFrom(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59, 0)), 0.5f, 1200);
    EXPECT_EQ(r.end, ReceiveDispatcher::WaitEnd::TimedOut);
    EXPECT_EQ(r.turns, 1);
}

TEST(Deadline, WallClockStepsDoNotMoveAWait)
{
    // The autumn change at 02:59:59 sets the wall clock back an hour; an
    // operator may set it forward. Neither lengthens nor ends a 10 s wait.
    for (const int stepMinutes : {-60, +60}) {
        SCOPED_TRACE(stepMinutes);
        FakeClock clock(QDateTime(QDate(2026, 10, 25), QTime(2, 59, 59)));
        SilentPort port;
        ReceiveDispatcher d(clock);
        d.setPort(&port);
        int turns = 0;
        const qint64 startMono = qint64(clock.monotonicSeconds() * 1000);
        const auto end = d.WaitUntil(
            10.0f, [] { return false; },
            [&] {
                if (++turns == 2)
                    clock.set(clock.now().addSecs(stepMinutes * 60));
                clock.advanceMs(1);
                d.DispatchReceived();
            },
            [] { return false; });
        EXPECT_EQ(end, ReceiveDispatcher::WaitEnd::TimedOut);
        EXPECT_NEAR(double(qint64(clock.monotonicSeconds() * 1000) - startMono), 10000.0, 2.0);
    }
}

TEST(Deadline, ReplyOrCancelEndTheWait)
{
    FakeClock clock;
    SilentPort port;
    ReceiveDispatcher d(clock);
    d.setPort(&port);
    bool cancel = false;
    int turns = 0;
    auto yield = [&] {
        ++turns;
        clock.advanceMs(1);
        if (turns == 50)
            d.ReplyOk = true;
        if (turns == 80)
            cancel = true;
    };
    EXPECT_TRUE(d.WaitForReply(1.0f, yield, [&] { return cancel; }));
    EXPECT_EQ(turns, 50);

    d.ReplyOk = false;
    EXPECT_FALSE(d.WaitForReply(1.0f, yield, [&] { return cancel; }));
    EXPECT_EQ(turns, 80); // cancelled right after the turn that set the flag

    // A reply already there: no turn at all.
    d.ReplyOk = true;
    cancel = false;
    EXPECT_TRUE(d.WaitForReply(1.0f, yield, [&] { return cancel; }));
    EXPECT_EQ(turns, 80);
}

TEST(Deadline, DeviceGoneDuringAWaitStillTimesOut)
{
    FakeClock clock;
    SilentPort port;
    ReceiveDispatcher d(clock);
    d.setPort(&port);
    int turns = 0;
    const bool ok = d.WaitForReply(
        2.0f,
        [&] {
            clock.advanceMs(1);
            if (++turns == 10)
                port.open = false;
            d.DispatchReceived();
        },
        [] { return false; });
    EXPECT_FALSE(ok);
    EXPECT_GE(turns, 1990);
    EXPECT_LE(turns, 2010);
}
