#pragma once

#include <QString>
#include <QStringList>

// The settings name a port "Com" followed by a number, as the program always
// has; on this system "ComN" is the device /dev/ttyS(N-1). A name that starts
// with "/" is a device path used as it stands (/dev/ttyUSB0, a pseudo-terminal).
// Returns an empty text when the name is neither.
QString DevicePathForPortName(const QString &name);

// Serial devices present on this machine (/dev/ttyS* with a UART behind them,
// /dev/ttyUSB*, /dev/ttyACM*), as device paths in natural order, followed by
// the /dev/serial/by-id/ names that point at them: those stay the same when an
// adapter is plugged into another socket. For a port picker to offer;
// pseudo-terminals are not listed, so a picker must still accept a typed path.
// `devRoot` and `ttyClassRoot` are "/dev" and "/sys/class/tty" except in tests.
QStringList AvailableSerialPorts(const QString &devRoot = QStringLiteral("/dev"),
                                 const QString &ttyClassRoot = QStringLiteral("/sys/class/tty"));
