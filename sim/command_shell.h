#pragma once

#include "sim/port_switch.h"
#include "sim/sim_line.h"

#include <QString>

namespace sim {

// The simulator's command input: one text line in, the answer out. It is what
// a person (or a script) uses to touch keys, add events, move the medium,
// switch devices and inject faults while the program talks to the line.
class CommandShell {
public:
    explicit CommandShell(SimLine &line);

    // Carries out one command; the answer ends with a line end (empty for a
    // blank line). Answers to mistakes begin with "error: ".
    QString execute(const QString &line);
    bool quitRequested() const { return quit_; }
    // The port the devices are served on, for "port hangup|back"; none in a
    // shell without a real port.
    void setPortSwitch(PortSwitch *port) { port_ = port; }

    static QString helpText();

private:
    QString show(const QStringList &args) const;
    QString touch(const QStringList &args);
    QString event(const QStringList &args);
    QString medium(const QStringList &args);
    QString fault(const QStringList &args);
    QString key(const QStringList &args);
    // "#3" (slot, 1-based as shown) or an identifier; -1 when unknown.
    int slotFromArg(const QString &arg, QString *error) const;

    SimLine &line_;
    PortSwitch *port_ = nullptr;
    bool quit_ = false;
    quint32 seed_ = 1;
};

} // namespace sim
