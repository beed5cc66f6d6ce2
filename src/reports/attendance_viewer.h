#pragma once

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
bool StartDetachedProgram(const QString &program, const QStringList &arguments, QString *reason);

// Reads the viewer from the settings (writing the default there when the entry
// is empty) and opens the report with it. False with the reason when the
// viewer cannot be started.
bool OpenAttendanceReport(const QString &settingsFile, const QString &reportPath, QString *reason,
                          const ProgramStarter &start = StartDetachedProgram);
