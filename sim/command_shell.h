#pragma once

#include "sim/port_switch.h"
#include "sim/sim_line.h"

#include <QList>
#include <QString>
#include <QStringList>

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

    // Every command with what it does, one per line (continued lines indented).
    static QString helpText();

private:
    struct Command {
        QStringList names;
        const char *usage;
        const char *help;
        QString (CommandShell::*run)(const QString &text, const QStringList &args);
    };
    static const QList<Command> &commands();

    QString helpCommand(const QString &text, const QStringList &args);
    QString quitCommand(const QString &text, const QStringList &args);
    QString showCommand(const QString &text, const QStringList &args);
    QString lineCommand(const QString &text, const QStringList &args);
    QString touchCommand(const QString &text, const QStringList &args);
    QString keyCommand(const QString &text, const QStringList &args);
    QString nameCommand(const QString &text, const QStringList &args);
    QString eventsCommand(const QString &text, const QStringList &args);
    QString eventCommand(const QString &text, const QStringList &args);
    QString minuteCommand(const QString &text, const QStringList &args);
    QString resetCommand(const QString &text, const QStringList &args);
    QString votingCommand(const QString &text, const QStringList &args);
    QString mediumCommand(const QString &text, const QStringList &args);
    QString headerCommand(const QString &text, const QStringList &args);
    QString slowCommand(const QString &text, const QStringList &args);
    QString memoryCommand(const QString &text, const QStringList &args);
    QString chunkCommand(const QString &text, const QStringList &args);
    QString portCommand(const QString &text, const QStringList &args);
    QString paceCommand(const QString &text, const QStringList &args);
    QString faultCommand(const QString &text, const QStringList &args);
    QString saveCommand(const QString &text, const QStringList &args);
    QString loadCommand(const QString &text, const QStringList &args);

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
