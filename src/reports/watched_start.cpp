#include "reports/watched_start.h"

#include "texts/load_text.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>
#include <unistd.h>

namespace {

constexpr int kShownLines = 3;
constexpr int kShownChars = 300;

// The processes that are still running. They are never deleted while they
// run, since deleting a QProcess ends its program; one left running when
// this program ends simply goes on.
QList<QProcess *> &running()
{
    static auto *processes = new QList<QProcess *>;
    return *processes;
}

} // namespace

QString EarlyExitReason(int exitCode, bool crashed, const QByteArray &errorOutput)
{
    QString reason = crashed ? LoadText(4951) : LoadText(4950).arg(exitCode);
    QStringList lines;
    const QStringList all = QString::fromLocal8Bit(errorOutput).split(u'\n');
    for (auto it = all.crbegin(); it != all.crend() && lines.size() < kShownLines; ++it) {
        if (const QString line = it->trimmed(); !line.isEmpty())
            lines.prepend(line);
    }
    QString output = lines.join(QStringLiteral("\r\n"));
    if (output.size() > kShownChars)
        output = QStringLiteral("...") + output.right(kShownChars);
    if (!output.isEmpty())
        reason += QStringLiteral("\r\n") + output;
    return reason;
}

bool StartWatchedProgram(const QString &program, const QStringList &arguments, int listenMs,
                         const EarlyFailure &failedSoon, QString *reason)
{
    // The error output goes to a file rather than a pipe: a pipe would break
    // when this program ends and take a viewer that still writes to it along.
    auto errorFile = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/modulzor-viewer-XXXXXX"));
    if (!errorFile->open())
        errorFile.reset();

    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(errorFile ? errorFile->fileName() : QProcess::nullDevice());
    // A session of its own, as a program started from the desktop has: a
    // Ctrl+C in the terminal this program runs in does not reach the viewer.
    process->setChildProcessModifier([] { ::setsid(); });
    process->start();
    if (!process->waitForStarted()) {
        if (reason)
            *reason = process->errorString();
        delete process;
        return false;
    }
    running().append(process);

    auto listening = std::make_shared<bool>(true);
    QTimer::singleShot(listenMs, process, [listening, errorFile] {
        *listening = false;
        // The program keeps writing into the file it holds open; no name is
        // left behind in the temporary folder.
        if (errorFile)
            errorFile->remove();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, listening, errorFile, failedSoon](int exitCode, QProcess::ExitStatus status) {
                         running().removeOne(process);
                         process->deleteLater();
                         const bool crashed = status == QProcess::CrashExit;
                         if (!*listening || (exitCode == 0 && !crashed) || !failedSoon)
                             return;
                         QByteArray output;
                         if (errorFile) {
                             QFile file(errorFile->fileName());
                             if (file.open(QIODevice::ReadOnly))
                                 output = file.readAll();
                         }
                         failedSoon(EarlyExitReason(exitCode, crashed, output));
                     });
    return true;
}
