#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Starts a program that then runs on its own, and listens for a short while
// to how it ends. An opener such as xdg-open hands the file to another
// program and ends at once; its exit code and its error output are the only
// word of a failure (no application for the file type, a terminal emulator
// that is missing), so an opener that ends within the listening time with a
// code other than 0, or by a signal, is reported through failedSoon, from the
// event loop. A program still running when the listening time is over is left
// alone: it is neither waited for nor ended, not even when this program ends.
// False with the reason when the program cannot be started at all.
using EarlyFailure = std::function<void(const QString &reason)>;
bool StartWatchedProgram(const QString &program, const QStringList &arguments, int listenMs,
                         const EarlyFailure &failedSoon, QString *reason);

// What is said of a program that ended with exitCode (or was ended by a
// signal) after writing errorOutput: the exit code, then the last lines of
// the output, at most a few hundred characters of them.
QString EarlyExitReason(int exitCode, bool crashed, const QByteArray &errorOutput);
