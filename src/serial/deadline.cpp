/*
 * The Clock forms read monotonicSeconds, then defer to the plain-number forms.
 */
#include "serial/deadline.h"

Deadline MakeDeadlineAt(double now, double seconds)
{
    return now + seconds;
}

bool DeadlinePassedAt(Deadline deadline, double now)
{
    // Equal counts as passed, so a zero-second deadline passes at once.
    return deadline <= now;
}

Deadline MakeDeadline(const Clock &clock, double seconds)
{
    return MakeDeadlineAt(clock.monotonicSeconds(), seconds);
}

bool DeadlinePassed(const Clock &clock, Deadline deadline)
{
    return DeadlinePassedAt(deadline, clock.monotonicSeconds());
}
