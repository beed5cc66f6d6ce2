#pragma once

#include "reports/watched_start.h"

#include <QString>
#include <QStringList>
#include <functional>

// The program the attendance report is opened with, from the setting
// "PrezeracDochadzky". The command is split into words at blanks, with double
// quotes around a word that holds blanks, and never run through a shell: the
// report's path is one more argument, whatever characters it holds.
struct ViewerCommand {
    QString program;
    QStringList arguments;
};

// The desktop's default application for a file.
inline constexpr const char *kDesktopOpener = "xdg-open";

// What a stored command becomes here. An empty command, a Windows program
// (".exe") and a program that cannot be found open the report with the
// desktop's default application instead. findProgram returns the full path of
// a program name, or an empty text (QStandardPaths::findExecutable by default).
ViewerCommand ResolveViewerCommand(const QString &stored, const QString &reportPath,
                                   const std::function<QString(const QString &)> &findProgram = {});

// Starts a program without waiting for it; false with the reason when it
// cannot be started.
using ProgramStarter = std::function<bool(const QString &program, const QStringList &arguments, QString *reason)>;

// How long a started viewer is listened to: an opener that fails does so at once.
inline constexpr int kViewerListenMs = 5000;

// Reads the viewer from the settings (writing the default there when the entry
// is empty) and opens the report with it. False with the reason when the
// viewer cannot be started. By default the viewer is started with
// StartWatchedProgram, and when it ends with a failure within kViewerListenMs,
// failedSoon is told the whole message (the viewer, why, and where the report is).
bool OpenAttendanceReport(const QString &settingsFile, const QString &reportPath, QString *reason,
                          const EarlyFailure &failedSoon = {}, const ProgramStarter &start = {});
