#pragma once

#include "app/clock.h"

// A clock that moves only when the test says so.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(10, 0)))
        : now_(start) {}
    QDateTime now() const override { return now_; }
    double secondsSinceMidnight() const override { return now_.time().msecsSinceStartOfDay() / 1000.0; }
    void advanceMs(qint64 ms) { now_ = now_.addMSecs(ms); }
    void set(const QDateTime &t) { now_ = t; }

private:
    QDateTime now_;
};
