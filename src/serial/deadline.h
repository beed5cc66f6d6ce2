#pragma once

#include "core/clock.h"

// A moment to wait for, in seconds on the monotonic clock. The wall clock may
// jump (summer time, midnight, the operator setting it) without moving a wait.
using Deadline = double;

// `now` plus `seconds`.
Deadline MakeDeadlineAt(double now, double seconds);
// Whether `deadline` has passed at `now`.
bool DeadlinePassedAt(Deadline deadline, double now);

Deadline MakeDeadline(const Clock &clock, double seconds);
bool DeadlinePassed(const Clock &clock, Deadline deadline);
