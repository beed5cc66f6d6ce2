#pragma once

#include "serial/serial_port.h"

#include <QString>
#include <memory>

// Opens the program's port at 9600 bits per second and switches DTR and RTS on
// for as long as it is open (a pseudo-terminal refuses the modem lines; that
// does not stop it from carrying data). Null with the failure text when the
// port cannot be opened.
std::unique_ptr<SerialPort> OpenProgramPort(const QString &name, QString *failureText);
