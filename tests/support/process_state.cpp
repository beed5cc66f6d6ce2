/*
 * Snapshots the process-wide settings a test could change, compares two snapshots into readable
 * lines, and puts a snapshot back. The watch takes a snapshot as each test starts. When the test
 * ends, it compares that snapshot with a fresh one and adds one failure per difference. It then
 * restores the earlier snapshot so the next test starts from it.
 */
#include "support/process_state.h"

#include "storage/date_formats.h"

#include <QDir>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/stat.h>

namespace {

QString limitText(rlim_t limit)
{
    // RLIM_INFINITY is shown by name and other limits as plain numbers.
    return limit == RLIM_INFINITY ? QStringLiteral("unlimited") : QString::number(qulonglong(limit));
}

QString handlerText(void (*handler)(int))
{
    if (handler == SIG_DFL)
        return QStringLiteral("default");
    if (handler == SIG_IGN)
        return QStringLiteral("ignored");
    return QStringLiteral("a handler");
}

QString localeText(const QLocale &locale)
{
    if (locale == QLocale::system())
        return QStringLiteral("the system's (%1)").arg(locale.name());
    return locale.name();
}

QStringList sortedEnvironment()
{
    QStringList all = QProcessEnvironment::systemEnvironment().toStringList();
    all.sort();
    return all;
}

QString nameOf(const QString &entry)
{
    // For an entry without '=', indexOf gives -1 and left(-1) returns the whole string, so the
    // entry is its own name.
    return entry.left(entry.indexOf(u'='));
}

} // namespace

ProcessState ProcessState::now()
{
    ProcessState s;
    s.dateLocale = DateFormats::locale();
    s.defaultLocale = QLocale();
    ::getrlimit(RLIMIT_FSIZE, &s.fileSize);
    struct sigaction xfsz {};
    ::sigaction(SIGXFSZ, nullptr, &xfsz);
    s.xfszHandler = xfsz.sa_handler;
    // umask can only be read by setting it, so it is set to 022 and at once set back to the value
    // returned.
    s.umask = ::umask(022);
    ::umask(s.umask);
    s.workingFolder = QDir::currentPath();
    // Sorting lets two snapshots of the same environment compare equal as lists.
    s.environment = sortedEnvironment();
    return s;
}

QStringList Differences(const ProcessState &before, const ProcessState &after)
{
    QStringList out;
    const auto changed = [&out](const QString &what, const QString &was, const QString &is) {
        out << QStringLiteral("%1 changed from %2 to %3").arg(what, was, is);
    };
    if (before.dateLocale != after.dateLocale)
        changed("the locale of dates", localeText(before.dateLocale), localeText(after.dateLocale));
    if (before.defaultLocale != after.defaultLocale)
        changed("Qt's default locale", localeText(before.defaultLocale), localeText(after.defaultLocale));
    if (before.fileSize.rlim_cur != after.fileSize.rlim_cur || before.fileSize.rlim_max != after.fileSize.rlim_max)
        changed("the file size limit", limitText(before.fileSize.rlim_cur) + '/' + limitText(before.fileSize.rlim_max),
                limitText(after.fileSize.rlim_cur) + '/' + limitText(after.fileSize.rlim_max));
    if (before.xfszHandler != after.xfszHandler)
        changed("the handling of SIGXFSZ", handlerText(before.xfszHandler), handlerText(after.xfszHandler));
    if (before.umask != after.umask)
        changed("the umask", QString::number(before.umask, 8), QString::number(after.umask, 8));
    if (before.workingFolder != after.workingFolder)
        changed("the working folder", before.workingFolder, after.workingFolder);
    // Values are quoted so an empty variable reads differently from an unset one.
    const auto valueIn = [](const QStringList &environment, const QString &name) -> QString {
        for (const QString &e : environment)
            if (nameOf(e) == name)
                return '"' + e.mid(name.size() + 1) + '"';
        return QStringLiteral("unset");
    };
    if (before.environment == after.environment)
        return out;
    // Names gathered from both snapshots, each once, cover variables added, removed and changed.
    QStringList names;
    for (const QStringList *environment : {&before.environment, &after.environment})
        for (const QString &e : *environment)
            if (!names.contains(nameOf(e)))
                names << nameOf(e);
    for (const QString &name : names) {
        const QString was = valueIn(before.environment, name), is = valueIn(after.environment, name);
        if (was != is)
            changed("the environment variable " + name, was, is);
    }
    return out;
}

void Restore(const ProcessState &state)
{
    DateFormats::setLocale(state.dateLocale);
    QLocale::setDefault(state.defaultLocale);
    ::setrlimit(RLIMIT_FSIZE, &state.fileSize);
    struct sigaction xfsz {};
    xfsz.sa_handler = state.xfszHandler;
    sigemptyset(&xfsz.sa_mask);
    ::sigaction(SIGXFSZ, &xfsz, nullptr);
    ::umask(state.umask);
    QDir::setCurrent(state.workingFolder);
    // Any variable whose exact NAME=value entry is missing from the snapshot is unset first. Every
    // saved entry is then set again, which drops new variables and restores changed ones.
    for (const QString &entry : sortedEnvironment())
        if (!state.environment.contains(entry))
            qunsetenv(nameOf(entry).toLocal8Bit().constData());
    for (const QString &entry : state.environment) {
        const QString name = nameOf(entry);
        qputenv(name.toLocal8Bit().constData(), entry.mid(name.size() + 1).toLocal8Bit());
    }
}

void ProcessStateWatch::OnTestStart(const ::testing::TestInfo &)
{
    before_ = ProcessState::now();
}

void ProcessStateWatch::OnTestEnd(const ::testing::TestInfo &)
{
    const QStringList changed = Differences(before_, ProcessState::now());
    if (changed.isEmpty())
        return;
    for (const QString &what : changed)
        ADD_FAILURE() << "the test left process-wide state changed: " << what.toStdString();
    // Restoring after reporting keeps one test's leftovers from failing the tests after it.
    Restore(before_);
}
