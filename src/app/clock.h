#pragma once

#include <QDateTime>

// The time of day as the program sees it; tests replace it with a clock they advance.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Seconds since local midnight, with the fraction.
    virtual double secondsSinceMidnight() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    double secondsSinceMidnight() const override
    {
        const QTime t = QTime::currentTime();
        return t.msecsSinceStartOfDay() / 1000.0;
    }
};
