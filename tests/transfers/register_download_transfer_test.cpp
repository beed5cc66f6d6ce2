// The whole register download against the simulated lock and programmer:
// what lands in the register file and in eeprom.txt, and that no fault of the
// line writes either.

#include "transfers/register_download.h"

#include "register/download_mark.h"

#include "serial/receive_dispatcher.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "storage/windows1250.h"
#include "support/fake_clock.h"
#include "support/locale_guard.h"
#include "support/scripted_prompter.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"
#include "transfer_bench.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using sim::LockUnit;
using sim::SimLine;

const QByteArray KeyA = "01112C1B0A00004E";
const QByteArray KeyB = "01142E1C0A0000A0";
const QByteArray KeyC = "021CB801000000A2";

// An event the simulated lock holds: key slot (0-based) and age in counter minutes.
struct SimEvent {
    int slot;
    qint64 age;
    int vote = 0;
};

struct Fixture {
    const LocaleGuard locale{QLocale(QLocale::Slovak, QLocale::Slovakia)};
    TempDir dir;
    QString lockFile;
    KeyList keys{KeyRecord{}};
    FakeClock clock;
    SimPort port;
    ReceiveDispatcher link{clock};
    ScriptedPrompter prompter;
    RecordedRun shown;
    bool cancel = false;
    TransferRecorder ui{shown, [this](const RecordedRun &) { return cancel; }};
    std::function<void()> onTurn;
    std::optional<DownloadTime> typedTime;
    int timeQuestions = 0;
    // False: the header is taken as read before the medium was lifted,
    // instead of asking the programmer for it.
    bool readHeaderFromTheProgrammer = true;
    RecordingHost host{link, prompter, [this] {
                           clock.advanceMs(1);
                           link.DispatchReceived();
                           if (onTurn)
                               onTurn();
                       }};

    Fixture(bool voting = false)
    {
        lockFile = dir.file("Pine 7.ZM");
        keys.append(KeyRecord{KeyA, QStringLiteral("Novák"), {}, false, QStringLiteral("1"), {}, {}});
        keys.append(KeyRecord{KeyB, QString(), {}, false, QStringLiteral("7"), {}, {}});
        SaveLockFile(lockFile, keys, clock.now());
        IniWrite(kLockSection, "Popis", "Pine 7", lockFile);
        IniWriteBool(kLockSection, "HlasovaciMod", voting, lockFile);
        port.line().lock().setName("Pine 7");
        port.line().lock().setVoting(voting);
        port.line().lock().setKeys({KeyA, KeyB, KeyC});
        port.bindClock(&clock);
        link.setPort(&port);
    }

    SimLine &line() { return port.line(); }
    QString registerFile() const { return RegisterFileName(lockFile); }

    void addEvents(const QList<SimEvent> &events)
    {
        for (const SimEvent &e : events)
            line().lock().insertEvent(e.slot, e.age, e.vote);
    }

    // Prepares a register medium, lets the lock fill it and puts it on the programmer.
    void fillMediumAtTheLock()
    {
        sim::MediumHeader h;
        h.name = "Pine 7";
        h.type = '2';
        sim::TransferMedium medium;
        medium.setHeader(h);
        line().setMedium(medium, SimLine::MediumPlace::InHand);
        line().carryMedium();
        line().applyMedium();
        line().connect(SimLine::Device::Programmer);
    }

    bool run(bool viaMedium)
    {
        RegisterDownload::Setup setup;
        setup.HlasovaniePovolene = IniReadBool(kLockSection, "HlasovaciMod", lockFile, false);
        setup.NacitajZPrenosovehoMediaFlag = viaMedium;
        setup.lockFile = lockFile;
        setup.keys = keys;
        setup.appDir = dir.path() + "/";
        setup.clock = &clock;
        setup.readMediumHeader = [this](PmHeader &h) {
            if (readHeaderFromTheProgrammer)
                return ReadMediumHeader(host, h);
            const sim::TransferMedium *m = line().medium();
            return m && DecodeMediumHeader(QString::fromLatin1(m->memory.left(32).toHex()), h);
        };
        setup.askDownloadTime = [this] {
            ++timeQuestions;
            return typedTime;
        };
        RegisterDownload transfer(
            link, prompter,
            [this] {
                clock.advanceMs(1);
                link.DispatchReceived();
                if (onTurn)
                    onTurn();
            },
            std::move(setup));
        return runTransfer(transfer, ui);
    }

    QStringList registerLines() const
    {
        QFile f(registerFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = Windows1250::decode(f.readAll()).split("\r\n");
        lines.removeLast();
        return lines;
    }
};

// What the register file should gain, worked out from the events' ages with
// the calendar rather than with the download's own arithmetic.
QStringList expectedLines(const QDateTime &processed, const QDateTime &downloaded, const QList<SimEvent> &events,
                          const QStringList &owners, bool voting, const QDateTime &after = {})
{
    const QDateTime basis(downloaded.date(), QTime(downloaded.time().hour(), downloaded.time().minute()));
    QStringList lines = {
        processed.toString("d.M.yyyy\tH:mm") + "\t@ " + LoadText(2517),
        basis.toString("d.M.yyyy\tH:mm") + "\t@ " + LoadText(2518),
    };
    QList<std::pair<QDateTime, QString>> dated;
    for (const SimEvent &e : events) {
        const QDateTime at = basis.addSecs(-60 * std::llround(double(e.age) * 1.00029733));
        if (after.isValid() && at <= after)
            continue;
        QString line = at.toString("d.M.yyyy\tH:mm") + "\t" + owners.at(e.slot);
        if (voting)
            line += "\t" + QString::number(e.vote);
        dated.append({at, line});
    }
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &d : dated)
        lines << d.second;
    return lines;
}

const QStringList kOwners = {"Novák 1", "!2! 7", "!3!"};

} // namespace

TEST(RegisterDownload, DirectAppendsOnlyNewerEventsAndDumpsTheImage)
{
    Fixture f;
    f.line().lock().setCounter(5000);
    const QList<SimEvent> events = {{0, 2000}, {1, 100}, {2, 10}, {0, 0}};
    f.addEvents(events);
    // The file already holds the event 100 minutes back (8:20).
    const QByteArray before = "14.3.2026\t8:15\t@ x\r\n14.3.2026\t8:20\t!2! 7\r\n";
    QFile existing(f.registerFile());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(before);
    existing.close();

    ASSERT_TRUE(f.run(false));
    EXPECT_TRUE(f.prompter.prompts.empty());
    EXPECT_EQ(f.line().commandLog(), (QList<QByteArray>{"@S", "@T=2", "@S", "@D"}));
    const QDateTime now = f.clock.now();
    QStringList expected = {"14.3.2026\t8:15\t@ x", "14.3.2026\t8:20\t!2! 7"};
    expected += expectedLines(now, now, events, kOwners, false, QDateTime(QDate(2026, 3, 14), QTime(8, 20)));
    EXPECT_EQ(f.registerLines(), expected);
    EXPECT_EQ(f.registerLines().size(), 2 + 2 + 2);
    EXPECT_TRUE(f.shown.logs.contains(LoadText(2511) + ":100%"));

    const QList<QByteArray> dump = f.dir.read("eeprom.txt").split('\n');
    ASSERT_EQ(dump.size(), 3 + 510 + 1);
    EXPECT_EQ(dump[0], "Pine 7\r");
    EXPECT_EQ(dump[1], DateFormats::formatGeneral(now).toLatin1() + "\r");
    EXPECT_EQ(dump[2], "\r");
    EXPECT_EQ(dump[3], " 0            " + f.line().lock().registerImage().left(16).toHex().toUpper() + "\r");
    EXPECT_EQ(dump[512].left(14), " 8144         ");
}

TEST(RegisterDownload, RingFilledPastItsSizeBetweenTwoDownloads)
{
    Fixture f;
    f.line().lock().setCounter(20000);
    f.addEvents({{0, 30}, {1, 5}});
    ASSERT_TRUE(f.run(false));
    const qsizetype firstDownload = f.registerLines().size();
    const QString lastStored = f.registerLines().last().section('\t', 0, 1).replace('\t', ' ');

    // Three days later, 2600 openings one a minute, the last one now: the
    // ring keeps the newest 2540, and the 60 before them are gone.
    f.clock.advanceMs(3LL * 24 * 60 * 60 * 1000);
    f.port.CommInput(); // the unit lives through the three days
    for (int age = 2599; age >= 0; --age)
        f.line().lock().insertEvent(0, age, 0);
    ASSERT_TRUE(f.run(false));

    const QStringList added = f.registerLines().mid(firstDownload);
    ASSERT_EQ(added.size(), 2 + 1 + 2540);
    const QString oldestRead = added[3].section('\t', 0, 1).replace('\t', ' ');
    const QString lost = LoadText(3855).arg(lastStored, oldestRead);
    EXPECT_EQ(added[2], added[3].section('\t', 0, 1) + "\t@ " + lost);
    ASSERT_EQ(f.prompter.prompts.size(), 1u);
    EXPECT_EQ(f.prompter.prompts[0].text, LoadText(3854).arg(lastStored, oldestRead));
    EXPECT_EQ(f.prompter.prompts[0].icon, Prompter::Icon::Warning);

    // A third download with nothing new has nothing to report and adds only
    // its own two lines, none of the events again.
    const QStringList before = f.registerLines();
    f.clock.advanceMs(60 * 1000);
    ASSERT_TRUE(f.run(false));
    EXPECT_EQ(f.prompter.prompts.size(), 1u);
    const QStringList after = f.registerLines();
    ASSERT_EQ(after.size(), before.size() + 2);
    EXPECT_EQ(after.mid(0, before.size()), before);
    for (const QString &line : after.mid(before.size()))
        EXPECT_TRUE(line.contains("\t@ ")) << line.toStdString();
}

// The download leaves its mark in the lock file, keys untouched; the next
// download finds by it a touch made 40 s after a download that brought
// nothing, which the times alone passed over.
TEST(RegisterDownload, TheMarkInTheLockFileFindsATouchAfterADownloadWithNothingNew)
{
    Fixture f;
    f.line().lock().setCounter(5000);
    f.addEvents({{0, 30}, {1, 5}});
    ASSERT_TRUE(f.run(false));
    EXPECT_TRUE(ParseDownloadMark(IniRead(kLockSection, kDownloadMarkEntry, f.lockFile)));
    EXPECT_EQ(LoadLockFile(f.lockFile).keys, f.keys);
    f.clock.advanceMs(10 * 1000);
    f.port.CommInput();
    ASSERT_TRUE(f.run(false));
    f.clock.advanceMs(40 * 1000);
    f.port.CommInput();
    f.line().lock().insertEvent(2, 0, 0);
    ASSERT_TRUE(f.run(false));
    QStringList events;
    for (const QString &line : f.registerLines())
        if (!line.contains("\t@ "))
            events << line.section('\t', 2);
    EXPECT_EQ(events, (QStringList{"Novák 1", "!2! 7", "!3!"}));
    EXPECT_TRUE(f.prompter.prompts.empty());
}

TEST(RegisterDownload, MediumOfAVotingLockWithAWrapAndAReset)
{
    Fixture f(true);
    LockUnit &lock = f.line().lock();
    lock.setCounter(8180);
    f.addEvents({{0, 300, 2}, {1, 5, 1}});
    lock.advanceMinutes(15); // the counter wraps: 8191 then 0
    lock.recordEvent(2, lock.counter(), 3);
    lock.advanceMinutes(20);
    lock.recordEvent(0, lock.counter(), 0); // at 23
    // The unit restarts from its last saved reading (20); the program takes
    // the reset to have come right after the event before it.
    lock.resetUnit();
    lock.advanceMinutes(2);
    lock.recordEvent(1, lock.counter(), 2); // at 22
    lock.advanceMinutes(2);
    f.fillMediumAtTheLock();
    f.typedTime = DownloadTime{2026, 3, 13, 22, 15, 42};

    ASSERT_TRUE(f.run(true));
    EXPECT_EQ(f.timeQuestions, 1);
    // The programmer answers for itself before the header and again before
    // the read-out.
    EXPECT_EQ(f.line().commandLog(), (QList<QByteArray>{"@S", "@F", "@S", "@N"}));
    // The ages as they passed on the lock.
    const QList<SimEvent> events = {{0, 300 + 39, 2}, {1, 5 + 39, 1}, {2, 24, 3}, {0, 4, 0}, {1, 2, 2}};
    EXPECT_EQ(f.registerLines(),
              expectedLines(f.clock.now(), QDateTime(QDate(2026, 3, 13), QTime(22, 15)), events, kOwners, true));
    EXPECT_TRUE(f.shown.labels["lblLogPM"].contains(LoadText(2510)));
    EXPECT_EQ(f.shown.bells, 0);
}

// "Voting mode" ticked on a lock whose unit does not vote: the counter's
// reading above 13 bits says so, and the operator is asked before anything
// is stored; No stores nothing, Yes stores in the unit's mode.
TEST(RegisterDownload, VotingSetOnALockWhoseUnitDoesNotVote)
{
    Fixture f(false);
    IniWriteBool(kLockSection, "HlasovaciMod", true, f.lockFile);
    f.line().lock().setCounter(20000);
    const QList<SimEvent> events = {{0, 300}, {1, 20}};
    f.addEvents(events);

    f.prompter.answer(Prompter::Answer::No);
    EXPECT_FALSE(f.run(false));
    ASSERT_EQ(f.prompter.messageTexts().size(), 1);
    EXPECT_TRUE(f.prompter.messageTexts()[0].startsWith(LoadText(4761).section("%1", 0, 0) + "2000"));
    EXPECT_FALSE(QFile::exists(f.registerFile()));

    f.prompter.answer(Prompter::Answer::Yes);
    EXPECT_TRUE(f.run(false));
    const QDateTime now = f.clock.now();
    EXPECT_EQ(f.registerLines(), expectedLines(now, now, events, kOwners, false));

    // A voting unit on a voting lock is not asked about.
    Fixture voting(true);
    voting.line().lock().setCounter(8000);
    voting.addEvents({{0, 30, 2}});
    EXPECT_TRUE(voting.run(false));
    EXPECT_TRUE(voting.prompter.prompts.empty());
}

TEST(RegisterDownload, EmptyRegisterWritesOnlyTheTwoLines)
{
    Fixture f;
    ASSERT_TRUE(f.run(false));
    EXPECT_EQ(f.registerLines().size(), 2);
}

TEST(RegisterDownload, FaultsEndInTheRetryQuestionAndWriteNothing)
{
    struct Row {
        const char *name;
        bool viaMedium;
        std::function<void(Fixture &)> arrange;
        QStringList messages; // before the retry question
    };
    auto whenSent = [](int commands, std::function<void(SimLine &)> act) {
        return [commands, act](Fixture &f) {
            f.onTurn = [&f, commands, act, done = false]() mutable {
                if (!done && f.line().commandLog().size() == commands) {
                    done = true;
                    act(f.line());
                }
            };
        };
    };
    const Row rows[] = {
        // Direct: the device check "@S", then "@T=2", "@S" and "@D".
        {"no OK to @T=2", false, whenSent(1, [](SimLine &l) { l.dropNextReply(); }), {}},
        {"no name line", false, whenSent(2, [](SimLine &l) { l.dropNextReply(); }), {}},
        {"@D cut short", false, whenSent(3, [](SimLine &l) { l.cutNextReply(9000); }), {}},
        {"@D line garbled", false, whenSent(3, [](SimLine &l) { l.garbleNextLine(); }), {}},
        {"@D silent", false, whenSent(3, [](SimLine &l) { l.setSilent(true); }), {}},
        {"another lock on the line",
         false,
         [](Fixture &f) { f.line().lock().setName("Oak 5"); },
         {LoadText(2505) + "\r\n" + LoadText(2506) + " \"Pine 7              \"\r\n" + LoadText(2507) +
          " \"Oak 5               \"\r\n" + LoadText(100)}},
        {"@N without its OK",
         true,
         [whenSent](Fixture &f) {
             f.fillMediumAtTheLock();
             // "@S", "@F", "@S", then "@N".
             whenSent(3, [](SimLine &l) { l.cutNextReply(RegisterDownload::MediumReplyLength - 4); })(f);
         },
         {}},
        {"medium lifted mid-transfer",
         true,
         [whenSent](Fixture &f) {
             f.fillMediumAtTheLock();
             whenSent(3, [](SimLine &l) { l.cutNextReply(5000); })(f);
         },
         {}},
        {"no medium on the programmer",
         true,
         [](Fixture &f) { f.line().connect(SimLine::Device::Programmer); },
         {LoadText(2302)}},
        {"medium not for the register",
         true,
         [](Fixture &f) {
             f.fillMediumAtTheLock();
             sim::TransferMedium m = *f.line().medium();
             m.memory[20] = '3';
             f.line().setMedium(m, SimLine::MediumPlace::OnProgrammer);
         },
         {LoadText(2501)}},
        {"medium not filled by the lock",
         true,
         [](Fixture &f) {
             sim::MediumHeader h;
             h.name = "Pine 7";
             h.type = '2';
             sim::TransferMedium m;
             m.setHeader(h);
             f.line().setMedium(m, SimLine::MediumPlace::OnProgrammer);
             f.line().connect(SimLine::Device::Programmer);
         },
         {LoadText(2502)}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Fixture f;
        f.typedTime = DownloadTime{2026, 3, 14, 9, 0, 0};
        f.addEvents({{0, 10}});
        r.arrange(f);
        for (qsizetype i = 0; i < r.messages.size(); ++i)
            f.prompter.answer(Prompter::Answer::No);
        f.prompter.answer(Prompter::Answer::No);
        EXPECT_FALSE(f.run(r.viaMedium));
        QStringList expected = r.messages;
        expected << LoadText(2519);
        QStringList shown = f.prompter.messageTexts();
        // A missing "OK" is named under the question.
        if (QString(r.name) == "no OK to @T=2") {
            EXPECT_EQ(shown.last(), LoadText(2519) + "\r\n" + LoadText(4001).arg(LoadText(2503)));
        }
        if (!shown.isEmpty())
            shown.last() = shown.last().section("\r\n", 0, 0);
        EXPECT_EQ(shown, expected);
        EXPECT_FALSE(QFile::exists(f.registerFile()));
        EXPECT_FALSE(QFile::exists(f.dir.file("eeprom.txt")));
        EXPECT_FALSE(f.link.CaptureOn);
    }
}

TEST(RegisterDownload, MediumNotAppliedRingsTheBell)
{
    Fixture f;
    f.fillMediumAtTheLock();
    f.line().removeMedium();
    f.readHeaderFromTheProgrammer = false;
    f.prompter.answer(Prompter::Answer::No);
    EXPECT_FALSE(f.run(true));
    EXPECT_EQ(f.prompter.messageTexts(), QStringList{LoadText(2519)});
    // It rings once the medium is overdue, and goes on ringing until the wait ends.
    EXPECT_EQ(BellsBetween(f.shown, {}, LoadText(2509)), 0);
    EXPECT_GT(BellsBetween(f.shown, LoadText(2509), {}), 0);
    EXPECT_EQ(f.shown.timeline.last(), kBell);
    EXPECT_EQ(f.shown.labels["lblLogPM"].last(), LoadText(2509));
}

TEST(RegisterDownload, TimeEntryCancelledKeepsTheDumpButNotTheEvents)
{
    Fixture f;
    f.addEvents({{0, 10}});
    f.fillMediumAtTheLock();
    f.prompter.answer(Prompter::Answer::Yes); // try again: the medium is still on the probe
    f.prompter.answer(Prompter::Answer::No);
    EXPECT_FALSE(f.run(true));
    EXPECT_EQ(f.timeQuestions, 2);
    EXPECT_EQ(f.line().commandLog(), (QList<QByteArray>{"@S", "@F", "@S", "@N", "@S", "@F", "@S", "@N"}));
    EXPECT_TRUE(QFile::exists(f.dir.file("eeprom.txt")));
    EXPECT_FALSE(QFile::exists(f.registerFile()));
}

TEST(RegisterDownload, RetryAfterAFaultSucceeds)
{
    Fixture f;
    f.addEvents({{0, 10}});
    f.onTurn = [&f, done = false]() mutable {
        if (!done && f.line().commandLog().size() == 1) {
            done = true;
            f.line().dropNextReply(); // to "@T=2"
        }
    };
    f.prompter.answer(Prompter::Answer::Yes);
    EXPECT_TRUE(f.run(false));
    EXPECT_EQ(f.line().commandLog(), (QList<QByteArray>{"@S", "@T=2", "@S", "@T=2", "@S", "@D"}));
    EXPECT_EQ(f.registerLines().size(), 3);
}

TEST(RegisterDownload, CancelAtEveryWaitWritesNothing)
{
    // Cancelled while waiting for the answer to the n-th command ("@T=2",
    // "@S", "@D"; through the medium "@N" after "@S", "@F", "@S").
    struct Row {
        bool viaMedium;
        int commands;
    };
    for (const Row r : {Row{false, 1}, Row{false, 2}, Row{false, 3}, Row{true, 4}}) {
        SCOPED_TRACE(r.commands);
        Fixture f;
        f.addEvents({{0, 10}});
        if (r.viaMedium)
            f.fillMediumAtTheLock();
        f.line().setPaced(true);
        f.onTurn = [&f, r] {
            if (f.line().commandLog().size() == r.commands && !f.cancel)
                f.cancel = true;
        };
        EXPECT_FALSE(f.run(r.viaMedium));
        EXPECT_TRUE(f.prompter.prompts.empty());
        EXPECT_EQ(f.line().commandLog().size(), r.commands);
        EXPECT_FALSE(QFile::exists(f.registerFile()));
        EXPECT_FALSE(QFile::exists(f.dir.file("eeprom.txt")));
    }
}

TEST(RegisterDownload, ReadOutChecks)
{
    QString good;
    QByteArray image(RegisterImage::Size, '\xFF');
    image[21] = 0; // key count
    image[22] = 2;
    image[23] = 0; // write index
    image[24] = 3;
    for (int i = 0; i < RegisterImage::Size; i += 16)
        good += QString::fromLatin1(image.mid(i, 16).toHex()) + "\r\n";
    PmHeader header;
    ASSERT_TRUE(RegisterDownload::CheckReadOut(good, header));
    EXPECT_EQ(header.RegisterIndex, 3);

    QString shortLine = good;
    shortLine.remove(40, 1);
    QString notHex = good;
    notHex[100] = 'g';
    QString indexOutside = good;
    indexOutside.replace(48, 4, "09EC"); // 2540
    QString undecodable = good;
    undecodable.replace(48, 2, "80");
    QString okLine = good.left(34 * 5) + "OK\r\n";
    for (const QString &bad : {shortLine, notHex, indexOutside, undecodable, okLine, good + "00\r\n", QString()}) {
        SCOPED_TRACE(bad.left(80).toStdString());
        EXPECT_FALSE(RegisterDownload::CheckReadOut(bad, header));
    }
}

#include "support/pty_devices.h"

TEST(RegisterDownload, DirectOverAPseudoTerminalWithTheRealPort)
{
    Fixture f; // lock file, keys and locale; the line below is a real one
    sim::SimLine line;
    line.lock().setName("Pine 7");
    line.lock().setKeys({KeyA, KeyB});
    line.lock().setCounter(900);
    for (int i = 0; i < 2600; ++i) // past the ring's size
        line.lock().recordEvent(i % 2, 900 - (2600 - i) / 4, 0);
    line.setPaced(false);
    PtyDevices devices(line);
    ASSERT_TRUE(devices.start()) << devices.failure.toStdString();
    RegisterDownload::Setup setup;
    setup.lockFile = f.lockFile;
    setup.keys = f.keys;
    setup.appDir = f.dir.path() + "/";
    setup.clock = &devices.clock;
    RegisterDownload transfer(devices.link, f.prompter, MakeEventLoopYield(), std::move(setup));
    const bool ok = runTransfer(transfer, f.ui);
    devices.stop();

    ASSERT_TRUE(ok);
    EXPECT_TRUE(f.prompter.prompts.empty());
    const QStringList lines = f.registerLines();
    ASSERT_EQ(lines.size(), 2 + RegisterImage::Records);
    // Four events a minute, the newest at the read-out.
    EXPECT_TRUE(lines.last().endsWith("\t!2! 7"));
    EXPECT_TRUE(lines[2].endsWith("\tNovák 1"));
}

TEST(RegisterDownload, AMediumChangedAfterItsHeaderAppendsNothing)
{
    // The header read named this lock; the read-out is another lock's.
    Fixture f;
    f.addEvents({{0, 10}});
    f.fillMediumAtTheLock();
    f.typedTime = DownloadTime{2026, 3, 14, 9, 0, 0};
    f.line().swapMediumAfter("F", "Elm street 9");
    EXPECT_FALSE(f.run(true));
    EXPECT_EQ(f.prompter.messageTexts(), QStringList{LoadText(4014).arg("Pine 7", "Elm street 9")});
    EXPECT_FALSE(QFile::exists(f.registerFile()));
    EXPECT_FALSE(QFile::exists(f.dir.file("eeprom.txt")));
}

TEST(RegisterDownload, AProgrammerThatSaysOkAfterTheHeader)
{
    // At wire speed the "OK" after the header comes once the header is read,
    // while the read-out is asked for: it is not part of the read-out.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        Fixture f;
        f.addEvents({{0, 10}});
        f.fillMediumAtTheLock();
        f.line().programmer().setHeaderOkLine(true);
        f.line().setPaced(true);
        f.typedTime = DownloadTime{2026, 3, 14, 9, 0, 0};
        EXPECT_TRUE(f.run(true)) << f.prompter.messageTexts().join(" | ").toStdString();
        EXPECT_EQ(f.registerLines().size(), 3);
    }
}

TEST(RegisterDownload, TheProgrammerOnTheLineOfADirectDownloadGetsNothingButTheCheck)
{
    // "@T=2" would prepare the programmer's medium.
    Fixture f;
    f.addEvents({{0, 10}});
    f.line().connect(SimLine::Device::Programmer);
    f.line().clearCommandLog();
    EXPECT_FALSE(f.run(false));
    const QStringList texts = f.prompter.messageTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), LoadText(4012));
    EXPECT_EQ(f.line().commandLog(), QList<QByteArray>{"@S"});
    EXPECT_FALSE(QFile::exists(f.registerFile()));
}
