/*
 * Tests the history kept beside a lock file, which holds one tab-separated line per change.
 * FormatLockHistoryLine and ParseLockHistoryLine turn an entry into a line and back, and
 * LockChanges finds the changes between the bytes of two saves. CurrentLock::save() appends the
 * changes to the file that LockHistoryFileName names. The cases go from a single line, through the
 * changes between two saved files, to whole saves by two CurrentLock objects sharing one file.
 */
#include "keys/key_test_ids.h"
#include "storage/current_lock.h"
#include "storage/lock_file.h"
#include "storage/lock_history.h"
#include "support/fake_clock.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The file is removed first because a save of a shorter list would leave older entries behind.
// With a fixed stamp, two results differ only in their keys.
QByteArray LockBytes(const QTemporaryDir &dir, const KeyList &keys)
{
    const QString file = dir.filePath("bytes.ZM");
    QFile::remove(file);
    EXPECT_TRUE(SaveLockFile(file, keys, QDateTime(QDate(2026, 3, 14), QTime(10, 0))));
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// An empty operation leaves two blanks between change and subject, as the expected strings show.
QStringList Changes(const QVector<LockHistoryEntry> &entries)
{
    QStringList out;
    for (const LockHistoryEntry &e : entries)
        out << e.change + u' ' + e.operation + u' ' + e.subject;
    return out;
}

} // namespace

TEST(LockHistoryLine, ReadsBackExactlyWhateverTheTextsHold)
{
    LockHistoryEntry e;
    e.utc = QDateTime(QDate(2026, 12, 14), QTime(2, 16, 3), QTimeZone::utc());
    e.local = "2026-12-14T03:16:03+01:00";
    e.host = "pc-1";
    e.user = QString::fromUtf8("jana");
    e.change = "edit";
    e.subject = TestKeyId(1);
    const QString texts[] = {
        "", QString::fromUtf8("Novák 2 | 3 | 12 |  | H"), "tab\there", "two\r\nlines", "back\\slash\\t", "\\", "end\\"};
    // Each text is stored as before and, with a mark added, as after. Tabs, line breaks and
    // backslashes are escaped so the line stays one line with eight tabs and parses back equal.
    for (const QString &text : texts) {
        e.before = text;
        e.after = text + u'!';
        const QString line = FormatLockHistoryLine(e);
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r'));
        EXPECT_EQ(line.count(u'\t'), 8);
        EXPECT_EQ(ParseLockHistoryLine(line), e) << line.toStdString();
    }
    // The UTC time ending in Z comes first, then the local text as given, then host and user.
    EXPECT_TRUE(FormatLockHistoryLine(e).startsWith("2026-12-14T02:16:03Z\t2026-12-14T03:16:03+01:00\tpc-1\tjana\t"));
    // Only lines of this form read: eight tabs, known escapes, the program's own time.
    const QString bad[] = {"",
                           "a\tb",
                           FormatLockHistoryLine(e) + "\tx",
                           "2026-12-14T02:16:03.5Z\ta\tb\tc\td\te\tf\tg\th",
                           "2026-12-14T02:16:03Z\t\\x\tb\tc\td\te\tf\tg\th",
                           "2026-13-14T02:16:03Z\ta\tb\tc\td\te\tf\tg\th"};
    // A ninth tab, a fraction of a second, an unknown escape and a month of 13 are each refused.
    for (const QString &line : bad)
        EXPECT_FALSE(ParseLockHistoryLine(line)) << line.toStdString();
}

TEST(LockHistory, ChangesOfKeysByIdentifierAndOfDetails)
{
    QTemporaryDir dir;
    const QByteArray before =
        LockBytes(dir, TestKeyList({TestKey(1, "Adam"), TestKey(2, "Bea", "1"), TestKey(3, "Cyril")}));
    const QByteArray after =
        LockBytes(dir, TestKeyList({TestKey(3, "Cyril"), TestKey(2, "Bea", "2", "3"), TestKey(4, "Dan")}));
    // Key 3 moves but is otherwise unchanged and gives no entry, so keys are matched by
    // identifier, not by position. Here edits come before adds, and adds before deletes.
    const QVector<LockHistoryEntry> changes = LockChanges(before, after);
    EXPECT_EQ(Changes(changes),
              (QStringList{"edit  " + TestKeyId(2), "add  " + TestKeyId(4), "delete  " + TestKeyId(1)}));
    // before and after hold the key's details as text; an add has no before and a delete has no
    // after.
    EXPECT_EQ(changes[0].before, "Bea 1 |  |  |  | ");
    EXPECT_EQ(changes[0].after, "Bea 2 | 3 |  |  | ");
    EXPECT_TRUE(changes[1].before.isEmpty());
    EXPECT_TRUE(changes[2].after.isEmpty());
    // Only the change stamp differs: nothing to tell.
    EXPECT_TRUE(LockChanges(before, before).isEmpty());

    QByteArray renamed = before;
    // A new entry in the lock section, outside the key entries, is reported once as a details
    // change named by that entry.
    renamed.replace("[Inicializacia]\r\n", "[Inicializacia]\r\nKontaktnaOsoba=Eva\r\n");
    const QVector<LockHistoryEntry> details = LockChanges(before, renamed);
    ASSERT_EQ(details.size(), 1);
    EXPECT_EQ(details[0].change, "details");
    EXPECT_EQ(details[0].subject, "KontaktnaOsoba");
    EXPECT_EQ(details[0].after, "Eva");
}

TEST(LockHistory, EverySaveAppendsWhatItChangedAndAMergeKeepsTheOtherPCsChangeApart)
{
    QTemporaryDir dir;
    const FakeClock clock;
    const QString file = dir.filePath("House.ZM");
    CurrentLock here;
    here.NazovSuboruZamkov = file;
    here.load();
    here.keys = TestKeyList({TestKey(1, "Adam"), TestKey(2, "Bea")});
    {
        // The operation tags the entries written in its scope and is cleared when it ends.
        const LockChangeOperation operation("import");
        ASSERT_TRUE(here.save(clock));
    }
    EXPECT_TRUE(LockChangeOperation::current().isEmpty());

    // Another program adds a key after this one read the file.
    CurrentLock there;
    there.NazovSuboruZamkov = file;
    there.load();
    there.keys.append(TestKey(3, "Cyril"));
    // The second program saves key 3 in between, so the next save from the first one must merge
    // it, not overwrite it.
    ASSERT_TRUE(there.save(clock));

    here.keys.remove(1); // Adam
    ASSERT_TRUE(here.save(clock));
    // After the merge the list holds the placeholder, key 2 and key 3.
    ASSERT_EQ(here.keys.size(), 3); // Bea and Cyril

    const LockHistory history = ReadLockHistory(file);
    EXPECT_EQ(history.unreadable, 0);
    // The other program's add is recorded by its own save. The merge line comes last, after this
    // save's own delete.
    EXPECT_EQ(Changes(history.entries), (QStringList{"add import " + TestKeyId(1), "add import " + TestKeyId(2),
                                                     "add  " + TestKeyId(3), "delete  " + TestKeyId(1), "merge  "}));
    const LockHistoryEntry &last = history.entries.back();
    EXPECT_FALSE(last.after.isEmpty()); // what was taken from the other program
    EXPECT_EQ(last.host, QSysInfo::machineHostName());
    EXPECT_FALSE(last.user.isEmpty());
    // The entry time comes from the real clock, not the FakeClock, so it is compared with now
    // within a minute.
    EXPECT_LE(qAbs(last.utc.secsTo(QDateTime::currentDateTimeUtc())), 60);

    // Beside the lock file, in UTF-8, one line per change.
    QFile f(LockHistoryFileName(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Five changes give five newline-ended lines.
    EXPECT_EQ(f.readAll().count('\n'), 5);
    EXPECT_EQ(LockHistoryFileName(dir.filePath("Office 12.ZM")), dir.filePath("Office 12.hist"));
    // Only a dot in the file name is replaced; a dot in a folder name is not, and then .hist is
    // appended.
    EXPECT_EQ(LockHistoryFileName("/a.b/lock"), "/a.b/lock.hist");
}

TEST(LockHistory, ALinkInTheHistorysPlaceIsNotFollowedAndTheLockIsWrittenAllTheSame)
{
    QTemporaryDir dir;
    const FakeClock clock;
    const QString file = dir.filePath("House.ZM");
    const QString outside = dir.filePath("outside.txt");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine\n");
    }
    // The history file's name is made a link to an outside file. The save must still write the
    // lock and leave the outside file as it was.
    ASSERT_TRUE(QFile::link(outside, LockHistoryFileName(file)));
    CurrentLock lock;
    lock.NazovSuboruZamkov = file;
    lock.load();
    lock.keys = TestKeyList({TestKey(1, "Adam")});
    ASSERT_TRUE(lock.save(clock));
    EXPECT_EQ(LoadLockFile(file).keys, lock.keys);
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "mine\n");
}
