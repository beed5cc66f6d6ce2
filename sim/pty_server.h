#pragma once

#include "sim/port_switch.h"
#include "sim/sim_line.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace sim {

// Serves a SimLine on a pseudo-terminal: the program opens the slave device
// like a serial port, the server keeps the master. Optionally it reads text
// lines from another descriptor (the command input) and hands them on.
class PtyServer : public PortSwitch {
public:
    // Returns false to stop serving.
    using LineHandler = std::function<bool(const QByteArray &line)>;

    explicit PtyServer(SimLine &line);
    ~PtyServer() override;
    PtyServer(const PtyServer &) = delete;
    PtyServer &operator=(const PtyServer &) = delete;

    // Creates the pseudo-terminal in raw mode at 9600 bit/s.
    bool open(QString *error);
    QString devicePath() const { return path_; }
    // Also publishes the device under this fixed name (a symbolic link),
    // kept pointing at the device whenever it comes back; removed when the
    // port goes away and when the server ends. False when it cannot be made.
    bool setLinkPath(const QString &path, QString *error);
    QString linkPath() const { return linkPath_; }

    // Closes the pseudo-terminal: the program's end hangs up and the device
    // file goes; the line's devices keep their state.
    QString hangUp() override;
    QString hangUpAfterOutput() override;
    // A new pseudo-terminal (its number may differ), published again under
    // the link name.
    QString comeBack() override;
    bool attached() const { return master_ >= 0; }

    // Lines read from fd (normally standard input); its end stops the server.
    void watchInput(int fd, LineHandler handler);

    // One round: waits at most maxWaitMs for the line, the command input or the
    // next paced character, then moves the line's clock to the real time and
    // passes bytes both ways; what the devices send while no program has the
    // port open is dropped. False once the server has stopped.
    bool step(int maxWaitMs);
    void stop() { stopped_ = true; }

private:
    // Real time since start in the line's wire units.
    qint64 elapsedUnits() const { return clock_.nsecsElapsed() * SimLine::UnitsPerMs / 1000000; }
    // Whether a program holds the slave side open.
    bool programAttached() const;
    void readMaster();
    void readInput();
    void flushOutput();

    bool publish(QString *error);
    void unpublish();

    SimLine &line_;
    QString linkPath_;
    QElapsedTimer clock_;
    qint64 startUnits_ = 0;
    int master_ = -1;
    QString path_;
    QByteArray unwritten_;
    // Set by hangUpAfterOutput(): hang up once the output has gone, this
    // many wire units after it went.
    bool hangUpArmed_ = false;
    qint64 hangUpAtUnits_ = -1;
    int inputFd_ = -1;
    QByteArray inputLine_;
    LineHandler handler_;
    bool stopped_ = false;
};

} // namespace sim
