/*
 * Runs the simulator as a QProcess with standard output and error merged. Each command is written
 * to its input as one line and echoed on output() with a "> " prefix. The merged output is cut
 * into whole lines, and the first line starting with "PORT " also raises portReady, once.
 */
#include "simulator_process.h"

SimulatorProcess::SimulatorProcess(QObject *parent) : QObject(parent)
{
    process_.setProcessChannelMode(QProcess::MergedChannels);
    connect(&process_, &QProcess::readyRead, this, &SimulatorProcess::readOutput);
    connect(&process_, &QProcess::finished, this, &SimulatorProcess::finished);
}

SimulatorProcess::~SimulatorProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel(); // "quit" by end of input
        process_.terminate();
        if (!process_.waitForFinished(2000))
            process_.kill();
    }
}

bool SimulatorProcess::start(const QString &program, const QStringList &arguments, QString *why)
{
    // Started directly, never through a shell: the options are the user's.
    process_.start(program, arguments);
    if (process_.waitForStarted(5000))
        return true;
    *why = program + QStringLiteral(": ") + process_.errorString();
    return false;
}

void SimulatorProcess::send(const QString &command)
{
    // simplified() collapses inner whitespace, so " touch   #3 " goes out as "touch #3"; nothing
    // is written once the process has stopped running.
    const QString line = command.simplified();
    if (line.isEmpty() || process_.state() != QProcess::Running)
        return;
    process_.write(line.toLocal8Bit() + '\n');
    emit output(QStringLiteral("> ") + line + u'\n');
}

void SimulatorProcess::readOutput()
{
    pending_ += process_.readAll();
    qsizetype end;
    // Bytes after the last newline stay in pending_ until a later read completes the line.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(pending_.left(end));
        pending_.remove(0, end + 1);
        if (!portSeen_ && line.startsWith(QLatin1String("PORT "))) {
            portSeen_ = true;
            emit portReady(line.mid(5).trimmed());
        }
        emit output(line + u'\n');
    }
}
