#include "storage/save_copy_names.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cerrno>
#include <signal.h>

namespace {

constexpr QStringView kMark = u".zor-";

} // namespace

QString ThisHostName()
{
    // Worked out once per process and kept; later calls return the same string.
    static const QString name = [] {
        QString host = QSysInfo::machineHostName();
        // Only characters every file system keeps; a dash would still parse
        // (the name is read from the right), but stays readable this way.
        for (QChar &c : host)
            if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-')))
                c = u'_';
        // An empty host name still yields a usable name part.
        return host.isEmpty() ? QStringLiteral("pc") : host;
    }();
    return name;
}

QString SaveCopyNameFor(const QString &file)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString random;
    // sizeof counts the closing NUL, hence the minus one: 62 letters per position, 62^8 names per
    // host and pid.
    for (int i = 0; i < 8; ++i)
        random += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return file + kMark.toString() + ThisHostName() + u'-' + QString::number(QCoreApplication::applicationPid()) +
           u'-' + random;
}

std::optional<SaveCopyOwner> SaveCopyOwnerOf(QStringView fileName)
{
    // The last mark is taken, and a mark at position 0 is refused because the name would then name
    // no file.
    const qsizetype mark = fileName.lastIndexOf(kMark);
    if (mark <= 0)
        return std::nullopt;
    const QStringView rest = fileName.mid(mark + kMark.size());
    const qsizetype randomDash = rest.lastIndexOf(u'-');
    // Refuses a name with no dash after the mark, or whose random part is empty.
    if (randomDash <= 0 || randomDash == rest.size() - 1)
        return std::nullopt;
    // For "a.ini.zor-my-pc-1234-Ab3dEf9h" the rest is "my-pc-1234-Ab3dEf9h": host "my-pc", pid
    // 1234, random "Ab3dEf9h".
    const qsizetype pidDash = rest.left(randomDash).lastIndexOf(u'-');
    if (pidDash <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 pid = rest.mid(pidDash + 1, randomDash - pidDash - 1).toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    for (QChar c : rest.mid(randomDash + 1))
        if (!(c.unicode() < 0x80 && c.isLetterOrNumber()))
            return std::nullopt;
    return SaveCopyOwner{fileName.left(mark).toString(), rest.left(pidDash).toString(), pid};
}

bool ProcessAlive(qint64 pid)
{
    // kill() with a pid of 0 or below addresses process groups, and larger values do not fit
    // pid_t.
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    // Signal 0 only checks; EPERM means the process exists under another user, so only ESRCH
    // counts as gone.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}
