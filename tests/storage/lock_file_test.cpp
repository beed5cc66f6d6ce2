/*
 * Tests how lock files are read and written. A lock file is an INI-style file whose lock section
 * holds numbered key entries, a key count, a change stamp and a description. It loads into a key
 * list whose index 0 is an empty placeholder. Most cases write bytes into a per-test temporary
 * folder, call LoadLockFile, SaveLockFile or WriteKeyRecord, and compare the bytes on disk or the
 * records read back. CurrentLock is driven through load() and then save(), with a FakeClock
 * supplying the stamp and, when one is given, a database folder that the saved path must not lead
 * out of. The later cases cover link checks, the stored form of a lock path and the helpers that
 * format key lines, codes and file names.
 */
#include "storage/current_lock.h"
#include "storage/database_paths.h"
#include "storage/date_formats.h"
#include "storage/key_identifier.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Section name used with IniRead and IniWrite when a case reads or prepares single entries of a
// lock file.
const QString S = QString::fromLatin1(kLockSection);
// Read in place by the loading case; other cases copy its bytes into the temporary folder, so the
// fixture itself is never written.
const QString kFixture = QStringLiteral(ZOR_TEST_DATA "/lock_sk.ZM");
// The fixture's "CasPoslednejZmenyVUdajoch" as the Slovak settings write it.
const QDateTime kFixtureChange(QDate(2026, 3, 14), QTime(10, 0, 0));

// Gives an empty array when the file cannot be opened, so callers assert the result is not empty
// before comparing against it.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a KeyRecord in field order. As SaveWritesEntriesAndTheLockEntries shows, note, vote, pck,
// po and cb end up in the _P, _H, _PCK, _PO and _CB entries.
KeyRecord key(const QString &id, const QString &owner, const QString &note = {}, bool vote = false,
              const QString &pck = {}, const QString &po = {}, const QString &cb = {})
{
    return KeyRecord{id, owner, note, vote, pck, po, cb};
}

// The locale is set to Slovak before each case because the change stamp is written and read in the
// locale's date form. It is restored afterwards so other suites see the system locale. Each case
// gets its own TempDir.
class LockFileTest : public ::testing::Test {
protected:
    void SetUp() override { DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia)); }
    void TearDown() override { DateFormats::setLocale(QLocale::system()); }
    TempDir dir;
};

} // namespace

TEST_F(LockFileTest, LoadsTheWindowsFixture)
{
    // Index 0 holds an empty placeholder, so the three real keys sit at 1 to 3.
    const LoadedLock lock = LoadLockFile(kFixture);
    EXPECT_EQ(lock.popis, QString::fromUtf8("Bytový dom Žilina, vchod B"));
    ASSERT_EQ(lock.keys.size(), 4); // the fourth key's entries lie beyond "PocetKlucov"
    EXPECT_EQ(lock.keys[0], KeyRecord{});
    EXPECT_EQ(lock.keys[1], key("01C3B2A100000011", QString::fromUtf8("Ďurčo Ľubomír"),
                                QString::fromUtf8("náhradný kľúč"), true, "1", "2", "12"));
    EXPECT_EQ(lock.keys[2], key("013F2E1D0000000B", QString::fromUtf8("Šťastná Žofia"), "", false, "2", "3", "14"));
    EXPECT_EQ(lock.keys[3], key("0177777700000032", "", QString::fromUtf8("bez majiteľa")));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(CheckKeyIdentifier(lock.keys[i].Identifier, false, nullptr)) << i;
    // LockCode gives the description cut to its first 20 characters; the fixture's description is
    // longer, so only the cut applies.
    EXPECT_EQ(LockCode(kFixture), QString::fromUtf8("Bytový dom Žilina, v"));
}

TEST_F(LockFileTest, LoadAndSaveUnchangedGivesBackTheSameBytes)
{
    const QByteArray original = readAll(kFixture);
    ASSERT_FALSE(original.isEmpty());
    dir.write("lock.ZM", original);
    const QString f = dir.file("lock.ZM");
    // Saving the keys just loaded, with the fixture's own stamp, must reproduce every byte:
    // encoding, line ends, entry order and the stamp's date form must all match what was read.
    ASSERT_TRUE(SaveLockFile(f, LoadLockFile(f).keys, kFixtureChange));
    EXPECT_EQ(dir.read("lock.ZM").toStdString(), original.toStdString());

    // Through the current lock with a clock, as the main window saves.
    CurrentLock current;
    current.NazovSuboruZamkov = f;
    current.load();
    // keyCount() leaves out the placeholder: four records, three keys.
    EXPECT_EQ(current.keyCount(), 3);
    // The clock is set to the fixture's stamp, so the stamp save() writes equals the one already
    // in the file; any other time would change that line.
    FakeClock clock(kFixtureChange);
    ASSERT_TRUE(current.save(clock));
    EXPECT_EQ(dir.read("lock.ZM").toStdString(), original.toStdString());
}

TEST_F(LockFileTest, SaveWritesEntriesAndTheLockEntries)
{
    const QString f = dir.file("Office 12.ZM");
    // Index 0 is not written, so the second record becomes entry 1. Owner, note and pck carry
    // blanks that the save trims, and the empty cb is still written as an entry.
    KeyList keys{KeyRecord{}, key("0000000000000000", "  Office  ", " n ", true, " 12 ", "2", "")};
    ASSERT_TRUE(SaveLockFile(f, keys, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))));
    // The key entries come first, then the count, the stamp and the file version, each with a CR
    // LF line end. The stamp has day, month and hour without a leading zero, and minutes and
    // seconds with two digits.
    EXPECT_EQ(dir.read("Office 12.ZM"), QByteArray("[Inicializacia]\r\n"
                                                   "1=0000000000000000 Office\r\n"
                                                   "_P1=n\r\n"
                                                   "_H1=TRUE\r\n"
                                                   "_PCK1=12\r\n"
                                                   "_PO1=2\r\n"
                                                   "_CB1=\r\n"
                                                   "PocetKlucov=1\r\n"
                                                   "CasPoslednejZmenyVUdajoch=2.1.2026 3:04:05\r\n"
                                                   "VerziaSuboru=Zamok v3.0\r\n"));
    const LoadedLock lock = LoadLockFile(f);
    ASSERT_EQ(lock.keys.size(), 2);
    // The values read back are the trimmed ones: trimming happens on save, and loading has no
    // blanks to restore.
    EXPECT_EQ(lock.keys[1], key("0000000000000000", "Office", "n", true, "12", "2", ""));
}

TEST_F(LockFileTest, ShrinkingLeavesTheOldEntriesWhichLoadingIgnores)
{
    const QString f = dir.file("l.ZM");
    KeyList keys{KeyRecord{}};
    // Key i gets sixteen copies of its own digit as identifier; for example, key 5 gets
    // 5555555555555555.
    for (int i = 1; i <= 5; ++i)
        keys.append(key(QString(16, QChar(u'0' + i)), QString("Owner %1").arg(i)));
    ASSERT_TRUE(SaveLockFile(f, keys, kFixtureChange));
    // resize(4) keeps the placeholder and three keys, so the second save writes a count of 3.
    keys.resize(4);
    ASSERT_TRUE(SaveLockFile(f, keys, kFixtureChange));
    EXPECT_EQ(IniRead(S, "PocetKlucov", f), "3");
    // Entries 4 and 5 of the first save stay in the file. Loading reads only as many entries as
    // the count says, so they do not come back.
    EXPECT_EQ(IniRead(S, "5", f), "5555555555555555 Owner 5");
    EXPECT_EQ(LoadLockFile(f).keys, keys);
}

TEST_F(LockFileTest, KeyCountAndFieldRules)
{
    // Each case writes two key entries and, unless the count text is empty, a PocetKlucov entry;
    // keys is how many keys loading must give.
    struct Case {
        QByteArray count;
        int keys;
    } cases[] = {{"", 0}, {"abc", 0}, {"-3", 0}, {"0", 0}, {"2", 2}, {" 2 ", 2}, {"2x", 0}, {"99999999999", 0}};
    for (const Case &c : cases) {
        QByteArray text = "[Inicializacia]\r\nPopis=  Dom  \r\n1=1111111111111111 First\r\n2=2222222222222222\r\n";
        if (!c.count.isEmpty())
            text += "PocetKlucov=" + c.count + "\r\n";
        dir.write("k.ZM", text);
        const LoadedLock lock = LoadLockFile(dir.file("k.ZM"));
        // Subtracting one leaves out the placeholder.
        EXPECT_EQ(lock.keys.size() - 1, c.keys) << c.count.constData();
        // Popis is read with its blanks trimmed, whatever the count is.
        EXPECT_EQ(lock.popis, "Dom");
        if (c.keys == 2) {
            // An entry holding only the identifier has no owner of its own.
            EXPECT_EQ(lock.keys[2].Owner, "");
            EXPECT_EQ(lock.keys[2].Identifier, "2222222222222222");
            EXPECT_EQ(lock.keys[1].Owner, "First");
        }
    }
    // Short identifiers are filled, missing entries give empty fields.
    dir.write("k.ZM", "[Inicializacia]\r\nPocetKlucov=2\r\n1=ABC\r\n_H1=ano\r\n");
    const LoadedLock lock = LoadLockFile(dir.file("k.ZM"));
    ASSERT_EQ(lock.keys.size(), 3);
    EXPECT_EQ(lock.keys[1], key("ABC             ", "", "", true));
    EXPECT_EQ(lock.keys[2], key(QString(16, u' '), ""));
}

TEST_F(LockFileTest, MissingEmptyOrGarbageFilesLoadEmpty)
{
    // 4096 bytes of a fixed non-text pattern, so the case repeats the same way on every run.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) & 0xFF));
    dir.write("garbage.ZM", garbage);
    dir.write("empty.ZM", "");
    // A folder named like a lock file must load like a missing file.
    QDir().mkpath(dir.file("folder.ZM"));
    for (const QString &f :
         {dir.file("missing.ZM"), dir.file("empty.ZM"), dir.file("garbage.ZM"), dir.file("folder.ZM"), QString()}) {
        const LoadedLock lock = LoadLockFile(f);
        EXPECT_EQ(lock.keys.size(), 1) << f.toStdString();
        EXPECT_EQ(lock.popis, "");
        EXPECT_EQ(LockCode(f), QString(20, u' '));
    }
    // Loading does not create the file it was asked for.
    EXPECT_FALSE(QFile::exists(dir.file("missing.ZM")));
    EXPECT_FALSE(SaveLockFile(QString(), KeyList{KeyRecord{}}, kFixtureChange));
    // A CurrentLock whose file name was never set loads no keys.
    CurrentLock none;
    none.load();
    EXPECT_EQ(none.keyCount(), 0);
}

TEST_F(LockFileTest, SaveIntoReadOnlyFileOrFolderFailsAndKeepsTheOldFile)
{
    const QByteArray original = readAll(kFixture);
    QDir().mkpath(dir.file("ro"));
    dir.write("ro/lock.ZM", original);
    dir.write("file.ZM", original);
    KeyList keys = LoadLockFile(dir.file("file.ZM")).keys;
    keys[1].Owner = "Changed";

    // Root could write both: the program's own look at the mode bits refuses
    // them, and that is what is checked here (a full disk: every_file_writer_test).
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    QString failure;
    ::chmod(QFile::encodeName(dir.file("file.ZM")).constData(), 0444);
    // A file with mode 0444 refuses the save and keeps its bytes.
    EXPECT_FALSE(SaveLockFile(dir.file("file.ZM"), keys, QDateTime::currentDateTime(), &failure));
    EXPECT_EQ(failure, denied);
    EXPECT_EQ(dir.read("file.ZM"), original);

    failure.clear();
    ::chmod(QFile::encodeName(dir.file("ro")).constData(), 0555);
    EXPECT_FALSE(SaveLockFile(dir.file("ro/lock.ZM"), keys, QDateTime::currentDateTime(), &failure));
    EXPECT_EQ(failure, denied);
    ::chmod(QFile::encodeName(dir.file("ro")).constData(), 0755);
    EXPECT_EQ(dir.read("ro/lock.ZM"), original);
}

TEST_F(LockFileTest, TenThousandKeysLoadAndSave)
{
    const QString f = dir.file("big.ZM");
    KeyList keys{KeyRecord{}};
    for (int i = 1; i <= 10000; ++i)
        keys.append(key(QString::number(i, 16).rightJustified(16, u'0').toUpper(), QString("Owner %1").arg(i), "note",
                        i % 2 == 0, QString::number(i), "3", "7"));
    ASSERT_TRUE(SaveLockFile(f, keys, kFixtureChange));
    EXPECT_EQ(LoadLockFile(f).keys, keys);
    const QByteArray once = dir.read("big.ZM");
    // A second save over the file just written, with the same list and stamp, must give the same
    // bytes.
    ASSERT_TRUE(SaveLockFile(f, keys, kFixtureChange));
    EXPECT_EQ(dir.read("big.ZM"), once);
}

TEST(WriteKeyRecord, WritesTheSixEntriesOnly)
{
    TempDir dir;
    const QString f = dir.file("w.ZM");
    // The 19-character identifier is cut to 16, owner and cb are trimmed, and a false vote is
    // still written as FALSE. The missing file is created with the section header.
    ASSERT_TRUE(WriteKeyRecord(key("ABCDEF0123456789XYZ", " Jano ", "", false, "1", "", " 4 "), 7, "Sekcia", f));
    EXPECT_EQ(dir.read("w.ZM"), QByteArray("[Sekcia]\r\n7=ABCDEF0123456789 Jano\r\n_P7=\r\n_H7=FALSE\r\n"
                                           "_PCK7=1\r\n_PO7=\r\n_CB7=4\r\n"));
    // A missing folder makes the write fail.
    EXPECT_FALSE(WriteKeyRecord(KeyRecord{}, 1, "Sekcia", dir.file("missing/w.ZM")));
}

// Identifiers no unit accepts, as an archive or a pasted list may bring them:
// the identifier and the owner come back as they were, and an ordinary key
// keeps its plain form.
TEST(WriteKeyRecord, KeyEntryReadsBackWhateverTheIdentifierStartsWith)
{
    struct Row {
        const char *identifier, *owner, *line;
    };
    // In these rows the value is wrapped in double quotes where reading it back would drop leading
    // blanks or strip an outer pair of quotes. An all-blank value stays plain, because the fill
    // restores it. A value that only begins with a single quote also stays plain. A carriage
    // return is written as a blank.
    const Row rows[] = {
        {"ABCDEF0123456789", "Jano", "1=ABCDEF0123456789 Jano"},
        {"ABCDEF0123456789", "", "1=ABCDEF0123456789 "},
        {"", "", "1=                 "},
        {"", "Jano", "1=\"                 Jano\""},
        {" *", "", "1=\" *               \""},
        {"  ABCDEF01234567", "Jano", "1=\"  ABCDEF01234567 Jano\""},
        {"\"ABCDEF012345678", "Jano\"", "1=\"\"ABCDEF012345678 Jano\"\""},
        {"'ABCDEF012345678", "Jano", "1='ABCDEF012345678 Jano"},
        {"\rBCDEF0123456789", "Jano", "1=\" BCDEF0123456789 Jano\""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.line);
        TempDir dir;
        const QString f = dir.file("w.ZM");
        // The count is written first so that LoadLockFile reads entry 1.
        ASSERT_TRUE(IniWrite(S, "PocetKlucov", "1", f));
        ASSERT_TRUE(WriteKeyRecord(key(r.identifier, r.owner), 1, S, f));
        EXPECT_TRUE(dir.read("w.ZM").contains(QByteArray(r.line) + "\r\n"));
        // value(1) gives an empty record instead of failing if the entry did not load.
        const KeyRecord back = LoadLockFile(f).keys.value(1);
        // Loading fills the identifier to 16 characters, and the carriage return comes back as the
        // blank it was written as.
        EXPECT_EQ(back.Identifier, FixedIdentifier(QString(r.identifier).replace(u'\r', u' ')));
        EXPECT_EQ(back.Owner, r.owner);
    }
}

TEST_F(LockFileTest, SortKeysByOwnerIsStableAndIgnoresCase)
{
    KeyList keys{KeyRecord{}};
    const char *owners[] = {"zeman", "Adam", "Ďurčo", "adam", "Eva", "ADAM", "Dano"};
    for (int i = 0; i < 7; ++i)
        keys.append(key(QString::number(i), QString::fromUtf8(owners[i])));
    SortKeysByOwner(keys);
    QStringList order;
    for (int i = 1; i < keys.size(); ++i)
        order << keys[i].Owner + "/" + keys[i].Identifier;
    // Equal names differing only in case keep their input order 1, 3, 5. The accented capital
    // sorts after the plain D and before E.
    EXPECT_EQ(order,
              QStringList({"Adam/1", "adam/3", "ADAM/5", "Dano/6", QString::fromUtf8("Ďurčo/2"), "Eva/4", "zeman/0"}));
    // The placeholder stays at index 0 and takes no part in the sort.
    EXPECT_EQ(keys[0], KeyRecord{});
}

TEST(KeyLine, Layout)
{
    const QString id = QStringLiteral("01C3B2A100000011");
    const QString line = KeyLine(key(id, "Office", "", true, "12", "2", ""));
    // The first column is the owner and pck padded to 30, H marks a vote, and the identifier
    // closes the line: 30 + 5 + 30 + 16 = 81 characters.
    EXPECT_EQ(line, QString("Office 12").leftJustified(30) + " H 2 " + QString(30, u' ') + id);
    EXPECT_EQ(line.size(), 81);

    const QString longOwner(40, u'x');
    // An owner of 40 characters is cut to 30, which also drops the pck that follows it. The
    // two-character identifier is padded with blanks to 16.
    const QString other = KeyLine(key("AB", longOwner, "pozn", false, "1", "", "5"));
    EXPECT_EQ(other, longOwner.left(30) + "   5 pozn" + QString(30, u' ') + "AB              ");
    EXPECT_TRUE(other.endsWith("AB              "));
}

TEST(LockCode, TrimmedAndExactlyTwenty)
{
    TempDir dir;
    const QString f = dir.file("c.ZM");
    struct Case {
        QString popis, code;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST"},
        {"Dom1", "Dom1                "},
        {"   Dom 2   ", "Dom 2               "},
        {"", QString(20, u' ')},
    };
    // Each case overwrites Popis in the same file. The code is the trimmed description cut or
    // padded to exactly 20 characters; for example, "   Dom 2   " gives "Dom 2" followed by 15
    // blanks.
    for (const Case &c : cases) {
        ASSERT_TRUE(IniWrite(S, "Popis", c.popis, f));
        EXPECT_EQ(LockCode(f), c.code) << c.popis.toStdString();
    }
}

TEST(RegisterFileName, CutsAtTheLastDotOfThePath)
{
    // Everything from the last dot of the whole path is replaced with .log, so a dot in a folder
    // name cuts there (v1.2/Office gives v1.log). A path with no dot gets .log appended.
    EXPECT_EQ(RegisterFileName("/db/Office 12.ZM"), "/db/Office 12.log");
    EXPECT_EQ(RegisterFileName("/db/v1.2/Office"), "/db/v1.log");
    EXPECT_EQ(RegisterFileName("/db/a.b.ZM"), "/db/a.b.log");
    EXPECT_EQ(RegisterFileName("/db/Office"), "/db/Office.log");
}

TEST(KeyCountText, NumberOfKeys)
{
    // The text is the loaded text, a colon and the count, zero included.
    EXPECT_EQ(KeyCountText(12), LoadText(1151) + ": 12");
    EXPECT_EQ(KeyCountText(0), LoadText(1151) + ": 0");
}

TEST_F(LockFileTest, SaveRefusesALockReachedThroughALinkOutOfTheDatabase)
{
    const QByteArray original = readAll(kFixture);
    dir.write("outside/lock.ZM", original);
    dir.write("DBZamkov/inside/own.ZM", original);
    // Every lock file the cases reach starts as a copy of the fixture, inside the database or
    // outside it.
    const QString db = dir.file("DBZamkov");
    // An ASSERT inside the lambda returns only from the lambda; the failure is still recorded for
    // the test.
    auto link = [&](const QString &target, const QString &name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(db + name).constData()), 0);
    };
    link(dir.file("outside/lock.ZM"), "/file.ZM"); // the lock file itself
    link(dir.file("outside"), "/folder");          // a folder on the way
    link(dir.file("outside/gone"), "/dangling");   // a folder that leads nowhere yet
    link(db + "/inside/own.ZM", "/inner.ZM");      // a link that stays inside is still a link
    link(db + "/inside", "/innerFolder");          // a folder link that stays inside is harmless

    const FakeClock clock;
    // Refused are the paths that leave the database or end in a link: a link to an outside file, a
    // path through an outside folder, a path through a dangling link, and even a file link that
    // points inside. A folder link that stays inside and a plain path are accepted.
    const struct {
        const char *path;
        bool refused;
    } cases[] = {
        {"/file.ZM", true},  {"/folder/lock.ZM", true},      {"/dangling/lock.ZM", true},
        {"/inner.ZM", true}, {"/innerFolder/own.ZM", false}, {"/inside/own.ZM", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        CurrentLock lock;
        lock.NazovSuboruZamkov = db + c.path;
        lock.load();
        EXPECT_EQ(LeadsOutOfDatabase(lock.NazovSuboruZamkov, db), c.refused);
        QString failure;
        EXPECT_EQ(lock.save(clock, db, &failure), !c.refused);
        // A refused save returns false and reports LoadText(3711); an accepted one reports
        // nothing.
        EXPECT_EQ(failure, c.refused ? LoadText(3711) : QString());
    }
    EXPECT_EQ(dir.read("outside/lock.ZM"), original);
    // The save does not create the dangling link's target.
    EXPECT_FALSE(QFileInfo::exists(dir.file("outside/gone")));
    EXPECT_TRUE(LeadsOutOfDatabase(dir.file("outside/lock.ZM"), db));
    // With no database folder given, no path counts as leading out of it.
    EXPECT_FALSE(LeadsOutOfDatabase(dir.file("outside/lock.ZM"), QString()));
}

// The path is looked at when the save starts; a link swapped in before the
// file is written must not be followed: not for a folder on the way, not for
// the lock file itself.
TEST_F(LockFileTest, SaveFollowsNoLinkSwappedInAfterItsPathWasChecked)
{
    const QByteArray original = readAll(kFixture);
    const QString db = dir.file("DBZamkov");
    auto encoded = [](const QString &path) { return QFile::encodeName(path); };
    const struct {
        const char *what;
        std::function<void()> swap;
    } cases[] = {
        {"the folder",
         [&] {
             // The folder is moved away, and a link to the outside folder takes its name.
             ASSERT_EQ(::rename(encoded(db + "/G").constData(), encoded(dir.file("moved")).constData()), 0);
             ASSERT_EQ(::symlink(encoded(dir.file("outside")).constData(), encoded(db + "/G").constData()), 0);
         }},
        {"the lock file",
         [&] {
             // The lock file is removed, and a link to the outside lock takes its name.
             ASSERT_EQ(::unlink(encoded(db + "/G/lock.ZM").constData()), 0);
             ASSERT_EQ(
                 ::symlink(encoded(dir.file("outside/lock.ZM")).constData(), encoded(db + "/G/lock.ZM").constData()),
                 0);
         }},
    };
    // Each case starts from a real folder G holding the lock, saves into an open batch, and swaps
    // in a link before the commit writes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case by removing the moved folder and the G link, then recreates the
        // real files.
        QDir(dir.file("moved")).removeRecursively();
        QFile::remove(db + "/G");
        dir.write("DBZamkov/G/lock.ZM", original);
        dir.write("outside/lock.ZM", original);
        const QString lockFile = db + "/G/lock.ZM";
        {
            // A save under way: its path was found inside the database.
            // A save under way: its path was looked at, its entries wait in
            // the batch until the file is written.
            ProfileBatch underWay(lockFile, db);
            const KeyList keys{KeyRecord{}};
            // With the batch open, the save only queues its entries and returns true; the commit
            // is what meets the swapped link.
            EXPECT_TRUE(SaveLockFile(lockFile, keys, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), nullptr, db));
            c.swap();
            EXPECT_FALSE(underWay.commit());
            // ProfileWriteError() holds the reason for the refused commit.
            EXPECT_EQ(ProfileWriteError(), LoadText(3711));
        }
        EXPECT_EQ(dir.read("outside/lock.ZM"), original);
        // No file, not even a temporary copy, is left in the outside folder.
        EXPECT_EQ(QDir(dir.file("outside")).entryList(QDir::Files | QDir::Hidden), QStringList({"lock.ZM"}));
    }
}

// The database folder itself may be a link, and a lock may be named through
// it or through the folder it points to.
TEST_F(LockFileTest, SaveWritesThroughTheDatabaseFolderTheUserLinked)
{
    dir.write("real/DB/G/lock.ZM", readAll(kFixture));
    // DBZamkov is a link to real/DB, and it is the folder passed as the database.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.file("real/DB")).constData(),
                        QFile::encodeName(dir.file("DBZamkov")).constData()),
              0);
    // A mode other than the default, so the check after the saves shows that the save carried it
    // over.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("real/DB/G/lock.ZM")).constData(), 0640), 0);
    const FakeClock clock;
    // The same lock is named through the link and through the real folder, and both must count as
    // inside. The second pass loads the key the first pass added and adds another.
    for (const QString &path : {dir.file("DBZamkov/G/lock.ZM"), dir.file("real/DB/G/lock.ZM")}) {
        SCOPED_TRACE(path.toStdString());
        CurrentLock lock;
        lock.NazovSuboruZamkov = path;
        lock.load();
        lock.keys.append(KeyRecord{"0100000000000000", "New", "", false, "", "", ""});
        QString failure;
        EXPECT_TRUE(lock.save(clock, dir.file("DBZamkov"), &failure)) << failure.toStdString();
        EXPECT_EQ(LoadLockFile(path).keys, lock.keys);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("real/DB/G/lock.ZM")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the access rights stay";
    // Nothing is left beside the lock but its history.
    EXPECT_EQ(QDir(dir.file("real/DB/G")).entryList(QDir::Files | QDir::Hidden), QStringList({"lock.hist", "lock.ZM"}));
}

TEST(StoredLockPath, KeptRelativeToTheProgramOnlyWhenTheCodePageCannotHoldIt)
{
    // Ω lies outside the code page the files use, while Ď lies inside it.
    const QString greek = QString::fromUtf8("/home/Ωmega/zor/");
    const struct {
        QString path, appDir, stored;
    } cases[] = {
        {"/opt/zor/DBZamkov/A.ZM", "/opt/zor/", "/opt/zor/DBZamkov/A.ZM"},
        {QString::fromUtf8("/opt/zor/DBZamkov/Ďurčo.ZM"), "/opt/zor/", QString::fromUtf8("/opt/zor/DBZamkov/Ďurčo.ZM")},
        {greek + "DBZamkov/G/A.ZM", greek, "DBZamkov/G/A.ZM"},
        {QString::fromUtf8("/srv/Ωmega/A.ZM"), "/opt/zor/", QString::fromUtf8("/srv/Ωmega/A.ZM")},
        {"", greek, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(StoredLockPath(c.path, c.appDir), c.stored);
        // LockPathFromStored must undo StoredLockPath for each case, relative or not.
        EXPECT_EQ(LockPathFromStored(c.stored, c.appDir), c.path);
    }
}
