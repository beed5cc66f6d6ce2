// Kills a process with SIGKILL at random moments while it saves, then checks
// what the next start finds:
//   warnings: a child adds one warning after another (the warnings file, then
//             the count in the settings); the next start must load every
//             warning saved before the kill (a lost list is one that shrank).
//   import:   a child imports a lock over the existing lock of that name, again
//             and again; the lock file must be one of the two complete locks.
// Usage: bench_kill_during_save [kills per case, default 300] [folder]

#include "core/app_context.h"
#include "database/lock_import.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"
#include "warnings/warning_list.h"

#include "bench_support.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Records the messages a load shows.
class CountingPrompter : public bench::SilentPrompter {
public:
    CountingPrompter() : SilentPrompter(Answer::Yes) {}
    QStringList texts;
    Answer message(const QString &text, Buttons b, Icon i, Answer d) override
    {
        texts << text;
        return SilentPrompter::message(text, b, i, d);
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Runs work in a child until it is killed after a random delay of up to
// maxMicroseconds; false when the child ended on its own.
bool killDuring(const std::function<void()> &work, int maxMicroseconds)
{
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    ::usleep(useconds_t(QRandomGenerator::global()->bounded(maxMicroseconds)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

QString identifier(int i)
{
    return QStringLiteral("0100%1").arg(i, 12, 16, QLatin1Char('0')).toUpper();
}

void warningsCase(const QString &folder, int kills)
{
    const QString settings = folder + "/ModulZOR.INI";
    const QString alarm = folder + "/alarm";
    // The list grows to 200 warnings and then keeps that size: each save adds
    // one and drops the oldest. A lost list is one that shrank.
    constexpr int kLongest = 200;
    int lost = 0, disagreed = 0, damaged = 0, lastSize = 0;
    const QString disagreement = LoadText(4202).section(u'%', 0, 0);
    for (int k = 0; k < kills; ++k) {
        const int first = (k + 1) * 1000000;
        killDuring(
            [&] {
                Warnings w(settings, alarm, nullptr);
                w.LoadWarnings();
                for (int i = first;; ++i) {
                    w.add(identifier(i), QStringLiteral("warning %1 of the kill run").arg(i));
                    if (w.list.size() > kLongest)
                        w.list.removeFirst();
                    w.SaveWarnings();
                }
            },
            20000);
        CountingPrompter prompter;
        Warnings loaded(settings, alarm, &prompter);
        loaded.LoadWarnings();
        const int size = int(loaded.list.size());
        if (size < lastSize)
            ++lost;
        if (!prompter.texts.isEmpty() && prompter.texts[0].contains(disagreement))
            ++disagreed;
        if (!loaded.damagedFileAside().isEmpty())
            ++damaged;
        lastSize = size;
    }
    std::printf("warnings: %d kills, %d warnings at the end, %d lost lists, %d kills between the file and the count "
                "(every warning kept), %d damaged files\n",
                kills, lastSize, lost, disagreed, damaged);
}

void importCase(const QString &folder, int kills)
{
    AppContext ctx;
    CountingPrompter prompter;
    ctx.prompter = &prompter;
    ctx.DatabaseDir = folder + "/DBZamkov";
    const QString group = ctx.DatabaseDir + "/Group";
    QDir().mkpath(group);
    // Two versions of one lock: 400 keys and 300 keys.
    QByteArray sources[2];
    QByteArray imported[2];
    for (int v = 0; v < 2; ++v) {
        const int n = v == 0 ? 400 : 300;
        QByteArray s = "[Inicializacia]\r\nPopis=Office\r\nPocetKlucov=" + QByteArray::number(n) + "\r\n";
        for (int i = 1; i <= n; ++i)
            s += QByteArray::number(i) + '=' + identifier(i).toLatin1() + " Owner " + QByteArray::number(v) + "\r\n_P" +
                 QByteArray::number(i) + "=note\r\n";
        sources[v] = s;
        writeAll(folder + "/import" + QString::number(v) + ".ZM", s);
        LockImport(ctx).run(folder + "/import" + QString::number(v) + ".ZM", group);
        imported[v] = readAll(group + "/Office.ZM");
    }
    int lost = 0, asFirst = 0, asSecond = 0;
    for (int k = 0; k < kills; ++k) {
        killDuring(
            [&] {
                // The child's own copy of the context.
                CountingPrompter answering;
                ctx.prompter = &answering;
                for (int i = 0;; ++i)
                    LockImport(ctx).run(folder + "/import" + QString::number(i % 2) + ".ZM", group);
            },
            30000);
        const QByteArray now = readAll(group + "/Office.ZM");
        if (now == imported[0])
            ++asFirst;
        else if (now == imported[1])
            ++asSecond;
        else
            ++lost;
    }
    std::printf("import: %d kills, %d lost or cut locks (%d found as the first version, %d as the second)\n", kills,
                lost, asFirst, asSecond);
}

} // namespace

int main(int argc, char **argv)
{
    const int kills = argc > 1 ? std::atoi(argv[1]) : 300;
    QTemporaryDir temp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/killXXXXXX" : QString());
    const QString folder = temp.path();
    QDir().mkpath(folder + "/w");
    QDir().mkpath(folder + "/i");
    warningsCase(folder + "/w", kills);
    importCase(folder + "/i", kills);
    return 0;
}
