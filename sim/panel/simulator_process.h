#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>

// zor-sim as a child process: its commands go to its standard input, one at a
// time, and its output comes back line by line. The first line names the
// pseudo-terminal ("PORT <device>"), which is handed on by itself.
class SimulatorProcess : public QObject {
    Q_OBJECT
public:
    explicit SimulatorProcess(QObject *parent = nullptr);
    ~SimulatorProcess() override;

    // Starts the simulator with its own options; false and why when it cannot.
    bool start(const QString &program, const QStringList &arguments, QString *why);
    // One command line of the simulator ("touch #3", "medium apply").
    void send(const QString &command);

signals:
    void portReady(const QString &device);
    void output(const QString &text);
    void finished();

private:
    void readOutput();

    QProcess process_;
    QByteArray pending_;
    bool portSeen_ = false;
};
