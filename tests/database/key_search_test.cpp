/*
 * Exercises SearchDatabase, which walks a lock database folder, reads each lock file's keys and
 * reports a line for every key matching the given identifier. Each line gives the group path, the
 * lock name and the owner, ordinal, floor and apartment stored for that key. The search() helper
 * runs it with hooks that collect the progress texts and the found lines and can ask it to stop
 * after a given number of checks, and it returns whether the walk finished. The fixture builds one
 * database with matching keys at several depths, files that must not be searched, links leading
 * outside, and locks whose stored key count is short, huge or not a number.
 */
#include "database/key_search.h"

#include "sim/sim_util.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

#include <QDir>
#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

namespace {

QByteArray keyId(quint64 serial)
{
    return sim::makeKeyId(0x01, serial);
}

// One key as lockFile writes it; empty fields leave nothing between the blanks of a result line,
// as in Kovac Jan 4  22.
struct StoredKey {
    QByteArray entry; // identifier, blank, owner
    QByteArray ordinal, floor, apartment;
};

// PocetKlucov defaults to the number of keys given; a count string overrides it, so a file can
// claim fewer keys than it holds or a count that cannot be used.
QByteArray lockFile(const QList<StoredKey> &keys, const QByteArray &count = {})
{
    QByteArray out =
        "[Inicializacia]\r\nPopis=x\r\nPocetKlucov=" + (count.isNull() ? QByteArray::number(keys.size()) : count) +
        "\r\n";
    for (int i = 0; i < keys.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        // Every key gets the full set of numbered entries, with _P empty and _H FALSE.
        out += n + "=" + keys[i].entry + "\r\n_P" + n + "=\r\n_H" + n + "=FALSE\r\n_PCK" + n + "=" + keys[i].ordinal +
               "\r\n_PO" + n + "=" + keys[i].floor + "\r\n_CB" + n + "=" + keys[i].apartment + "\r\n";
    }
    return out;
}

struct SearchRun {
    QStringList lines;
    QStringList progress;
    bool finished = false;
};

// skip sets skipFilesWithoutIdentifier; stopAfter counts calls to keepGoing, which returns false
// on the stopAfter-th call, so 3 lets two checks pass and stops at the third; a negative value
// never stops.
SearchRun search(const QString &db, const QString &id, bool skip = true, int stopAfter = -1)
{
    SearchRun r;
    int entries = 0;
    KeySearchHooks hooks;
    hooks.progress = [&](const QString &t) { r.progress << t; };
    hooks.found = [&](const QString &l, const QString &) { r.lines << l; };
    hooks.keepGoing = [&] { return stopAfter < 0 || ++entries < stopAfter; };
    KeySearchOptions options;
    options.skipFilesWithoutIdentifier = skip;
    r.finished = SearchDatabase(db, id, hooks, options);
    return r;
}

class KeySearchTest : public ::testing::Test {
protected:
    KeySearchTest()
    {
        db = tmp.file("DBZamkov");
        const QByteArray a = keyId(0xA1);
        const QByteArray b = keyId(0xB2);
        // Lobby holds the B key first and the A key second, so a match must be found past the
        // first key.
        tmp.write("DBZamkov/Lobby.ZM", lockFile({{b + " Other", "1", "", ""}, {a + " Novak Peter", "12", "3", "7"}}));
        // Stored in lower case by hand: still the same key.
        tmp.write("DBZamkov/Block A/Entrance 2/office.zm", lockFile({{a.toLower() + " Kovac Jan", "4", "", "22"}}));
        tmp.write("DBZamkov/Block B/Garage.ZM", lockFile({{b + " Garage man", "", "", ""}}));
        // Not lock files, or not part of the database: never searched.
        tmp.write("DBZamkov/Block A/Office 2026_03_14_10_00.az", lockFile({{a + " Archived", "", "", ""}}));
        tmp.write("DBZamkov/notes.txt", a + " " + a);
        tmp.write("DBZamkov/.hidden.ZM", lockFile({{a + " Hidden", "", "", ""}}));
        tmp.write("outside/Away.ZM", lockFile({{a + " Away", "", "", ""}}));
        ::symlink(tmp.file("outside").toLocal8Bit().constData(), (db + "/Linked").toLocal8Bit().constData());
        ::symlink(tmp.file("outside/Away.ZM").toLocal8Bit().constData(), (db + "/Link.ZM").toLocal8Bit().constData());
        // A key beyond the stored count, and counts the lock itself never loads.
        tmp.write("DBZamkov/Block B/Beyond.ZM", lockFile({{b + " B", "", "", ""}, {a + " Beyond", "", "", ""}}, "1"));
        // Neither of these counts lets the A key they hold be found, yet both files still appear
        // in the progress list.
        tmp.write("DBZamkov/Block B/Huge.ZM", lockFile({{a + " Huge", "", "", ""}}, "1000000000"));
        tmp.write("DBZamkov/Block B/Words.ZM", lockFile({{a + " Words", "", "", ""}}, "abc"));
    }

    TempDir tmp;
    QString db;
};

TEST_F(KeySearchTest, FindsTheKeyInEveryGroupWithOwnerDataInWalkOrder)
{
    const QString id = QString::fromLatin1(keyId(0xA1));
    // Block A comes before Lobby because subfolders are walked before the files of their parent
    // folder.
    const QStringList expected = {"Block A\\Entrance 2\\office\\Kovac Jan 4  22", "Lobby\\Novak Peter 12 3 7"};
    for (const QString &typed : {id, id.toLower()}) {
        // The result must not depend on skipFilesWithoutIdentifier for these files.
        for (bool skip : {true, false}) {
            const SearchRun r = search(db, typed, skip);
            EXPECT_TRUE(r.finished);
            EXPECT_EQ(r.lines, expected) << typed.toStdString() << " skip " << skip;
        }
    }
    const SearchRun other = search(db, QString::fromLatin1(keyId(0xB2)));
    EXPECT_EQ(other.lines,
              QStringList({"Block B\\Beyond\\B   ", "Block B\\Garage\\Garage man   ", "Lobby\\Other 1  "}));
    EXPECT_TRUE(search(db, QString::fromLatin1(keyId(0xC3))).lines.isEmpty());
}

TEST_F(KeySearchTest, ShowsEachFolderAndLockFileAsItGoes)
{
    const SearchRun r = search(db, QString::fromLatin1(keyId(0xA1)));
    // Folders end in a backslash and lock files keep their extension as stored; the archive, text,
    // hidden and linked files are not in the list.
    EXPECT_EQ(r.progress,
              QStringList({"\\", "\\Block A\\", "\\Block A\\Entrance 2\\", "\\Block A\\Entrance 2\\office.zm",
                           "\\Block B\\", "\\Block B\\Beyond.ZM", "\\Block B\\Garage.ZM", "\\Block B\\Huge.ZM",
                           "\\Block B\\Words.ZM", "\\Lobby.ZM"}));
}

TEST_F(KeySearchTest, StopsWhenToldAndKeepsWhatWasFound)
{
    // Checks come after office.zm, after Entrance 2 and after the archive file of Block A.
    const SearchRun stopped = search(db, QString::fromLatin1(keyId(0xA1)), true, 3);
    EXPECT_FALSE(stopped.finished);
    EXPECT_EQ(stopped.lines, QStringList({"Block A\\Entrance 2\\office\\Kovac Jan 4  22"}));
    // Stopping inside Block A means Block B is never entered.
    EXPECT_FALSE(stopped.progress.contains("\\Block B\\"));

    // The first check comes after the first lock file has been searched.
    const SearchRun atOnce = search(db, QString::fromLatin1(keyId(0xA1)), true, 1);
    EXPECT_FALSE(atOnce.finished);
    EXPECT_EQ(atOnce.lines, stopped.lines);
    EXPECT_EQ(atOnce.progress.last(), "\\Block A\\Entrance 2\\office.zm");
}

TEST(KeySearch, MissingDatabaseGivesNothing)
{
    TempDir tmp;
    // A database folder that does not exist counts as a finished search with no lines.
    const SearchRun r = search(tmp.file("none"), QString::fromLatin1(keyId(1)));
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(r.lines.isEmpty());
}

} // namespace
