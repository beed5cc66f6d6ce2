#include "serial/deadline.h"
#include "serial/receive_dispatcher.h"
#include "serial/serial_port.h"
#include "support/fake_clock.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(Deadline, PassedTable)
{
    struct Row {
        const char *name;
        float madeAt, seconds, checkedAt;
        bool passed;
    };
    const Row rows[] = {
        {"plain, before", 100.0f, 1.0f, 100.5f, false},
        {"plain, exactly at it", 100.0f, 1.0f, 101.0f, true},
        {"plain, after", 100.0f, 1.0f, 101.5f, true},
        {"across midnight, just after midnight", 86399.5f, 1.0f, 0.3f, false},
        {"across midnight, after it", 86399.5f, 1.0f, 0.6f, true},
        {"across midnight, still before midnight", 86399.5f, 1.0f, 86399.9f, false},
        {"across noon, before", 43199.5f, 1.0f, 43200.2f, false},
        {"across noon, after", 43199.5f, 1.0f, 43200.6f, true},
        {"afternoon deadline in the same morning", 10000.0f, 40000.0f, 20000.0f, false},
        // Made before midnight for a moment before midnight, first looked at
        // after it: over, so the wait ends.
        {"before midnight, seen after it", 86399.0f, 0.5f, 0.1f, true},
        {"late evening, seen in the small hours", 80000.0f, 10.0f, 2.0f, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const Deadline d = MakeDeadlineAt(r.madeAt, r.seconds);
        EXPECT_EQ(DeadlinePassedAt(d, r.checkedAt), r.passed);
    }
    EXPECT_FLOAT_EQ(MakeDeadlineAt(86399.5f, 1.0f), 86400.5f);  // not reduced below 86400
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
    // Single precision near 36000 s resolves about 4 ms.
    EXPECT_GE(r.fakeMs, 9990);
    EXPECT_LE(r.fakeMs, 10010);
    EXPECT_LT(real.elapsed(), 2000);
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
    EXPECT_EQ(turns, 80);  // cancelled right after the turn that set the flag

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
