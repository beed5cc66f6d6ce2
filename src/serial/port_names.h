#pragma once

#include <QString>
#include <QStringList>

// The settings name a port "Com" followed by a number, as the program always
// has; on this system "ComN" is the device /dev/ttyS(N-1). A name that starts
// with "/" is a device path used as it stands (/dev/ttyUSB0, a pseudo-terminal).
// Returns an empty text when the name is neither.
QString DevicePathForPortName(const QString &name);

// Serial devices present on this machine (/dev/ttyS*, /dev/ttyUSB*,
// /dev/ttyACM*), as device paths in natural order, for a port picker to offer.
// Pseudo-terminals are not listed; a picker must still accept a typed path.
QStringList AvailableSerialPorts();
