#pragma once

#include <QCollator>

// The order in which holders' names are listed: the regional setting's
// alphabet (Ď next to D, Š next to S), letter case ignored, and numbers within
// a name in numeric order ("#2" before "#10"). Where the desktop names no
// region (the C locale) the program's own language stands in for it.
QCollator NameCollator();
