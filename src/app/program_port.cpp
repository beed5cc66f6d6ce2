/*
 * Opens a claComm6_9 port at 9600 bits per second, returning null with its failure text, and
 * raises DTR and RTS only once the port is open.
 */
#include "app/program_port.h"

#include "serial/claComm6_9.h"

std::unique_ptr<SerialPort> OpenProgramPort(const QString &name, QString *failureText)
{
    auto port = std::make_unique<claComm6_9>();
    port->setBaudRate(9600);
    port->setPortname(name);
    if (!port->OpenPort()) {
        if (failureText)
            *failureText = port->lastFailureText();
        return nullptr;
    }
    port->setDtrControl(1);
    port->setRtsControl(1);
    return port;
}
