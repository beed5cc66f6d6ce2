// Two programs on one database folder, as two PCs on a network share: each
// process keeps its own copy of 20 locks, follows the files now and then as
// the windows do, and makes random edits (add, delete, change a key's owner
// or note, change the lock's contact, note the time of a send) that it saves
// at once, 1,000 edits in all, interleaved in time. A third writer does what
// the Windows program does: it takes no lease and rewrites a lock file in
// place one entry at a time (all entries of the key it edits), so the others
// may read the file in the middle of its save.
//
// --folder DIR runs on DIR instead of a temporary folder; --second DIR is
// the same folder as the second program sees it (another mount of a share);
// --edits N sets the edits per program.
// Conflicts are answered at random. Afterwards the files are checked against
// the log of every edit: an edit whose effect is missing at the end must have
// been overtaken by a later edit of the same key or by a conflict the operator
// was shown; anything else is a lost edit.

#include "core/clock.h"
#include "storage/current_lock.h"
#include "storage/lock_entry_edit.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kLocks = 20;
constexpr int kKeysAtStart = 10;
int gEditsPerProcess = 500;

qint64 MonotonicNs()
{
    struct timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

QString LockPath(const QString &folder, int lock)
{
    return folder + QStringLiteral("/Lock %1.ZM").arg(lock, 2, 10, QChar(u'0'));
}

// One edit as logged: its time span, what it did, and the conflicts its save showed.
struct Edit {
    qint64 start = 0, end = 0;
    int lock = 0;
    char op = 0; // A add, D delete, O owner, N note, C the lock's contact, S the time of a send
    QString key; // of a detail: "#" and its entry
    QString value;
    bool saved = false;
    int program = 0;
};
struct Shown {
    qint64 end = 0; // of the save that showed it
    int lock = 0;
    QString key;
};

struct RandomAnswers : LockSaveQuestions {
    std::mt19937 *random = nullptr;
    QVector<KeyConflict> lastAsked;
    std::optional<QVector<bool>> resolveConflicts(const QVector<KeyConflict> &conflicts) override
    {
        lastAsked += conflicts;
        QVector<bool> choices;
        for (int i = 0; i < conflicts.size(); ++i)
            choices.append((*random)() % 2 == 0);
        return choices;
    }
    QVector<FieldConflict> lastDetailsAsked;
    std::optional<QVector<bool>> resolveDetailConflicts(const QVector<FieldConflict> &conflicts) override
    {
        lastDetailsAsked += conflicts;
        QVector<bool> choices;
        for (int i = 0; i < conflicts.size(); ++i)
            choices.append((*random)() % 2 == 0);
        return choices;
    }
    void tellMerged(const QString &) override { ++merges; }
    std::optional<QString> newLockForGone(const QString &) override { return std::nullopt; }
    int merges = 0;
};

int RunProgram(int id, const QString &folder, const QString &logFile)
{
    std::mt19937 random(1234 + id);
    SystemClock clock;
    RandomAnswers answers;
    answers.random = &random;
    std::vector<CurrentLock> locks(kLocks);
    for (int l = 0; l < kLocks; ++l) {
        locks[l].NazovSuboruZamkov = LockPath(folder, l);
        locks[l].questions = &answers;
        locks[l].load();
    }
    QFile out(logFile);
    if (!out.open(QIODevice::WriteOnly))
        return 2;
    QTextStream log(&out);
    int failures = 0;
    for (int n = 0; n < gEditsPerProcess; ++n) {
        ::usleep(random() % 3000);
        CurrentLock &lock = locks[random() % kLocks];
        const int l = int(&lock - locks.data());
        if (random() % 3 == 0)
            lock.follow(); // the periodic check of the window
        Edit e;
        e.lock = l;
        e.start = MonotonicNs();
        const int kind = int(random() % 6);
        const QString value = QStringLiteral("P%1E%2").arg(id).arg(n);
        QString failure;
        answers.lastAsked.clear();
        answers.lastDetailsAsked.clear();
        if (kind >= 4) {
            e.op = kind == 4 ? 'C' : 'S';
            const QString entry =
                kind == 4 ? QStringLiteral("KontaktnaOsoba") : QStringLiteral("CasPoslednejAktualizacie");
            e.key = u'#' + entry;
            e.value = value;
            e.saved =
                lock.write(LockEntryEdit(entry, value, QString()), QString(), &failure) == LockWriteOutcome::Written;
        } else if (kind == 0 || lock.keyCount() == 0) {
            e.op = 'A';
            e.key = FixedIdentifier(QStringLiteral("P%1K%2").arg(id).arg(n));
            lock.keys.append(KeyRecord{e.key, value, {}, false, {}, {}, {}});
        } else {
            const int at = 1 + int(random() % lock.keyCount());
            e.key = lock.keys[at].Identifier;
            if (kind == 1) {
                e.op = 'D';
                lock.keys.remove(at);
            } else if (kind == 2) {
                e.op = 'O';
                lock.keys[at].Owner = value;
            } else {
                e.op = 'N';
                lock.keys[at].Note = value;
            }
        }
        if (e.op != 'C' && e.op != 'S') {
            e.value = value;
            e.saved = lock.save(clock, QString(), &failure);
        }
        e.end = MonotonicNs();
        if (!e.saved && !failure.isEmpty())
            ++failures;
        log << "E " << e.start << ' ' << e.end << ' ' << e.lock << ' ' << e.op << ' ' << e.key.trimmed() << ' '
            << e.value << ' ' << int(e.saved) << '\n';
        for (const KeyConflict &c : std::as_const(answers.lastAsked))
            log << "C " << e.end << ' ' << e.lock << ' ' << c.identifier.trimmed() << '\n';
        for (const FieldConflict &c : std::as_const(answers.lastDetailsAsked))
            log << "C " << e.end << ' ' << e.lock << " #" << c.name << '\n';
    }
    log << "M " << answers.merges << ' ' << failures << '\n';
    return 0;
}

// One entry written as the Windows program writes it: the file read, the
// entry changed in the text, the same file truncated and written again.
bool WriteEntryInPlace(const QString &path, const QByteArray &name, const QByteArray &value)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    const QByteArray line = name + '=' + value + "\r\n";
    const qsizetype at = text.startsWith(name + '=') ? 0 : text.indexOf("\n" + name + '=');
    if (at >= 0) {
        const qsizetype from = at == 0 ? 0 : at + 1;
        const qsizetype end = text.indexOf('\n', from);
        text.replace(from, (end < 0 ? text.size() : end + 1) - from, line);
    } else {
        text.append(line);
    }
    bool ok = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size();
    ok = ::close(fd) == 0 && ok;
    return ok;
}

int RunInPlaceWriter(int id, const QString &folder, const QString &logFile)
{
    std::mt19937 random(1234 + id);
    QFile out(logFile);
    if (!out.open(QIODevice::WriteOnly))
        return 2;
    QTextStream log(&out);
    int failures = 0;
    for (int n = 0; n < gEditsPerProcess; ++n) {
        ::usleep(random() % 6000);
        const int l = int(random() % kLocks);
        const QString path = LockPath(folder, l);
        Edit e;
        e.lock = l;
        e.start = MonotonicNs();
        e.value = QStringLiteral("P%1E%2").arg(id).arg(n);
        const int kind = int(random() % 3);
        bool ok = true;
        if (kind == 2) {
            e.op = 'C';
            e.key = QStringLiteral("#KontaktnaOsoba");
            ok = WriteEntryInPlace(path, "KontaktnaOsoba", e.value.toLatin1());
        } else {
            QFile f(path);
            const KeyList keys = f.open(QIODevice::ReadOnly) ? LoadLockBytes(f.readAll()).keys : KeyList{KeyRecord{}};
            if (keys.size() < 2) {
                continue;
            }
            const int at = 1 + int(random() % (keys.size() - 1));
            KeyRecord key = keys[at];
            if (key.Identifier.trimmed().isEmpty())
                continue;
            e.key = key.Identifier;
            e.op = kind == 0 ? 'O' : 'N';
            (kind == 0 ? key.Owner : key.Note) = e.value;
            // Every entry of the key, each found again by its identifier as
            // the file is now.
            const QList<QPair<QByteArray, QByteArray>> entries = {
                {"", (FixedIdentifier(key.Identifier) + u' ' + key.Owner).toLatin1()},
                {"_P", key.Note.toLatin1()},
                {"_H", key.VotingRight ? "1" : "0"},
                {"_PCK", key.OrdinalNumber.toLatin1()},
                {"_PO", key.Floor.toLatin1()},
                {"_CB", key.ApartmentNumber.toLatin1()},
            };
            for (const auto &[prefix, value] : entries) {
                QFile now(path);
                const KeyList current =
                    now.open(QIODevice::ReadOnly) ? LoadLockBytes(now.readAll()).keys : KeyList{KeyRecord{}};
                int position = 0;
                for (qsizetype i = 1; i < current.size() && !position; ++i)
                    if (current[i].Identifier == key.Identifier)
                        position = int(i);
                if (!position) {
                    ok = false; // deleted meanwhile: the edit is gone with it
                    break;
                }
                ok = WriteEntryInPlace(path, prefix + QByteArray::number(position), value) && ok;
            }
        }
        e.saved = ok;
        e.end = MonotonicNs();
        log << "E " << e.start << ' ' << e.end << ' ' << e.lock << ' ' << e.op << ' ' << e.key.trimmed() << ' '
            << e.value << ' ' << int(e.saved) << '\n';
        if (!ok && e.op == 'C')
            ++failures;
    }
    log << "M 0 " << failures << '\n';
    return 0;
}

void Usage()
{
    std::printf("bench_shared_database [--folder DIR] [--second DIR] [--edits N]\n"
                "  Two programs and an in-place writer edit 20 locks in one folder at once;\n"
                "  reports lost edits, failed saves, conflicts shown and the time per save.\n"
                "  --folder DIR   the database folder (default: a temporary one)\n"
                "  --second DIR   the same folder as the second program and the in-place writer see it\n"
                "  --edits N      edits per program (default 500)\n");
}

} // namespace

int main(int argc, char **argv)
{
    QString folder, second;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            Usage();
            return 0;
        } else if (!std::strcmp(a, "--folder") && i + 1 < argc) {
            folder = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strcmp(a, "--second") && i + 1 < argc) {
            second = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strcmp(a, "--edits") && i + 1 < argc) {
            gEditsPerProcess = std::max(1, std::atoi(argv[++i]));
        } else {
            Usage();
            return 2;
        }
    }
    QTemporaryDir dir;
    if (folder.isEmpty())
        folder = dir.path();
    if (second.isEmpty())
        second = folder;
    {
        SystemClock clock;
        for (int l = 0; l < kLocks; ++l) {
            CurrentLock lock;
            lock.NazovSuboruZamkov = LockPath(folder, l);
            for (int k = 0; k < kKeysAtStart; ++k)
                lock.keys.append(KeyRecord{FixedIdentifier(QStringLiteral("L%1K%2").arg(l).arg(k)),
                                           QStringLiteral("Start %1").arg(k),
                                           {},
                                           false,
                                           {},
                                           {},
                                           {}});
            lock.save(clock);
        }
    }
    QElapsedTimer wall;
    wall.start();
    // The logs stay out of the database folder.
    const QString logs = dir.path();
    pid_t children[3];
    for (int id = 0; id < 3; ++id) {
        children[id] = ::fork();
        if (children[id] == 0) {
            const QString log = logs + QStringLiteral("/log%1.txt").arg(id);
            ::_exit(id == 2 ? RunInPlaceWriter(id, second, log) : RunProgram(id, id == 0 ? folder : second, log));
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("a program failed\n");
            return 1;
        }
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;

    std::vector<Edit> edits;
    std::vector<Shown> shown;
    int merges = 0, failures = 0;
    for (int id = 0; id < 3; ++id) {
        QFile in(logs + QStringLiteral("/log%1.txt").arg(id));
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        QTextStream log(&in);
        while (!log.atEnd()) {
            const QStringList f = log.readLine().split(u' ');
            if (f.value(0) == u"E" && f.size() == 8)
                edits.push_back({f[1].toLongLong(), f[2].toLongLong(), f[3].toInt(), char(f[4].at(0).unicode()), f[5],
                                 f[6], f[7] == u"1", id});
            else if (f.value(0) == u"C" && f.size() == 4)
                shown.push_back({f[1].toLongLong(), f[2].toInt(), f[3]});
            else if (f.value(0) == u"M" && f.size() == 3)
                merges += f[1].toInt(), failures += f[2].toInt();
        }
    }

    // The final state of every lock.
    std::vector<std::map<QString, KeyRecord>> final(kLocks);
    std::vector<std::map<QString, QString>> finalDetails(kLocks);
    for (int l = 0; l < kLocks; ++l) {
        const KeyList keys = LoadLockFile(LockPath(folder, l)).keys;
        for (qsizetype i = 1; i < keys.size(); ++i)
            final[l][keys[i].Identifier.trimmed()] = keys[i];
        for (const char *entry : {"KontaktnaOsoba", "CasPoslednejAktualizacie"})
            finalDetails[l][u'#' + QLatin1String(entry)] = IniRead(kLockSection, entry, LockPath(folder, l));
    }
    // Something that may have come after edit e to the same key: another
    // edit of it, or a conflict about it shown to an operator.
    auto overtaken = [&](const Edit &e, auto relevant) {
        for (const Edit &o : edits)
            if (&o != &e && o.lock == e.lock && o.key == e.key && o.end > e.start && relevant(o))
                return true;
        for (const Shown &s : shown)
            if (s.lock == e.lock && s.key == e.key && s.end > e.start)
                return true;
        return false;
    };
    int lost = 0, overtakenCount = 0, notSaved = 0;
    for (const Edit &e : edits) {
        if (!e.saved) {
            ++notSaved;
            continue;
        }
        const auto &keys = final[e.lock];
        const auto it = keys.find(e.key);
        bool present = false;
        switch (e.op) {
        case 'A':
            present = it != keys.end();
            break;
        case 'D':
            present = it == keys.end();
            break;
        case 'O':
            present = it != keys.end() && it->second.Owner == e.value;
            break;
        case 'N':
            present = it != keys.end() && it->second.Note == e.value;
            break;
        case 'C':
        case 'S':
            present = finalDetails[e.lock][e.key] == e.value;
            break;
        }
        if (present)
            continue;
        const bool explained = overtaken(e, [&e](const Edit &o) {
            return o.op == 'D' || o.op == 'A' || e.op == 'D' || e.op == 'A' || o.op == e.op;
        });
        if (explained) {
            ++overtakenCount;
        } else {
            ++lost;
            std::printf("lost: lock %d %c %s %s\n", e.lock, e.op, qPrintable(e.key), qPrintable(e.value));
        }
    }
    std::printf("edits: %zu in %.2f s by 2 programs and an in-place writer on %d locks\n", edits.size(), seconds,
                kLocks);
    std::vector<double> saveMs;
    for (const Edit &e : edits)
        if (e.program < 2)
            saveMs.push_back(double(e.end - e.start) / 1e6);
    std::sort(saveMs.begin(), saveMs.end());
    if (!saveMs.empty()) {
        double sum = 0;
        for (double v : saveMs)
            sum += v;
        std::printf("time per save of the two programs: mean %.2f ms, median %.2f ms, slowest %.1f ms\n",
                    sum / double(saveMs.size()), saveMs[saveMs.size() / 2], saveMs.back());
    }
    std::map<char, int> byKind;
    for (const Edit &e : edits)
        ++byKind[e.op];
    std::printf("  add %d, delete %d, owner %d, note %d, contact %d, time of a send %d\n", byKind['A'], byKind['D'],
                byKind['O'], byKind['N'], byKind['C'], byKind['S']);
    std::printf("saved: %zu, not written by choice: %d, failed: %d\n", edits.size() - size_t(notSaved), notSaved,
                failures);
    std::printf("merged without a question: %d saves; conflicts shown: %zu\n", merges, shown.size());
    std::printf("edits overtaken by a later edit or a shown conflict: %d\n", overtakenCount);
    std::printf("lost edits: %d\n", lost);
    return lost == 0 ? 0 : 1;
}
