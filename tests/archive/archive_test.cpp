/*
 * Tests archiving the current lock and restoring it from an archive, end to end, in a temporary
 * folder against a fixture archive. Each test builds a lock file with makeLock, then drives
 * ArchiveCurrentLock or RestoreCurrentLock through a LockArchiveContext that holds the scripted
 * prompter, the fake clock, the settings file, the work file and the lock. Queued answers act as
 * the operator's choices in file dialogs and messages. Each test checks the recorded prompts
 * together with the exact bytes of the lock, archive and settings files. SetUp fixes the Slovak
 * locale, so dates read like "31.1.2024 14:05:30", and TearDown puts it back.
 */
#include "archive/archive_file.h"
#include "archive/lock_archive.h"
#include "storage/current_lock.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/lock_history.h"
#include "storage/profile_file.h"
#include "storage/system_error_text.h"
#include "storage/windows1250.h"
#include "support/file_size_limit.h"
#include "support/qstring_print.h"
#include "texts/load_text.h"

#include "support/fake_clock.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// gtest uses these overloads to print values in failure messages; the bytes are shown as Latin-1,
// so each byte shows as one character.
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << QString::fromLatin1(b).toStdString() << '"';
}
// Prints the fields joined by '|', with the voting right as H or -, so a failed list comparison
// shows which field differs.
inline void PrintTo(const KeyRecord &k, std::ostream *os)
{
    *os << '{'
        << QStringList{k.Identifier,    k.Owner, k.Note,           k.VotingRight ? "H" : "-",
                       k.OrdinalNumber, k.Floor, k.ApartmentNumber}
               .join('|')
               .toStdString()
        << '}';
}

namespace {

using Answer = Prompter::Answer;

// Section that holds the lock entries in lock files, settings and archives.
const QString S = QString::fromLatin1(kLockSection);
// makeFixtureLock archived at kFixtureTime must give exactly these bytes.
const QString kFixture = QStringLiteral(ZOR_TEST_DATA "/office12.az");
// Also the stem of the lock file name set in SetUp, so suggested archive names start with it.
const QString kPopis = QString::fromUtf8("Kancelária 12");
// The moment the fixture was archived, with Slovak regional settings.
const QDateTime kFixtureTime(QDate(2024, 1, 31), QTime(14, 5, 30));

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A file that cannot be opened reads as empty, so tests that care whether a file exists check that
// separately.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The result of chmod is ignored; tests use this to make a folder or file read-only and writable
// again.
void chmodPath(const QString &path, mode_t mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// The keys of the fixture, as a KeyList.
KeyList fixtureKeys()
{
    // The first record is empty and the keys count from index 1, so KeyList{KeyRecord{}} is a lock
    // without keys (PocetKlucov=0). The fields run as identifier, owner, note, voting right,
    // ordinal number, floor and apartment number.
    return {KeyRecord{},
            {"01C3B2A100000011", u8("Ďurčo Ľubomír"), u8("náhradný kľúč"), true, "1", "2", "12"},
            {"013F2E1D0000000B", u8("Šťastná Žofia"), "", false, "2", "", ""},
            {"0177777700000032", "", u8("bez majiteľa"), false, "", "", ""}};
}

// The details a lock file holds beside its keys, by entry name.
using Details = QList<QPair<QString, QString>>;

// Every entry but CasPoslednejZmenyVUdajoch must survive a restore unchanged, because a restore
// sets that one from the clock.
Details fixtureDetails()
{
    return {{"KontaktnaOsoba", u8("Ing. Ľubica Šťastná")},
            {"UmiestnenieZOR", "vstup pri schodisku"},
            {"VerziaZOR", u8("12V, 2000 kľúčov")},
            {"MenoProgramatoraZOR", u8("Ján Ďuriš")},
            {"HlasovaciMod", "TRUE"},
            {"CasPoslednejZmenyVUdajoch", "30.1.2024 9:15:02"},
            {"CasPoslednejAktualizacie", "30.1.2024 9:20:11"}};
}

// Answers like ScriptedPrompter and runs a hook when a message comes up, so a
// test can change the world between two attempts.
class HookedPrompter : public ScriptedPrompter {
public:
    // Runs before every message, not only the first; a test that wants it once clears it inside
    // the hook.
    std::function<void()> onMessage;
    Answer message(const QString &text, Buttons buttons, Icon icon, Answer defaultButton) override
    {
        if (onMessage)
            onMessage();
        return ScriptedPrompter::message(text, buttons, icon, defaultButton);
    }
};

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixes the date format of every written time, independent of the machine.
        DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
        QDir().mkpath(dir.file("DBZamkov"));
        QDir().mkpath(dir.file("archives"));
        // The lock file is named after its description, so archive names suggested from the
        // description match the fixture's.
        lock.NazovSuboruZamkov = dir.file(u8("DBZamkov/Kancelária 12.ZM"));
    }
    void TearDown() override
    {
        // Gives the archive folder its write bits back in case a test stopped before it could do
        // so itself.
        chmodPath(dir.file("archives"), 0755);
        DateFormats::setLocale(QLocale::system());
    }

    // Tests that need the database folder or the lockChanged callback set them on the returned
    // context.
    LockArchiveContext context() { return {prompter, clock, settings, dir.file("Archiv.tmp"), lock, {}, {}}; }

    // A lock file as the program leaves it: created with every entry, details
    // entered, keys saved.
    void makeLock(const QString &popis, const KeyList &keys, const Details &details,
                  const QDateTime &saved = QDateTime(QDate(2024, 1, 30), QTime(9, 15, 2)))
    {
        const QString file = lock.NazovSuboruZamkov;
        {
            ProfileBatch batch(file);
            // Each entry is first written empty so that all of them exist in a fixed order before
            // any value is set, as the byte-for-byte comparisons need.
            for (const char *entry : {"Popis", "PocetKlucov", "DatumInstalacie", "UmiestnenieZOR", "VerziaZOR",
                                      "HlasovaciMod", "MenoProgramatoraZOR", "KontaktnaOsoba", "CasArchivovania",
                                      "CasPoslednejAktualizacie", "CasPoslednejZmenyVUdajoch"})
                IniWrite(S, entry, QString(), file);
            IniWrite(S, "Popis", popis, file);
            IniWrite(S, "PocetKlucov", "0", file);
            IniWrite(S, "DatumInstalacie", "5.3.2023", file);
            IniWrite(S, "HlasovaciMod", "FALSE", file);
            for (const auto &[key, value] : details)
                IniWrite(S, key, value, file);
            // The saved time becomes CasPoslednejZmenyVUdajoch; the default 30.1.2024 9:15:02
            // matches fixtureDetails and shows up in the keyless archive below.
            SaveLockFile(file, keys, saved);
            // An ASSERT here returns from makeLock only, not from the calling test.
            ASSERT_TRUE(batch.commit());
        }
        // Rereads the file, so the CurrentLock keys match what was just written.
        lock.load();
    }

    void makeFixtureLock() { makeLock(kPopis, fixtureKeys(), fixtureDetails()); }

    TempDir dir;
    QString settings = dir.file("ModulZOR.INI");
    HookedPrompter prompter;
    // Every archive time comes from this clock unless a test moves it.
    FakeClock clock{kFixtureTime};
    CurrentLock lock;
};

} // namespace

TEST_F(ArchiveTest, ArchiveOfALockIsByteForByteTheWindowsArchive)
{
    makeFixtureLock();
    // With an archive folder set, the suggested name is put inside it.
    IniWrite(S, "ZamokArchivAdresar", dir.file("archives/"), settings);
    const QString chosen = dir.file("archives/office.az");
    prompter.answerFile(chosen);
    LockArchiveContext c = context();

    ASSERT_TRUE(ArchiveCurrentLock(c));

    EXPECT_EQ(readAll(chosen), readAll(kFixture));
    // The work file Archiv.tmp is left behind with the same bytes as the chosen archive.
    EXPECT_EQ(readAll(dir.file("Archiv.tmp")), readAll(kFixture)) << "the work file stays";
    ASSERT_EQ(prompter.prompts.size(), 2u);
    EXPECT_EQ(prompter.prompts[0].kind, "save");
    // The suggested name is the description plus the clock time as yyyy_MM_dd_HH_mm: 31.1.2024
    // 14:05:30 gives "2024_01_31_14_05".
    EXPECT_EQ(prompter.prompts[0].text, dir.file(u8("archives/Kancelária 12 2024_01_31_14_05.az")));
    EXPECT_EQ(prompter.prompts[1].text, u8("Keys from the lock \"Kancelária 12\" were successfully archived"));
    EXPECT_EQ(prompter.prompts[1].icon, Prompter::Icon::Information);
    EXPECT_EQ(IniRead(S, "ZamokArchivAdresar", settings), dir.file("archives/"));
    // The lock file notes the archive time with seconds, while the archive itself holds it to the
    // minute, as the next test shows.
    EXPECT_EQ(IniRead(S, "CasArchivovania", lock.NazovSuboruZamkov), "31.1.2024 14:05:30");
}

TEST_F(ArchiveTest, ArchiveOfALockWithoutKeysHoldsTheDetailsOnly)
{
    makeLock(u8("Prázdny"), KeyList{KeyRecord{}}, {{"VerziaZOR", "12V"}});
    prompter.answerFile(dir.file("archives/empty.az"));
    LockArchiveContext c = context();
    ASSERT_TRUE(ArchiveCurrentLock(c));
    // No archive folder yet: the name alone is suggested.
    EXPECT_EQ(prompter.prompts[0].text, u8("Prázdny 2024_01_31_14_05.az"));
    // Windows-1250 text with CRLF line ends; every entry is written even when empty, in a fixed
    // order after VerziaSuboru and CasArchivovania.
    EXPECT_EQ(readAll(dir.file("archives/empty.az")),
              Windows1250::encode(u8("[Inicializacia]\r\n"
                                     "VerziaSuboru=KluceArchiv v1.0\r\n"
                                     "CasArchivovania=31.1.2024 14:05\r\n"
                                     "Popis=Prázdny\r\n"
                                     "PocetKlucov=0\r\n"
                                     "KontaktnaOsoba=\r\n"
                                     "UmiestnenieZOR=\r\n"
                                     "VerziaZOR=12V\r\n"
                                     "MenoProgramatoraZOR=\r\n"
                                     "HlasovaciMod=FALSE\r\n"
                                     "CasPoslednejZmenyVUdajoch=30.1.2024 9:15:02\r\n"
                                     "CasPoslednejAktualizacie=\r\n")));
}

TEST_F(ArchiveTest, CancellingTheSaveDialogWritesNothing)
{
    makeFixtureLock();
    const QByteArray before = readAll(lock.NazovSuboruZamkov);
    LockArchiveContext c = context();
    // No file answer is queued, which the prompter gives as a cancelled save dialog.
    EXPECT_FALSE(ArchiveCurrentLock(c));
    EXPECT_EQ(prompter.messageTexts(), QStringList());
    // The archive folder is not remembered, so the settings file is never created.
    EXPECT_FALSE(QFile::exists(settings));
    EXPECT_EQ(readAll(lock.NazovSuboruZamkov), before);
}

TEST_F(ArchiveTest, RestoringTheWindowsArchivePutsItsKeysAndDetailsOnTheLock)
{
    makeLock(kPopis, {KeyRecord{}, {"0100000000000000", "Old", "", false, "", "", ""}},
             {{"KontaktnaOsoba", "nobody"}, {"HlasovaciMod", "FALSE"}});
    const QString lockFile = lock.NazovSuboruZamkov;
    // A clock later than the archive makes the change time written by the restore distinguishable.
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(10, 0, 7)));
    prompter.answerFile(kFixture);
    prompter.answer(Answer::Yes);
    LockArchiveContext c = context();
    std::size_t promptsWhenChanged = 0;
    // Records how many prompts came before the callback: 2 means after the overwrite question and
    // before the success message.
    c.lockChanged = [&] { promptsWhenChanged = prompter.prompts.size(); };

    ASSERT_TRUE(RestoreCurrentLock(c));

    EXPECT_EQ(promptsWhenChanged, 2u) << "the main window shows the keys before the closing message";
    ASSERT_EQ(prompter.prompts.size(), 3u);
    EXPECT_EQ(prompter.prompts[0].kind, "open");
    // The open dialog is offered the lock's description with a wildcard as the name pattern.
    EXPECT_EQ(prompter.prompts[0].text, u8("Kancelária 12*.az"));
    EXPECT_EQ(prompter.prompts[1].text, "Update from archive means to overwrite keys in the lock\r\nContinue?");
    EXPECT_EQ(prompter.prompts[1].icon, Prompter::Icon::Information);
    EXPECT_EQ(prompter.prompts[1].defaultButton, Answer::No);
    EXPECT_EQ(prompter.prompts[2].text, u8("Keys from the lock \"Kancelária 12\" were successfully updated"));

    EXPECT_EQ(lock.keys, fixtureKeys());
    EXPECT_EQ(LoadLockFile(lockFile).keys, fixtureKeys());
    for (const auto &[key, value] : fixtureDetails()) {
        // Skipped because the restore sets this entry from the clock, as checked below.
        if (key != "CasPoslednejZmenyVUdajoch") {
            EXPECT_EQ(IniRead(S, key, lockFile), value) << key.toStdString();
        }
    }
    // Taken from the archive, to the minute.
    EXPECT_EQ(IniRead(S, "CasArchivovania", lockFile), "31.1.2024 14:05");
    EXPECT_EQ(IniRead(S, "CasPoslednejZmenyVUdajoch", lockFile), "14.3.2026 10:00:07");
    EXPECT_EQ(IniRead(S, "Popis", lockFile), kPopis);
    // Popis and DatumInstalacie are kept from the lock.
    EXPECT_EQ(IniRead(S, "DatumInstalacie", lockFile), "5.3.2023");
    // The folder of the chosen archive, with a trailing slash, becomes the remembered archive
    // folder.
    EXPECT_EQ(IniRead(S, "ZamokArchivAdresar", settings), QStringLiteral(ZOR_TEST_DATA "/"));

    // The history tells what the restore changed, and that it was a restore.
    QStringList restored;
    // Only entries marked as restores are collected, each as change, subject and earlier value.
    for (const LockHistoryEntry &e : ReadLockHistory(lockFile).entries) {
        if (e.operation == "restore")
            restored << e.change + ' ' + e.subject + ' ' + e.before;
    }
    EXPECT_TRUE(restored.contains("details KontaktnaOsoba nobody")) << qPrintable(restored.join('\n'));
    // The deleted key is logged with its earlier fields.
    EXPECT_TRUE(restored.contains("delete 0100000000000000 Old |  |  |  | ")) << qPrintable(restored.join('\n'));
}

// A lock reached through a link out of the database is not restored, and the
// file behind the link stays as it was.
TEST_F(ArchiveTest, RestoreFollowsNoLinkOutOfTheDatabase)
{
    const QString db = dir.file("DBZamkov");
    QDir().mkpath(dir.file("outside"));
    lock.NazovSuboruZamkov = dir.file(u8("outside/Kancelária 12.ZM"));
    makeLock(kPopis, {KeyRecord{}, {"0100000000000000", "Old", "", false, "", "", ""}}, {});
    const QByteArray outside = readAll(lock.NazovSuboruZamkov);
    auto link = [&](const QString &target, const QString &name) {
        // An ASSERT inside the lambda leaves only the lambda.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(db + name).constData()), 0);
    };
    // Two ways out of the database: a link to the lock file itself and a link to the folder that
    // holds it.
    link(lock.NazovSuboruZamkov, u8("/Kancelária 12.ZM"));
    link(dir.file("outside"), "/Linked");

    for (const QString &path : {db + u8("/Kancelária 12.ZM"), db + u8("/Linked/Kancelária 12.ZM")}) {
        SCOPED_TRACE(path.toStdString());
        lock.NazovSuboruZamkov = path;
        lock.load();
        const KeyList before = lock.keys;
        prompter.answerFile(kFixture);
        prompter.answer(Answer::Yes);
        LockArchiveContext c = context();
        // The restore is held to this folder, and neither link path may resolve outside it.
        c.databaseDir = db;
        bool changed = false;
        c.lockChanged = [&] { changed = true; };

        EXPECT_FALSE(RestoreCurrentLock(c));

        EXPECT_EQ(prompter.messageTexts().last(), LoadText(1307) + " \"" + kPopis + "\"\r\n" + LoadText(3711));
        EXPECT_FALSE(changed);
        EXPECT_EQ(lock.keys, before);
    }
    // Neither the outside file nor its folder is changed, and no other file, hidden ones included,
    // is left there.
    EXPECT_EQ(readAll(dir.file(u8("outside/Kancelária 12.ZM"))), outside);
    EXPECT_EQ(QDir(dir.file("outside")).entryList(QDir::Files | QDir::Hidden), QStringList({u8("Kancelária 12.ZM")}));
}

TEST_F(ArchiveTest, ArchiveThenRestoreGivesBackTheLockByteForByte)
{
    // Slovak letters, empty fields and voting rights; saved at the moment of
    // archiving, so that a second archive must equal the first.
    const KeyList keys = {KeyRecord{},
                          {"01C3B2A100000011", u8("Ľudovít Ťažký"), u8("Ôsmy"), true, "3", "", "7"},
                          {"013F2E1D0000000B", "", "", false, "", "", ""},
                          {"0177777700000032", u8("Žaneta Čierna"), "", true, "", u8("prízemie"), ""}};
    // Saved at kFixtureTime, so the change time the restore later takes from the clock equals the
    // original one.
    makeLock(kPopis, keys, {{"KontaktnaOsoba", u8("Šimon")}, {"HlasovaciMod", "TRUE"}, {"VerziaZOR", ""}},
             kFixtureTime);
    const QString lockFile = lock.NazovSuboruZamkov;
    const QByteArray original = readAll(lockFile);
    const QString first = dir.file("archives/first.az");
    prompter.answerFile(first);
    LockArchiveContext c = context();
    ASSERT_TRUE(ArchiveCurrentLock(c));

    // The operator changes the keys and the details afterwards.
    lock.keys[1].Owner = "Someone else";
    lock.keys.removeLast();
    // The operator's later save moves the change time a day on, which the restore must undo.
    ASSERT_TRUE(SaveLockFile(lockFile, lock.keys, kFixtureTime.addDays(1)));
    IniWriteBool(S, "HlasovaciMod", false, lockFile);

    prompter.answerFile(first);
    // Answers the overwrite question of the restore.
    prompter.answer(Answer::Yes);
    ASSERT_TRUE(RestoreCurrentLock(c));
    EXPECT_EQ(lock.keys, keys);
    EXPECT_EQ(LoadLockFile(lockFile).keys, keys);

    // The lock file is the original one, now with the time of the archive.
    dir.write("expected.ZM", original);
    // The archive pass wrote the time with seconds into the lock file; the restore replaces it
    // with the archive's value to the minute, so only that entry differs from the original.
    IniWrite(S, "CasArchivovania", "31.1.2024 14:05", dir.file("expected.ZM"));
    EXPECT_EQ(readAll(lockFile), readAll(dir.file("expected.ZM")));

    const QString second = dir.file("archives/second.az");
    prompter.answerFile(second);
    // The context and prompter are reused; their queue now supplies the second file name.
    ASSERT_TRUE(ArchiveCurrentLock(c));
    EXPECT_EQ(readAll(second), readAll(first));
}

TEST_F(ArchiveTest, DamagedOrForeignArchivesAskOrRestoreAsFarAsTheyGo)
{
    const QByteArray fixture = readAll(kFixture);
    const QString versionQuestion = LoadText(1302);
    const QString overwrite = "Update from archive means to overwrite keys in the lock\r\nContinue?";
    const QString restored = u8("Keys from the lock \"Kancelária 12\" were successfully updated");
    struct Case {
        const char *name;
        // An empty from leaves the fixture as it is.
        QByteArray from, to; // one change to the fixture's bytes
        QList<Answer> answers;
        QStringList messages;
        // The restore returns true exactly when this is 0 or more.
        int keysAfter; // -1: the lock stays as it was
    };
    // A key count that is missing, not a number or negative restores no keys, yet the restore goes
    // on. An absurd count, including one too large for any integer, is refused with the count
    // shown and nothing asked. A count above the key entries present is taken as it stands. A
    // missing or other version, or another lock's description, asks first.
    const QList<Case> cases = {
        {"count missing", "PocetKlucov=3\r\n", "", {Answer::Yes}, {overwrite, restored}, 0},
        {"count not a number", "PocetKlucov=3", "PocetKlucov=abc", {Answer::Yes}, {overwrite, restored}, 0},
        {"negative count", "PocetKlucov=3", "PocetKlucov=-3", {Answer::Yes}, {overwrite, restored}, 0},
        {"absurd count", "PocetKlucov=3", "PocetKlucov=1000000000", {}, {LoadText(3792) + " (1000000000)"}, -1},
        {"count beyond any integer",
         "PocetKlucov=3",
         "PocetKlucov=99999999999999999999",
         {},
         {LoadText(3792) + " (99999999999999999999)"},
         -1},
        {"key entries missing", "PocetKlucov=3", "PocetKlucov=5", {Answer::Yes}, {overwrite, restored}, 5},
        {"another version", "KluceArchiv v1.0", "KluceArchiv v2.0", {Answer::No}, {versionQuestion}, -1},
        {"not an archive",
         "VerziaSuboru=KluceArchiv v1.0\r\n",
         "",
         {Answer::Yes, Answer::Yes},
         {versionQuestion, overwrite, restored},
         3},
        {"another lock, refused",
         Windows1250::encode(u8("Popis=Kancelária 12")),
         Windows1250::encode(u8("Popis=Iný zámok")),
         {Answer::Cancel},
         {LoadText(1303) + u8(" (Iný zámok)\r\nContinue?")},
         -1},
        {"another lock, taken",
         Windows1250::encode(u8("Popis=Kancelária 12")),
         Windows1250::encode(u8("Popis=Iný zámok")),
         {Answer::Yes, Answer::Yes},
         {LoadText(1303) + u8(" (Iný zámok)\r\nContinue?"), overwrite, restored},
         3},
        {"overwrite refused", "", "", {Answer::No}, {overwrite}, -1},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        // Each case starts from a fresh lock with one key, "Old".
        makeLock(kPopis, {KeyRecord{}, {"0100000000000000", "Old", "", false, "", "", ""}}, {});
        const QByteArray before = readAll(lock.NazovSuboruZamkov);
        QByteArray bytes = fixture;
        if (!t.from.isEmpty()) {
            // Guards against a changed fixture that would leave the case testing nothing.
            ASSERT_TRUE(bytes.contains(t.from));
            bytes.replace(t.from, t.to);
        }
        dir.write("case.az", bytes);
        // A fresh prompter clears the queue and the prompts of the previous case.
        prompter = HookedPrompter();
        prompter.answerFile(dir.file("case.az"));
        for (Answer a : t.answers)
            prompter.answer(a);
        LockArchiveContext c = context();

        EXPECT_EQ(RestoreCurrentLock(c), t.keysAfter >= 0);
        EXPECT_EQ(prompter.messageTexts(), t.messages);
        if (t.keysAfter < 0) {
            EXPECT_EQ(readAll(lock.NazovSuboruZamkov), before);
            // Index 0 is the empty record, so one key means the lock still holds only "Old".
            EXPECT_EQ(lock.keyCount(), 1);
        } else {
            EXPECT_EQ(lock.keyCount(), t.keysAfter);
            EXPECT_EQ(LoadLockFile(lock.NazovSuboruZamkov).keys, lock.keys);
            // The lock keeps its own description even when the archive names another lock.
            EXPECT_EQ(IniRead(S, "Popis", lock.NazovSuboruZamkov), kPopis);
        }
    }
}

TEST_F(ArchiveTest, RestoredValuesFollowTheProfileRules)
{
    // An identifier that fails the check is restored as it stands (sending
    // checks it); an overlong value comes back as its first 254 characters.
    QByteArray bytes = readAll(kFixture);
    // Puts 400 characters in front of the note of key 2.
    bytes.replace("_P2=", "_P2=" + QByteArray(400, 'x'));
    bytes.replace("2=013F2E1D0000000B", "2=XYZ");
    dir.write("odd.az", bytes);
    makeLock(kPopis, KeyList{KeyRecord{}}, {});
    prompter.answerFile(dir.file("odd.az"));
    prompter.answer(Answer::Yes);
    LockArchiveContext c = context();
    ASSERT_TRUE(RestoreCurrentLock(c));
    ASSERT_EQ(lock.keyCount(), 3);
    // The identifier is taken as the first 16 characters of the line, so a short one takes in the
    // owner's name, and the owner comes back empty.
    EXPECT_EQ(lock.keys[2].Identifier, u8("XYZ Šťastná Žofi"));
    EXPECT_EQ(lock.keys[2].Owner, "");
    EXPECT_EQ(lock.keys[2].Note, QString(254, u'x'));
    // Key 1 is unaffected by the changes to key 2.
    EXPECT_EQ(lock.keys[1], fixtureKeys()[1]);
}

TEST_F(ArchiveTest, FailedArchiveAsksWithTheReasonAndLeavesLockAndOlderArchive)
{
    makeFixtureLock();
    const QByteArray lockBefore = readAll(lock.NazovSuboruZamkov);
    dir.write("archives/old.az", "older archive");
    struct Case {
        const char *name;
        std::function<void()> before;
        QString chosen;
        QString reason;
    };
    // The read-only folder is refused by the program's own look at the mode
    // bits (root could write into it); the other two by the system.
    const QList<Case> cases = {
        {"read-only folder", [&] { chmodPath(dir.file("archives"), 0555); }, dir.file("archives/old.az"),
         SystemErrorText(EACCES)},
        {"missing folder", [] {}, dir.file("nowhere/new.az"), SystemErrorText(ENOENT)},
        {"name too long", [] {}, dir.file("archives/" + QString(300, u'a') + ".az"), SystemErrorText(ENAMETOOLONG)},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        t.before();
        prompter = HookedPrompter();
        prompter.answerFile(t.chosen);
        // Declines the offer to try again, so each case ends after one message.
        prompter.answer(Answer::No);
        LockArchiveContext c = context();

        EXPECT_FALSE(ArchiveCurrentLock(c));
        ASSERT_EQ(prompter.messageTexts().size(), 1);
        EXPECT_EQ(prompter.messageTexts()[0], u8("Error has appeared while archiving the lock \"Kancelária 12\"\r\n") +
                                                  t.reason + "\r\nTry again?");
        EXPECT_EQ(prompter.prompts.back().icon, Prompter::Icon::Warning);
        // A failed attempt leaves the older archive, the lock file (no archive time written) and
        // the settings (no folder remembered) as they were.
        EXPECT_EQ(readAll(dir.file("archives/old.az")), "older archive");
        EXPECT_EQ(readAll(lock.NazovSuboruZamkov), lockBefore);
        EXPECT_FALSE(QFile::exists(settings));
        // Makes the folder writable again for the next case, since only the first case takes its
        // write bits away.
        chmodPath(dir.file("archives"), 0755);
    }
}

TEST_F(ArchiveTest, FullDiskKeepsTheOlderArchiveAndTryingAgainSucceeds)
{
    makeFixtureLock();
    dir.write("archives/office.az", "older archive");
    // While this holds a FileSizeLimit of 100, writing more than that fails with EFBIG, as the
    // expected message shows.
    std::optional<FileSizeLimit> fullDisk(std::in_place, 100);
    prompter.answerFile(dir.file("archives/office.az"));
    // Yes to trying again, followed by a second file answer.
    prompter.answer(Answer::Yes);
    prompter.answerFile(dir.file("archives/office.az"));
    LockArchiveContext c = context();

    // The disk has room again when the operator is asked.
    QByteArray duringFailure;
    // Runs once, at the error message: it records the archive as it stands during the failure,
    // then frees the disk.
    prompter.onMessage = [&] {
        duringFailure = readAll(dir.file("archives/office.az"));
        fullDisk.reset();
        prompter.onMessage = nullptr;
    };
    const bool archived = ArchiveCurrentLock(c);

    EXPECT_EQ(duringFailure, "older archive");
    ASSERT_EQ(prompter.messageTexts().size(), 2);
    EXPECT_EQ(prompter.messageTexts()[0], u8("Error has appeared while archiving the lock \"Kancelária 12\"\r\n") +
                                              SystemErrorText(EFBIG) + "\r\nTry again?");
    // Save dialog, error, save dialog again, success message.
    ASSERT_EQ(prompter.prompts.size(), 4u);
    EXPECT_EQ(prompter.prompts[2].kind, "save");
    EXPECT_EQ(prompter.prompts[2].text, prompter.prompts[0].text) << "the same suggested name again";
    EXPECT_TRUE(archived);
    EXPECT_EQ(readAll(dir.file("archives/office.az")), readAll(kFixture));
}

TEST_F(ArchiveTest, FailedRestoreLeavesLockFileAndKeysAsTheyWere)
{
    makeLock(kPopis, {KeyRecord{}, {"0100000000000000", "Old", "", false, "", "", ""}}, {});
    const QString lockFile = lock.NazovSuboruZamkov;
    const QByteArray before = readAll(lockFile);
    const KeyList keysBefore = lock.keys;
    struct Case {
        const char *name;
        bool readOnly;
        QString reason;
    };
    for (const Case &t : {Case{"read-only lock file", true, SystemErrorText(EACCES)},
                          Case{"full disk", false, SystemErrorText(EFBIG)}}) {
        SCOPED_TRACE(t.name);
        prompter = HookedPrompter();
        prompter.answerFile(kFixture);
        prompter.answer(Answer::Yes);
        LockArchiveContext c = context();
        std::optional<FileSizeLimit> fullDisk;
        if (t.readOnly)
            chmodPath(lockFile, 0444);
        else
            fullDisk.emplace(before.size());

        EXPECT_FALSE(RestoreCurrentLock(c));
        // Lifted before the checks so that reading the files and the next case are not limited.
        fullDisk.reset();
        chmodPath(lockFile, 0644);

        EXPECT_EQ(readAll(lockFile), before);
        EXPECT_EQ(lock.keys, keysBefore);
        // Unlike archiving, a failed restore offers no second try.
        EXPECT_EQ(prompter.messageTexts().last(),
                  u8("Error has appeared while updating keys of the lock \"Kancelária 12\"\r\n") + t.reason);
        EXPECT_FALSE(QFile::exists(settings));
    }
}

TEST_F(ArchiveTest, ALockRemovedElsewhereIsNotMadeAgainByItsArchiveOrARestore)
{
    // Both used to write into whatever was at the path: a lock deleted on
    // another PC came back as a file of its own.
    makeFixtureLock();
    const QString lockFile = lock.NazovSuboruZamkov;
    const QString archiveFile = dir.file("archives/office.az");
    LockArchiveContext c = context();

    // Deleted while the success message is shown: no archiving time is noted.
    prompter.answerFile(archiveFile);
    // Deleted while the success message shows; the archive still succeeds.
    prompter.onMessage = [&] { QFile::remove(lockFile); };
    ASSERT_TRUE(ArchiveCurrentLock(c));
    // The archive time was not written, so the lock file was not made again.
    EXPECT_FALSE(QFile::exists(lockFile));

    // Deleted while the restore is being confirmed: nothing is made, the operator is told.
    makeFixtureLock();
    prompter = HookedPrompter();
    prompter.answerFile(archiveFile);
    prompter.answer(Answer::Yes);
    // Here the hook runs at the overwrite question, before anything is written.
    prompter.onMessage = [&] { QFile::remove(lockFile); };
    EXPECT_FALSE(RestoreCurrentLock(c));
    EXPECT_FALSE(QFile::exists(lockFile));
    EXPECT_EQ(prompter.messageTexts().last(),
              u8("Error has appeared while updating keys of the lock \"Kancelária 12\"\r\n") + LoadText(4312));
}
