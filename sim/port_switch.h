#pragma once

#include <QString>

namespace sim {

// The simulator's port as a thing that can be pulled out and plugged in again
// (a USB adapter): the command input reaches the server through this.
class PortSwitch {
public:
    virtual ~PortSwitch() = default;
    // The port goes away: the program's end hangs up and the device name
    // disappears. Returns the answer for the command input.
    virtual QString hangUp() = 0;
    // The same, once what the devices have sent has left the line and the
    // program has had a moment to read it.
    virtual QString hangUpAfterOutput() = 0;
    // The port is back under the same published name.
    virtual QString comeBack() = 0;
};

} // namespace sim
