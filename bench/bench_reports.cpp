// Timing of the voting statistics and the attendance report on a register of
// 1,000,000 lines and a lock of 300 keys, against one awk pass over the same
// file doing the same counting (the scripts in bench/awk). The attendance
// report of the awk pass is also compared with ours, key section by key
// section.
//
//   bench_reports [lines] [keys]

#include "register/register_line.h"
#include "reports/attendance.h"
#include "reports/vote_statistics.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

const QString kAwkFolder = QStringLiteral(ZOR_BENCH_AWK_DIR);

// Builds the lock's key list with an empty record at index 0 and n generated keys after it. For i
// = 1 the identifier is 0x0100000000000001 in upper-case hex, padded to 16 digits
// ("0100000000000001"), and the owner is "Kovacova Jana 1". Only keys whose i is a multiple of 3
// get an ordinal number (i = 3 gives 3 % 7 + 1 = 4), and every fifth key has no voting right.
KeyList makeKeys(int n)
{
    // Index 0 stays empty. makeRegister draws keys only from index 1 upward, and main's key files
    // also start at 1, so this record appears in neither.
    KeyList keys{KeyRecord{}};
    const QString owners[] = {QStringLiteral("Novak Peter"), QStringLiteral("Kovacova Jana"),
                              QStringLiteral("Horvath Milan"), QStringLiteral("Urban Eva")};
    for (int i = 1; i <= n; ++i) {
        KeyRecord k;
        k.Identifier = QString::number(0x0100000000000000LL + i, 16).toUpper().rightJustified(16, u'0');
        k.Owner = owners[i % 4] + u' ' + QString::number(i);
        k.OrdinalNumber = i % 3 == 0 ? QString::number(i % 7 + 1) : QString();
        k.VotingRight = i % 5 != 0;
        keys.append(k);
    }
    return keys;
}

// A year of events, about 2,700 a day from 6:00 to 22:00, and the two system
// lines of a download every few days.
QByteArray makeRegister(int lines, const KeyList &keys)
{
    // The fixed seed makes every run write the same register, so timings and the awk comparison
    // repeat exactly.
    std::mt19937 random(12);
    QByteArray out;
    // Reserves about 36 bytes per line, which is only an estimate of a line's size.
    out.reserve(qsizetype(lines) * 36);
    const QDate first(2025, 1, 1);
    // For 1,000,000 lines this gives 2,739 events a day, so the events run over roughly a year.
    const int perDay = std::max(lines / 365, 1);
    int written = 0;
    for (int day = 0; written < lines; ++day) {
        const QDateTime date(first.addDays(day), QTime(0, 0));
        // On every fifth day, two system lines dated 5:00 are written, but only if both still fit.
        // They count toward the requested number of lines.
        if (day % 5 == 0 && written + 2 <= lines) {
            out += Windows1250::encode(
                       ComposeSystemLine(date.addSecs(5 * 3600), QStringLiteral("Time of data processing"))) +
                   "\r\n";
            out += Windows1250::encode(
                       ComposeSystemLine(date.addSecs(5 * 3600), QStringLiteral("Time of data download"))) +
                   "\r\n";
            written += 2;
        }
        for (int e = 0; e < perDay && written < lines; ++e, ++written) {
            // Spreads the day's events over the 16 hours from 6:00 and cuts each time down to a
            // whole minute. With perDay 2,739 and e = 1000: 1000·57600/2739 = 21029 s, then /60·60
            // gives 21000 s, so the event falls at 11:50.
            const QDateTime when = date.addSecs(6 * 3600 + qint64(e) * 16 * 3600 / perDay / 60 * 60);
            // The modulo over size − 1 plus one gives an index from 1 to the last key, and
            // random() % 4 picks one of four values for the event.
            const int key = int(random() % uint(keys.size() - 1)) + 1;
            out += Windows1250::encode(ComposeEventLine(when, KeyDisplayName(keys[key]), true, int(random() % 4))) +
                   "\r\n";
        }
    }
    return out;
}

// Succeeds only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Waits for awk with no time limit and returns only its standard output. Neither standard error
// nor the exit status is read.
QByteArray runAwk(const QString &awk, const QStringList &arguments)
{
    QProcess p;
    // The C locale: awk's fastest reading of bytes, so the comparison is strict.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(awk, arguments);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lineCount = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int keyCount = argc > 2 ? std::atoi(argv[2]) : 300;
    DateFormats::setLocale(
        QLocale(QLocale::Slovak, QLocale::Slovakia)); // d.M.yyyy and H:mm, as the awk scripts read them

    QTemporaryDir dir;
    const QString registerFile = dir.filePath(QStringLiteral("bench.log"));
    const KeyList keys = makeKeys(keyCount);
    const QByteArray registerBytes = makeRegister(lineCount, keys);
    writeFile(registerFile, registerBytes);
    QByteArray voteKeys;
    QByteArray attendanceKeys;
    // Both key files use the same Windows-1250 encoding as the register. The voting file puts a
    // tab and 1 or 0 for the voting right after each name, and the attendance file has one name
    // per line.
    for (int i = 1; i < keys.size(); ++i) {
        voteKeys += Windows1250::encode(KeyDisplayName(keys[i])) + (keys[i].VotingRight ? "\t1\n" : "\t0\n");
        attendanceKeys += Windows1250::encode(KeyDisplayName(keys[i])) + "\n";
    }
    writeFile(dir.filePath(QStringLiteral("vote_keys")), voteKeys);
    writeFile(dir.filePath(QStringLiteral("attendance_keys")), attendanceKeys);
    std::printf("register: %d lines, %.1f MB, %d keys\n", lineCount, registerBytes.size() / 1e6, keyCount);

    // The whole year, so that every line is in the interval and in the range.
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
    // These bounds match the awk variables from and to, written as yyyymmddHHMM for the votes and
    // yyyymmdd for attendance, so both sides count the same lines.
    const QDateTime finish(QDate(2026, 12, 31), QTime(23, 59));
    const int runs = 5;

    // The program names are looked up in PATH, and each awk is timed separately.
    for (const QString &awk : {QStringLiteral("awk"), QStringLiteral("mawk")}) {
        const QStringList voteArgs{
            QStringLiteral("-F"), QStringLiteral("\t"),
            QStringLiteral("-v"), QStringLiteral("keys=") + dir.filePath(QStringLiteral("vote_keys")),
            QStringLiteral("-v"), QStringLiteral("from=202501010000"),
            QStringLiteral("-v"), QStringLiteral("to=202612312359"),
            QStringLiteral("-f"), kAwkFolder + QStringLiteral("/vote_statistics.awk"),
            registerFile};
        QByteArray awkVotes;
        // The reported time is the median of the five runs, and awkVotes keeps the output of the
        // last run.
        const double awkVoteMs = bench::medianMs(runs, [&] { awkVotes = runAwk(awk, voteArgs); });
        std::printf("%-5s voting statistics pass: %8.1f ms   (%s)\n", qPrintable(awk), awkVoteMs,
                    awkVotes.trimmed().constData());

        const QStringList attendanceArgs{
            QStringLiteral("-F"), QStringLiteral("\t"),
            QStringLiteral("-v"), QStringLiteral("keys=") + dir.filePath(QStringLiteral("attendance_keys")),
            QStringLiteral("-v"), QStringLiteral("from=20250101"),
            QStringLiteral("-v"), QStringLiteral("to=20261231"),
            QStringLiteral("-f"), kAwkFolder + QStringLiteral("/attendance.awk"),
            registerFile};
        QByteArray awkAttendance;
        const double awkAttendanceMs = bench::medianMs(runs, [&] { awkAttendance = runAwk(awk, attendanceArgs); });
        std::printf("%-5s attendance pass:        %8.1f ms\n", qPrintable(awk), awkAttendanceMs);
        // Only plain awk's attendance output is kept, and it is the one the final comparison uses.
        if (awk == QStringLiteral("awk"))
            writeFile(dir.filePath(QStringLiteral("awk_attendance")), awkAttendance);
    }

    const KeyList working = VoteWorkingKeyList(keys);
    VoteResult result;
    const double voteMs = bench::medianMs(runs, [&] {
        // The file is opened again in each run so that every pass reads the register from its
        // start.
        QFile f(registerFile);
        f.open(QIODevice::ReadOnly);
        EvaluateVotes(f, working, start, finish, result);
    });
    std::printf("voting statistics:          %8.1f ms   (yes %d no %d novote %d)\n", voteMs, result.yes, result.no,
                result.noVote);

    AttendanceRequest request;
    request.registerFile = registerFile;
    request.lockCaption = QStringLiteral("Bench");
    request.keys = keys;
    request.start = start;
    request.finish = finish;
    request.now = QDateTime(QDate(2026, 3, 14), QTime(10, 0));
    request.outputFile = dir.filePath(QStringLiteral("doch.txt"));
    int progressCalls = 0;
    QElapsedTimer sinceProgress;
    double longestGapMs = 0;
    // One maximum is kept over all five runs. Each gap is measured from the start of a run, or
    // from the previous progress call, to the next call.
    const double attendanceMs = bench::medianMs(runs, [&] {
        sinceProgress.start();
        GenerateAttendance(request, [&](double) {
            longestGapMs = std::max(longestGapMs, sinceProgress.nsecsElapsed() / 1e6);
            sinceProgress.start();
            ++progressCalls;
            return true;
        });
    });
    std::printf("attendance report:          %8.1f ms   (longest time between progress calls %.1f ms)\n", attendanceMs,
                longestGapMs);

    // The output file holds the report from the last of the five runs.
    QFile ours(request.outputFile);
    ours.open(QIODevice::ReadOnly);
    QByteArray oursBytes = ours.readAll();
    // Both without the six header lines, which awk does not write.
    for (int i = 0; i < 6; ++i)
        oursBytes = oursBytes.mid(oursBytes.indexOf("\r\n") + 2);
    QFile awkOut(dir.filePath(QStringLiteral("awk_attendance")));
    awkOut.open(QIODevice::ReadOnly);
    // The comparison is byte for byte, so line endings and encoding must also match awk's output.
    std::printf("attendance key sections equal to awk's: %s\n", awkOut.readAll() == oursBytes ? "yes" : "NO");
    return 0;
}
