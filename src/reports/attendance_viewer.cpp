/*
 * Turns the stored viewer setting into a program and its arguments, then starts it on the report.
 * ResolveViewerCommand splits the setting into words and falls back to kDesktopOpener when the
 * setting is empty, names a ".exe", or names a program that cannot be found. OpenAttendanceReport
 * reads the setting, writing the opener there when it is empty, resolves it, and starts it with
 * the given starter or with StartWatchedProgram. Both failure paths produce a message naming the
 * program and where the report is.
 */
#include "reports/attendance_viewer.h"

#include "storage/profile_file.h"
#include "texts/load_text.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString kSettingsSection = QStringLiteral("Inicializacia");

// A name holding a slash is taken as a path and counts only if it is an executable file; any other
// name is searched for on the PATH. The result is empty when nothing is found.
QString findOnPath(const QString &program)
{
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

} // namespace

ViewerCommand ResolveViewerCommand(const QString &stored, const QString &reportPath,
                                   const std::function<QString(const QString &)> &findProgram)
{
    const auto find = findProgram ? findProgram : findOnPath;
    // A whole value that names an existing program is that program, blanks
    // in its path and all ("/opt/My Viewer/view").
    QStringList words;
    // "/opt/My Viewer/view", found as a whole, stays one word. "less -R" holds a blank but is not
    // found as a whole, so it splits into "less" and "-R".
    if (const QString whole = stored.trimmed(); whole.contains(u' ') && !find(whole).isEmpty())
        words = QStringList{whole};
    else
        words = QProcess::splitCommand(stored.trimmed());
    // Settings copied from the Windows program name a viewer that does not
    // exist here; the desktop's default for text files does the same job.
    if (words.isEmpty() || words.first().endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) ||
        find(words.first()).isEmpty())
        words = QStringList{QString::fromLatin1(kDesktopOpener)};
    ViewerCommand command;
    // words is never empty here, because the fallback puts the opener in. The report path always
    // comes last.
    command.program = words.takeFirst();
    command.arguments = words;
    command.arguments.append(reportPath);
    return command;
}

bool OpenAttendanceReport(const QString &settingsFile, const QString &reportPath, QString *reason,
                          const EarlyFailure &failedSoon, const ProgramStarter &start)
{
    QString stored = IniRead(kSettingsSection, "PrezeracDochadzky", settingsFile).trimmed();
    if (stored.isEmpty()) {
        stored = QString::fromLatin1(kDesktopOpener);
        IniWrite(kSettingsSection, "PrezeracDochadzky", stored, settingsFile);
    }
    const ViewerCommand command = ResolveViewerCommand(stored, reportPath);
    // heading picks the first line: 3775 when starting fails at once, 4952 when the viewer fails
    // within the listening time.
    const auto message = [program = command.program, reportPath](int heading, const QString &why) {
        return LoadText(heading) + QStringLiteral(" \"") + program + QStringLiteral("\"\r\n") + why +
               QStringLiteral("\r\n") + LoadText(4400) + QStringLiteral(" \"") + reportPath + QStringLiteral("\"");
    };
    QString why;
    bool started = false;
    if (start) {
        started = start(command.program, command.arguments, &why);
    } else {
        EarlyFailure told;
        // Without failedSoon, told stays empty, so a viewer that fails soon after starting is
        // reported to no one.
        if (failedSoon)
            told = [failedSoon, message](const QString &how) { failedSoon(message(4952, how)); };
        started = StartWatchedProgram(command.program, command.arguments, kViewerListenMs, told, &why);
    }
    if (started)
        return true;
    if (reason)
        *reason = message(3775, why);
    return false;
}
