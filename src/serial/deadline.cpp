#include "serial/deadline.h"

namespace {
constexpr float kDay = 86400.0f;
constexpr float kNoon = 43200.0f;
} // namespace

Deadline MakeDeadlineAt(float now, float seconds) { return now + seconds; }

bool DeadlinePassedAt(Deadline deadline, float now)
{
    float d = deadline;
    // Made before midnight for a moment after it, and midnight has come.
    if (d >= kDay && now < kNoon)
        d -= kDay;
    if (d > kNoon && now < kNoon) {
        // An afternoon deadline seen in the morning. If it is still ahead on
        // the same day it is less than half a day away. More than half a day
        // "ahead" means it was made before the midnight just passed: it is
        // over, and the wait ends now instead of a day later.
        return d - now > kNoon;
    }
    return d <= now;
}

Deadline MakeDeadline(const Clock &clock, float seconds)
{
    return MakeDeadlineAt(static_cast<float>(clock.secondsSinceMidnight()), seconds);
}

bool DeadlinePassed(const Clock &clock, Deadline deadline)
{
    return DeadlinePassedAt(deadline, static_cast<float>(clock.secondsSinceMidnight()));
}
