/*
 * Checks how a stored viewer setting becomes a program and its arguments, and how the attendance
 * report is opened with it. ResolveViewerCommand is tested with a fake program lookup.
 * OpenAttendanceReport is tested first with an injected starter and then with real shell scripts
 * in a temporary directory. StartWatchedProgram and EarlyExitReason cover what is told when a
 * started program fails within its listening time. Tests that start real programs poll a file or
 * run the event loop until something appears, for at most ten seconds.
 */
#include "reports/attendance_viewer.h"
#include "storage/profile_file.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Programs this machine "has", for resolving without looking at the real PATH.
QString fakeFind(const QString &program)
{
    // Only these two names resolve and every other program counts as absent, so the cases below do
    // not depend on what is installed. Absolute paths come back as given, and bare names get
    // /usr/bin/ prepended.
    if (program == QStringLiteral("mousepad") || program == QStringLiteral("/opt/my viewer/view"))
        return program.startsWith(u'/') ? program : QStringLiteral("/usr/bin/") + program;
    return {};
}

} // namespace

TEST(AttendanceViewer, StoredCommandsAndWhatTheyBecome)
{
    // The report path holds a space, so each expected list shows it passed as one argument, never
    // split.
    const QString report = QStringLiteral("/home/p/Modul ZOR/doch.txt");
    struct Case {
        const char *stored;
        QString program;
        QStringList arguments;
    };
    // Settings naming a Windows program, a backslash path or a name fakeFind does not know all
    // fall back to xdg-open with only the report. Blanks around the setting are dropped. Quotes
    // keep spaces and semicolons inside one argument. An unquoted path with a space is still taken
    // whole when it resolves. In every case the report comes last.
    const Case cases[] = {
        {"", "xdg-open", {report}},
        {"write.exe", "xdg-open", {report}},
        {"C:\\Windows\\NOTEPAD.EXE /p", "xdg-open", {report}},
        {"nosuchviewer --big", "xdg-open", {report}},
        {"mousepad", "mousepad", {report}},
        {"  mousepad --line 1 ", "mousepad", {"--line", "1", report}},
        {"\"/opt/my viewer/view\" \"a b\" c;d", "/opt/my viewer/view", {"a b", "c;d", report}},
        {"/opt/my viewer/view", "/opt/my viewer/view", {report}},
        {" /opt/my viewer/view ", "/opt/my viewer/view", {report}},
    };
    for (const Case &c : cases) {
        const ViewerCommand command = ResolveViewerCommand(QString::fromUtf8(c.stored), report, fakeFind);
        // Streaming c.stored names the failing case in the test output.
        EXPECT_EQ(command.program, c.program) << c.stored;
        EXPECT_EQ(command.arguments, c.arguments) << c.stored;
    }
}

TEST(AttendanceViewer, EmptySettingIsFilledWithTheDesktopDefault)
{
    TempDir dir;
    const QString settings = dir.file("ModulZOR.INI");
    // The key is present but holds only blanks, which counts as empty.
    dir.write("ModulZOR.INI", "[Inicializacia]\r\nPrezeracDochadzky=  \r\n");
    QString program;
    QStringList arguments;
    QString reason;
    // The fifth argument replaces starting a process, so the call records what would be started
    // and nothing runs.
    EXPECT_TRUE(OpenAttendanceReport(settings, dir.file("doch.txt"), &reason, {},
                                     [&](const QString &p, const QStringList &a, QString *) {
                                         program = p;
                                         arguments = a;
                                         return true;
                                     }));
    EXPECT_EQ(program, QStringLiteral("xdg-open"));
    EXPECT_EQ(arguments, QStringList{dir.file("doch.txt")});
    // Besides using xdg-open, the empty setting is written back into the INI file with that value.
    EXPECT_EQ(IniRead("Inicializacia", "PrezeracDochadzky", settings), QStringLiteral("xdg-open"));

    // This second call reads the setting filled in above. The starter fails with its own reason,
    // which is quoted in the message.
    EXPECT_FALSE(OpenAttendanceReport(settings, dir.file("doch.txt"), &reason, {},
                                      [](const QString &, const QStringList &, QString *why) {
                                          *why = QStringLiteral("No such file or directory");
                                          return false;
                                      }));
    // The report was written all the same: the message says where to find it.
    EXPECT_EQ(reason, LoadText(3775) + QStringLiteral(" \"xdg-open\"\r\nNo such file or directory\r\n") +
                          LoadText(4400) + QStringLiteral(" \"") + dir.file("doch.txt") + QStringLiteral("\""));
}

// A real program started from the setting: it gets the report's path as one
// argument, shell characters and all, and nothing runs through a shell.
TEST(AttendanceViewer, StartsTheProgramWithExactlyItsArguments)
{
    TempDir dir;
    // The stub's name holds a space and the setting quotes it, so resolving must keep the path
    // whole.
    const QString stub = dir.file("my viewer.sh");
    const QString received = dir.file("received");
    // The stub prints each argument on its own line into a .tmp file and then renames it, so
    // received appears only when complete and the polling below never reads half of it.
    dir.write("my viewer.sh", QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\n"
                                             "mv '%1.tmp' '%1'\n")
                                  .arg(received)
                                  .toUtf8());
    // Without the owner-execute bit the stub could not be started directly.
    QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString settings = dir.file("ModulZOR.INI");
    ASSERT_TRUE(
        IniWrite("Inicializacia", "PrezeracDochadzky", QStringLiteral("\"%1\" --read-only").arg(stub), settings));
    // The report name holds a quote, a semicolon and command substitution. If a shell read it, a
    // file named hacked would appear in dir or in the current directory, and the last two checks
    // rule both out.
    const QString report = dir.file("it's $(touch hacked); a \"report\".txt");

    QString reason;
    ASSERT_TRUE(OpenAttendanceReport(settings, report, &reason)) << qPrintable(reason);
    // The program runs on its own, so wait up to 10000 ms, checking every 10 ms, for its output
    // file.
    const QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(received) && !deadline.hasExpired())
        QThread::msleep(10);
    // Exactly two lines: the option from the setting, then the report path unchanged.
    EXPECT_EQ(QString::fromUtf8(dir.read("received")), QStringLiteral("--read-only\n") + report + u'\n');
    EXPECT_FALSE(QFileInfo::exists(dir.file("hacked")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("hacked")));
}

TEST(AttendanceViewer, ProgramThatCannotStartGivesTheReason)
{
    QString reason;
    // The path cannot exist, so starting fails outright. 1000 is the listening time in ms, and no
    // listener is given.
    EXPECT_FALSE(StartWatchedProgram(QStringLiteral("/nonexistent/viewer"), {}, 1000, {}, &reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST(AttendanceViewer, WhatIsSaidOfAnOpenerThatEndedAtOnce)
{
    // Two trailing blank lines and one empty line in the middle test which lines are kept.
    const QString manyLines = QStringLiteral("one\ntwo\n\nthree\nfour\n\n");
    struct Case {
        int exitCode;
        bool crashed;
        QString output;
        QString said;
    };
    // With no output, only the exit-code text is given; otherwise output lines follow it, joined
    // with CRLF. From manyLines the last three non-blank lines are kept. A crash gets its own
    // text, and blank-only output adds nothing. One 400-character line is cut to its last 300,
    // after an ellipsis.
    const Case cases[] = {
        {3, false, {}, LoadText(4950).arg(3)},
        {4, false, QStringLiteral("/usr/bin/xdg-open: 882: x-terminal-emulator: not found\n"),
         LoadText(4950).arg(4) + QStringLiteral("\r\n/usr/bin/xdg-open: 882: x-terminal-emulator: not found")},
        // The last lines that say something, not the blank ones after them.
        {2, false, manyLines, LoadText(4950).arg(2) + QStringLiteral("\r\ntwo\r\nthree\r\nfour")},
        {0, true, QStringLiteral("  \n"), LoadText(4951)},
        {1, false, QString(400, u'x'), LoadText(4950).arg(1) + QStringLiteral("\r\n...") + QString(300, u'x')},
    };
    // Output is passed as local 8-bit bytes, the form a process's output arrives in.
    for (const Case &c : cases)
        EXPECT_EQ(EarlyExitReason(c.exitCode, c.crashed, c.output.toLocal8Bit()), c.said) << c.output.toStdString();
}

// The desktop's opener hands the report on and ends: a failure shows only in
// its exit code and error output, after the attendance window has gone.
TEST(AttendanceViewer, AnOpenerThatFailsAtOnceIsHeard)
{
    TempDir dir;
    const QString settings = dir.file("ModulZOR.INI");
    const QString opener = dir.file("opener");
    // The opener writes to stderr and exits 3 at once, like an opener that cannot hand the file
    // on.
    dir.write("opener", "#!/bin/sh\necho 'x-terminal-emulator: not found' >&2\nexit 3\n");
    QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(IniWrite("Inicializacia", "PrezeracDochadzky", opener, settings));

    QString reason;
    QString heard;
    // The start succeeds, so the call returns true; the listener is the only way a later failure
    // is reported.
    ASSERT_TRUE(OpenAttendanceReport(settings, dir.file("doch.txt"), &reason,
                                     [&](const QString &message) { heard = message; }));
    // qWaitFor runs the event loop, which the finished process needs in order to be noticed and
    // the listener called.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 10000));
    // The message names the opener, gives the early-exit text with its stderr line, and says where
    // the report is.
    EXPECT_EQ(heard, LoadText(4952) + QStringLiteral(" \"") + opener + QStringLiteral("\"\r\n") +
                         LoadText(4950).arg(3) + QStringLiteral("\r\nx-terminal-emulator: not found\r\n") +
                         LoadText(4400) + QStringLiteral(" \"") + dir.file("doch.txt") + QStringLiteral("\""));
}

// Only a failure within the listening time is told: an opener that succeeds
// says nothing, and a viewer that runs on is left to run, whatever its end.
TEST(AttendanceViewer, OnlyAnEarlyFailureIsTold)
{
    struct Case {
        const char *script;
        bool told;
    };
    // exit 0 ends within 300 ms but succeeds. kill -9 on the shell itself is a crash within 300
    // ms. sleep 1; exit 4 fails only after the 300 ms listening time.
    const Case cases[] = {
        {"exit 0", false},
        {"kill -9 $$", true},
        {"sleep 1; exit 4", false},
    };
    for (const Case &c : cases) {
        bool told = false;
        QString reason;
        // All three scripts start, so each call returns true; what differs is only whether the
        // listener fires.
        ASSERT_TRUE(StartWatchedProgram(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(c.script)}, 300,
            [&](const QString &) { told = true; }, &reason))
            << c.script;
        // Wait 1.5 s, past the third script's exit, so a late failure would have had time to be
        // told.
        QTest::qWait(1500);
        EXPECT_EQ(told, c.told) << c.script;
    }
}
