#pragma once

#include <QDateTime>
#include <QElapsedTimer>

// The time as the program sees it; tests replace it with a clock they advance.
class Clock {
public:
    virtual ~Clock() = default;
    // The wall clock: what is shown to the operator and stored in files.
    virtual QDateTime now() const = 0;
    // Seconds on a clock that only moves forward, whatever happens to the wall
    // clock (a change of summer time, the operator setting the time). Waits are
    // measured on it.
    virtual double monotonicSeconds() const = 0;
};

class SystemClock final : public Clock {
public:
    SystemClock() { started_.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    double monotonicSeconds() const override { return started_.nsecsElapsed() / 1e9; }

private:
    QElapsedTimer started_;
};
