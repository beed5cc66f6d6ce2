// Register appends killed with SIGKILL at random moments, hundreds of times:
// after each kill the file is opened the way a download opens it, and one more
// download appends a marked line. Counted: kills that left a cut last line,
// and lines glued onto another (a line that is neither a whole line the
// appends write nor a cut start of one). The second figure must be 0.
#include "register/register_file.h"
#include "storage/date_formats.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString lineText(int n)
{
    return QStringLiteral("13.12.2026\t8:%1\tOwner %2").arg(n % 60, 2, 10, QLatin1Char('0')).arg(n);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    const int kills = argc > 1 ? std::atoi(argv[1]) : 300;
    QTemporaryDir dir;
    const QString file = dir.filePath("kill.log");
    QStringList batch;
    QSet<QByteArray> whole;
    for (int n = 0; n < 400; ++n) {
        batch << lineText(n);
        whole.insert(lineText(n).toLatin1());
    }
    const QByteArray marker = "14.12.2026\t9:00\tAfter the kill";
    whole.insert(marker);

    int cut = 0;
    int completedOnNextAppend = 0;
    QRandomGenerator random(argc > 2 ? quint32(std::atoi(argv[2])) : 20261213u);
    for (int k = 0; k < kills; ++k) {
        const pid_t child = fork();
        if (child == 0) {
            QString error;
            for (;;)
                AppendRegisterLines(file, batch, &error);
        }
        usleep(useconds_t(random.bounded(500, 20000)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        const NewestStored stored = NewestStoredMoment(file);
        if (stored.tornTail) {
            ++cut;
            // The newest moment comes from the last complete line.
            if (!stored.momentRead)
                std::fprintf(stderr, "kill %d: newest moment unreadable after a cut: %s\n", k, qPrintable(stored.line));
        }
        QString error;
        if (!AppendRegisterLines(file, {QString::fromLatin1(marker)}, &error)) {
            std::fprintf(stderr, "append after kill %d failed: %s\n", k, qPrintable(error));
            return 1;
        }
        if (stored.tornTail)
            ++completedOnNextAppend;
    }

    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    int glued = 0;
    int lines = 0;
    int cutLines = 0;
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        if (!line.endsWith('\n')) {
            ++glued; // the file itself must end with a whole line
            break;
        }
        line.chop(line.endsWith("\r\n") ? 2 : 1);
        ++lines;
        if (whole.contains(line))
            continue;
        bool prefix = false;
        for (const QByteArray &w : whole) {
            if (w.startsWith(line)) {
                prefix = true;
                break;
            }
        }
        if (prefix)
            ++cutLines;
        else
            ++glued;
    }
    std::printf("%d kills during appends of 400 lines: %d left a cut last line (%.1f%%), %d of them ended by the "
                "next append; %d lines in the file, %d cut lines kept, %d glued lines (target 0)\n",
                kills, cut, 100.0 * cut / kills, completedOnNextAppend, lines, cutLines, glued);
    return glued == 0 ? 0 : 1;
}
