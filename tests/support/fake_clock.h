#pragma once

#include "core/clock.h"

// A clock that moves only when the test says so. advanceMs moves the wall
// clock and the monotonic clock together; set moves only the wall clock, as
// an operator or a change of summer time would.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(10, 0))) : now_(start) {}
    QDateTime now() const override { return now_; }
    double monotonicSeconds() const override { return monotonicMs_ / 1000.0; }
    void advanceMs(qint64 ms)
    {
        now_ = now_.addMSecs(ms);
        monotonicMs_ += ms;
    }
    void set(const QDateTime &t) { now_ = t; }

private:
    QDateTime now_;
    qint64 monotonicMs_ = 1000000;
};
