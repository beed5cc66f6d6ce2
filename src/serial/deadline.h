#pragma once

#include "app/clock.h"

// A moment to wait for, as seconds since midnight. It is kept in single
// precision and may lie beyond 86400 when it falls after the next midnight;
// waits are seconds long, so that is all the date a Deadline needs.
using Deadline = float;

// The current seconds since midnight plus `seconds`; never wrapped at 86400.
Deadline MakeDeadlineAt(float now, float seconds);
// Whether `deadline` has passed at `now` (seconds since midnight).
bool DeadlinePassedAt(Deadline deadline, float now);

Deadline MakeDeadline(const Clock &clock, float seconds);
bool DeadlinePassed(const Clock &clock, Deadline deadline);
