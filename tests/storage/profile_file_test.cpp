/*
 * Tests the INI-style profile access under the lock files. IniRead and IniReadBool read one entry
 * from the file as it is now. IniWrite and IniWriteBool rewrite one entry and write the file
 * through a copy that then takes its place. ProfileBatch lets calls on one file share an in-memory
 * copy, written on commit, on IniFlush or when the last batch ends. The cases check the lookup
 * rules, the bytes a write leaves, the Windows-1250 code page, failures that must keep the old
 * file, nesting of batches, folder creation and the removal of leftover copies.
 */
#include "storage/profile_file.h"
#include "storage/save_copy_names.h"

#include "support/ended_process.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <ctime>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString S = QStringLiteral("Inicializacia");

// Asserts inside a void helper, so a failed chmod ends only this call, not the test.
void setMode(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

TEST(IniRead, MissingFileGivesEmptyAndCreatesNothing)
{
    TempDir dir;
    EXPECT_EQ(IniRead(S, "PocetKlucov", dir.file("none.ZM")), QString());
    EXPECT_FALSE(QFileInfo::exists(dir.file("none.ZM")));
    // Neither an empty path nor a folder counts as a file to read.
    EXPECT_EQ(IniRead(S, "x", ""), QString());
    EXPECT_EQ(IniRead(S, "x", dir.path()), QString()); // a folder, not a file
}

TEST(IniRead, ValuesAsTheFormatReturnsThem)
{
    TempDir dir;
    const QString longValue(300, u'x');
    // The file mixes an entry before any section, a lower-case section, quoted and blank-padded
    // values, a 300-character value, a repeated key, a comment, a line without '=', a second
    // section of the same name, and lines ending in LF or in nothing.
    dir.write("a.ini", "top=before any section\r\n"
                       "[Other]\r\nKey=other section\r\n"
                       "[inicializacia]\r\n"
                       "Plain=abc\r\n"
                       "Blanks=  \t abc  \r\n"
                       "Double=\" quoted \"\r\n"
                       "Single='x'\r\n"
                       "Unpaired=\"x'\r\n"
                       "Inner=a\"b\"\r\n"
                       "Empty=\r\n"
                       "  Spaced Key  = v \r\n"
                       "Eq=a=b\r\n"
                       "Long=" +
                           longValue.toLatin1() +
                           "\r\n"
                           "LongQuoted=\"" +
                           longValue.toLatin1() +
                           "\"\r\n"
                           "plain=second of the same key\r\n"
                           "; Comment=no\r\n"
                           "NoEquals\r\n"
                           "[INICIALIZACIA]\r\nLater=second section of the same name\r\n"
                           "Unix=lf\n"
                           "Last=no line end");
    const QString f = dir.file("a.ini");
    struct Case {
        QString section, key, value;
    } cases[] = {
        {S, "Plain", "abc"},
        {S, "PLAIN", "abc"}, // names ignore case, the first entry wins
        {"  iniCIALIZACIA ", "plain", "abc"},
        {S, "Blanks", "abc"},
        {S, "Double", " quoted "},
        {S, "Single", "x"},
        {S, "Unpaired", "\"x'"},
        {S, "Inner", "a\"b\""},
        {S, "Empty", ""},
        {S, "Spaced Key", "v"},
        {S, "Eq", "a=b"},
        {S, "Long", longValue.left(254)},
        {S, "LongQuoted", longValue.left(254)},
        {S, "; Comment", ""},
        {S, "NoEquals", ""},
        {S, "Later", ""}, // only the first section of a name counts
        {S, "top", ""},
        {S, "Key", ""},
        {"Other", "key", "other section"},
        {"Missing", "Plain", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IniRead(c.section, c.key, f), c.value) << c.key.toStdString();
}

TEST(IniReadBool, Words)
{
    TempDir dir;
    dir.write("b.ini",
              "[s]\r\na=yes\r\nb= Y \r\nc=Ano\r\nd=nie\r\ne=1\r\nf=0\r\ng=\r\nh=TRUE\r\ni=false\r\nj=n\r\nk=a\r\n");
    const QString f = dir.file("b.ini");
    // yes, Y, Ano, a and TRUE read as true, and nie, n and false read as false, with blanks and
    // case ignored. 1, 0, an empty value and a missing key give the default, checked with both
    // defaults.
    struct Case {
        const char *key;
        int expect; // 1 true, 0 false, -1 the default
    } cases[] = {{"a", 1},  {"b", 1}, {"c", 1}, {"d", 0}, {"e", -1}, {"f", -1},
                 {"g", -1}, {"h", 1}, {"i", 0}, {"j", 0}, {"k", 1},  {"missing", -1}};
    for (const Case &c : cases) {
        for (bool def : {false, true}) {
            const bool expected = c.expect < 0 ? def : c.expect == 1;
            EXPECT_EQ(IniReadBool("S", c.key, f, def), expected) << c.key << " default " << def;
        }
    }
}

TEST(IniWrite, NewFileHoldsTheSectionAndTheEntry)
{
    TempDir dir;
    const QString f = dir.file("new.ZM");
    // A new file gets the section header and the entry with CR LF line ends. A new section is
    // added at the end of the file.
    ASSERT_TRUE(IniWrite(S, "PocetKlucov", "0", f));
    EXPECT_EQ(dir.read("new.ZM"), QByteArray("[Inicializacia]\r\nPocetKlucov=0\r\n"));
    ASSERT_TRUE(IniWriteBool("Dalsia", "HlasovaciMod", true, f));
    EXPECT_EQ(dir.read("new.ZM"), QByteArray("[Inicializacia]\r\nPocetKlucov=0\r\n[Dalsia]\r\nHlasovaciMod=TRUE\r\n"));
}

TEST(IniWrite, ReplacesInPlaceAndAddsAfterTheLastEntry)
{
    TempDir dir;
    // The head comment holds a non-ASCII byte; lines the writes do not touch must keep their
    // bytes.
    const QByteArray before = "; head \x98 odd\r\n"
                              "[Inicializacia]\r\n"
                              "Popis=Dom\r\n"
                              "  pocetklucov = 5 \r\n"
                              "Note=x\n"
                              "\r\n"
                              "; trailing comment\r\n"
                              "[Dalsia]\r\n"
                              "A=1";
    dir.write("f.ini", before);
    const QString f = dir.file("f.ini");
    // A replaced line is rewritten as Key=value in the call's spelling, without blanks, but keeps
    // its own line end, which is LF for Note.
    ASSERT_TRUE(IniWrite("INICIALIZACIA", "PocetKlucov", "3", f));
    ASSERT_TRUE(IniWrite(S, "Note", "y", f));
    // A new key goes after the section's last entry, before the blank line and the comment. Its
    // leading blank is written but trimmed when read.
    ASSERT_TRUE(IniWrite(S, "New", " lead", f));
    EXPECT_EQ(dir.read("f.ini"), QByteArray("; head \x98 odd\r\n"
                                            "[Inicializacia]\r\n"
                                            "Popis=Dom\r\n"
                                            "PocetKlucov=3\r\n"
                                            "Note=y\n"
                                            "New= lead\r\n"
                                            "\r\n"
                                            "; trailing comment\r\n"
                                            "[Dalsia]\r\n"
                                            "A=1"));
    EXPECT_EQ(IniRead(S, "new", f), "lead");
    // The last line keeps its missing line end when replaced, and gets one
    // when something follows it.
    ASSERT_TRUE(IniWrite("Dalsia", "A", "2", f));
    EXPECT_TRUE(dir.read("f.ini").endsWith("[Dalsia]\r\nA=2"));
    ASSERT_TRUE(IniWrite("Dalsia", "B", "3", f));
    EXPECT_TRUE(dir.read("f.ini").endsWith("[Dalsia]\r\nA=2\r\nB=3\r\n"));
}

TEST(IniWrite, TextsGoThroughWindows1250)
{
    TempDir dir;
    const QString f = dir.file("t.ini");
    ASSERT_TRUE(IniWrite(S, "Popis", QString::fromUtf8("Šťastná Žofia → Ďurčo"), f));
    EXPECT_EQ(dir.read("t.ini"), QByteArray("[Inicializacia]\r\nPopis=\x8A\x9D"
                                            "astn\xE1 \x8E"
                                            "ofia ? \xCF"
                                            "ur\xE8o\r\n"));
    // Characters the code page lacks are written as '?', so the value read back differs from the
    // one written.
    EXPECT_EQ(IniRead(S, "popis", f), QString::fromUtf8("Šťastná Žofia ? Ďurčo"));
    // A line break in a value cannot make entries of its own.
    ASSERT_TRUE(IniWrite(S, "Note", "a\r\nPopis=b\nc", f));
    // Each CR and each LF becomes one blank, so CR LF gives two.
    EXPECT_EQ(IniRead(S, "Note", f), "a  Popis=b c");
    EXPECT_EQ(IniRead(S, "Popis", f), QString::fromUtf8("Šťastná Žofia ? Ďurčo"));
    // Names that cannot stand in the format are refused.
    const QByteArray bytes = dir.read("t.ini");
    EXPECT_FALSE(IniWrite(S, "a=b", "v", f));
    EXPECT_FALSE(IniWrite(S, "", "v", f));
    EXPECT_FALSE(IniWrite("a]b", "k", "v", f));
    EXPECT_FALSE(IniWrite(S, "a\nb", "v", f));
    // A key read back as a section header or a comment would hide entries.
    for (const char *key : {"[Inicializacia]", " [T", ";Popis", "\t;x"}) {
        EXPECT_FALSE(IniWrite(S, key, "v", f)) << key;
        // The same refusal holds while a batch is open.
        ProfileBatch batch(f);
        EXPECT_FALSE(IniWrite(S, key, "v", f)) << key;
    }
    // Brackets inside a key are allowed, since the key does not start with one.
    EXPECT_TRUE(IniWrite(S, "a[1]", "v", f));
    EXPECT_EQ(IniRead(S, "a[1]", f), "v");
    EXPECT_EQ(dir.read("t.ini"), bytes + "a[1]=v\r\n");
}

TEST(IniWrite, EachCallSeesTheFileAsItIsNow)
{
    TempDir dir;
    const QString f = dir.file("c.ini");
    ASSERT_TRUE(IniWrite(S, "A", "1", f));
    dir.write("c.ini", "[Inicializacia]\r\nA=changed elsewhere\r\nB=2\r\n");
    // Outside a batch, every read and write goes to the file afresh, so a change made by another
    // writer is kept and built on.
    EXPECT_EQ(IniRead(S, "A", f), "changed elsewhere");
    ASSERT_TRUE(IniWrite(S, "C", "3", f));
    EXPECT_EQ(dir.read("c.ini"), QByteArray("[Inicializacia]\r\nA=changed elsewhere\r\nB=2\r\nC=3\r\n"));
}

TEST(IniWrite, FailuresLeaveTheOldFile)
{
    TempDir dir;
    const QByteArray old = "[Inicializacia]\r\nA=old\r\n";

    // A missing folder is not created.
    EXPECT_FALSE(IniWrite(S, "A", "x", dir.file("missing/f.ini")));
    // Neither the missing folder nor a file in it is created.
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
    EXPECT_FALSE(IniWrite(S, "A", "x", ""));

    // A read-only file. Root could write it: the program's own look at the
    // mode bits refuses it, and that is what these two cases check.
    dir.write("ro.ini", old);
    setMode(dir.file("ro.ini"), 0444);
    EXPECT_FALSE(IniWrite(S, "A", "x", dir.file("ro.ini")));
    EXPECT_EQ(dir.read("ro.ini"), old);

    // A read-only folder: neither the old file nor a new one changes.
    QDir().mkpath(dir.file("rodir"));
    dir.write("rodir/f.ini", old);
    setMode(dir.file("rodir"), 0555);
    EXPECT_FALSE(IniWrite(S, "A", "x", dir.file("rodir/f.ini")));
    EXPECT_FALSE(IniWrite(S, "A", "x", dir.file("rodir/new.ini")));
    {
        ProfileBatch batch(dir.file("rodir/f.ini"));
        EXPECT_FALSE(IniWrite(S, "A", "x", dir.file("rodir/f.ini")));
        // Inside a batch the write is refused at once and nothing is queued, so the commit
        // succeeds.
        EXPECT_TRUE(batch.commit()); // nothing was pending
    }
    setMode(dir.file("rodir"), 0755);
    EXPECT_EQ(dir.read("rodir/f.ini"), old);
    EXPECT_FALSE(QFileInfo::exists(dir.file("rodir/new.ini")));
    // No new file or temporary copy is left in the folder.
    EXPECT_EQ(QDir(dir.file("rodir")).entryList(QDir::Files | QDir::Hidden), QStringList{"f.ini"});

    // A folder where the file should be.
    QDir().mkpath(dir.file("isdir.ini"));
    EXPECT_FALSE(IniWrite(S, "A", "x", dir.file("isdir.ini")));

    // A disk that fills up in the middle of the write: the file size limit
    // cuts it short, as a full disk would.
    dir.write("full.ini", old);
    {
        // The limit is the old file's size, so writing the longer content fails partway, and the
        // old file keeps its bytes.
        const FileSizeLimit fullDisk(rlim_t(old.size()));
        EXPECT_FALSE(IniWrite(S, "A", QString(200, u'x'), dir.file("full.ini")));
    }
    EXPECT_EQ(dir.read("full.ini"), old);
}

TEST(IniWrite, ABatchThatCannotWriteReportsItAndKeepsTheOldFile)
{
    // The disk refuses the batch's write halfway through, and has room again
    // when the batch ends: what was reported as not written stays unwritten.
    TempDir dir;
    const QByteArray old = "[Inicializacia]\r\nA=old\r\n";
    dir.write("full.ini", old);
    const QString f = dir.file("full.ini");
    {
        ProfileBatch batch(f);
        // Inside the batch the write succeeds in memory, and reads see it.
        EXPECT_TRUE(IniWrite(S, "A", "new", f));
        EXPECT_EQ(IniRead(S, "A", f), "new");
        // A limit of 8 bytes makes the commit's write fail. Lifting it before the batch ends
        // checks that the end does not write the rejected content again.
        FileSizeLimit fullDisk(8);
        EXPECT_FALSE(batch.commit());
        fullDisk.lift();
    }
    EXPECT_EQ(dir.read("full.ini"), old);
    // No copy is left beside the file, and once the batch is gone, reads see the file again.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"full.ini"});
    EXPECT_EQ(IniRead(S, "A", f), "old");
}

TEST(ProfileBatch, GivesTheSameBytesAsSingleWrites)
{
    TempDir dir;
    const QByteArray start = "; kept\r\n[Inicializacia]\r\nPopis=Dom\r\n1=old\r\n\r\n[Dalsia]\r\nX=1";
    dir.write("single.ini", start);
    dir.write("batch.ini", start);
    // Applies a fixed series of writes to one file: repeated keys, a section in another case and a
    // new section.
    auto writeAll = [](const QString &f) {
        IniWrite(S, "1", "0000000000000000 Ďurčo", f);
        IniWrite(S, "_P1", "pozn", f);
        IniWrite("dalsia", "Y", "2", f);
        IniWrite(S, "POPIS", "Nový", f);
        IniWriteBool("Tretia", "HlasovaciMod", false, f);
        IniWrite(S, "_P1", "iná", f);
        IniWrite("Dalsia", "X", "3", f);
        IniWrite(S, "Sipka", "a→b", f); // lost to the code page at once, also in a batch
        IniWrite(S, "Sipka", "c", f);
    };
    writeAll(dir.file("single.ini"));
    {
        ProfileBatch batch(dir.file("batch.ini"));
        writeAll(dir.file("batch.ini"));
        // Reads inside the batch see its pending values, with the key matched ignoring case.
        EXPECT_EQ(IniRead(S, "_p1", dir.file("batch.ini")), QString::fromUtf8("iná"));
        IniWrite(S, "Novy", "x→y", dir.file("batch.ini"));
        EXPECT_EQ(IniRead(S, "Novy", dir.file("batch.ini")), "x?y");
        EXPECT_EQ(dir.read("batch.ini"), start); // nothing written yet
        EXPECT_TRUE(batch.commit());
    }
    IniWrite(S, "Novy", "x→y", dir.file("single.ini"));
    // The batch's single write gives the same bytes as the separate writes.
    EXPECT_EQ(dir.read("batch.ini"), dir.read("single.ini"));
}

TEST(ProfileBatch, ReadsTheFileOnceAndWritesOnCommitOrEnd)
{
    TempDir dir;
    const QString f = dir.file("b.ini");
    dir.write("b.ini", "[Inicializacia]\r\nA=1\r\n");
    {
        // The batch takes its copy when it starts. The change written right after is not seen and
        // is overwritten by the batch's write.
        ProfileBatch batch(f);
        dir.write("b.ini", "[Inicializacia]\r\nA=changed\r\n");
        EXPECT_EQ(IniRead(S, "A", f), "1"); // the batch's copy
        IniWrite(S, "B", "2", f);
        // IniFlush writes the pending entries while the batch stays open.
        IniFlush(f);
        EXPECT_EQ(dir.read("b.ini"), QByteArray("[Inicializacia]\r\nA=1\r\nB=2\r\n"));
        IniWrite(S, "C", "3", f);
    } // no commit: the end writes
    EXPECT_EQ(dir.read("b.ini"), QByteArray("[Inicializacia]\r\nA=1\r\nB=2\r\nC=3\r\n"));
    // With no writes, a batch writes nothing and creates nothing.
    {
        // A batch with no writes leaves a missing file missing, and its commit still succeeds.
        ProfileBatch batch(dir.file("none.ini"));
        EXPECT_EQ(IniRead(S, "A", dir.file("none.ini")), QString());
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("none.ini")));
    IniFlush(f); // outside a batch: nothing pending, nothing happens
}

TEST(ProfileBatch, NestedAndDifferentlySpelledShareOneState)
{
    TempDir dir;
    QDir().mkpath(dir.file("sub"));
    const QString f = dir.file("sub/n.ini");
    // One file spelled three ways: absolute, with ../ and a doubled slash, and relative to the
    // current folder. All three reach one batch state.
    const QString other = dir.path() + "/sub/../sub//n.ini";
    const QString relative = QDir::current().relativeFilePath(f);
    {
        ProfileBatch outer(f);
        IniWrite(S, "A", "1", other);
        {
            ProfileBatch inner(relative);
            EXPECT_EQ(IniRead(S, "a", relative), "1");
            IniWrite(S, "B", "2", relative);
            // The inner batch joins the outer one. Its commit succeeds but writes nothing, as the
            // missing file just after shows.
            EXPECT_TRUE(inner.commit()); // joined: the outer batch writes
        }
        EXPECT_FALSE(QFileInfo::exists(f));
        IniWrite(S, "C", "3", f);
        EXPECT_EQ(IniRead(S, "B", other), "2");
        IniFlush(relative);
        EXPECT_EQ(dir.read("sub/n.ini"), QByteArray("[Inicializacia]\r\nA=1\r\nB=2\r\nC=3\r\n"));
        IniWrite(S, "D", "4", f);
        // After a commit the outer batch stays open, and the write that follows is written when
        // the batch ends.
        EXPECT_TRUE(outer.commit());
        EXPECT_EQ(dir.read("sub/n.ini"), QByteArray("[Inicializacia]\r\nA=1\r\nB=2\r\nC=3\r\nD=4\r\n"));
        IniWrite(S, "E", "5", f);
    }
    EXPECT_EQ(dir.read("sub/n.ini"), QByteArray("[Inicializacia]\r\nA=1\r\nB=2\r\nC=3\r\nD=4\r\nE=5\r\n"));
    // After the last batch every call goes to the file again.
    dir.write("sub/n.ini", "[Inicializacia]\r\nA=outside\r\n");
    EXPECT_EQ(IniRead(S, "A", other), "outside");
}

TEST(CreateFolderPath, CreatesEveryLevel)
{
    TempDir dir;
    // Returns 0 or an errno value. 0 means the folders were made or already exist, with or without
    // a trailing slash. EEXIST means a file stands at the path, ENOTDIR means a file lies on the
    // way, and ENOENT means the path is empty.
    EXPECT_EQ(CreateFolderPath(dir.file("a/b/c")), 0);
    EXPECT_TRUE(QFileInfo(dir.file("a/b/c")).isDir());
    EXPECT_EQ(CreateFolderPath(dir.file("a/b/c")), 0); // existing counts as success
    EXPECT_EQ(CreateFolderPath(dir.file("a/b/d/")), 0);
    EXPECT_TRUE(QFileInfo(dir.file("a/b/d")).isDir());
    dir.write("file", "x");
    EXPECT_EQ(CreateFolderPath(dir.file("file")), EEXIST);
    EXPECT_EQ(CreateFolderPath(dir.file("file/sub")), ENOTDIR);
    EXPECT_EQ(CreateFolderPath(""), ENOENT);
}

// What a save interrupted between writing its copy and renaming it leaves:
// only this PC's copies of processes that are gone, nothing a user keeps.
TEST(IniWrite, RemovesStaleCopiesOfTheFileItWrites)
{
    TempDir dir;
    const QString f = dir.file("t.ini");
    const qint64 child = EndedProcessId();
    const QString host = ThisHostName();
    // A copy name is the file name, .zor-, the host, a process id and eight characters. dead
    // matches this file, this host and the ended process; each other name differs in one of these
    // or does not follow the form.
    const QString dead = QStringLiteral("t.ini.zor-%1-%2-Ab12Cd34").arg(host).arg(child);
    const QString alive = QStringLiteral("t.ini.zor-%1-%2-Ab12Cd34").arg(host).arg(QCoreApplication::applicationPid());
    const QString otherPC = QStringLiteral("t.ini.zor-PC-Sklad-%1-Ab12Cd34").arg(child);
    const QString otherFile = QStringLiteral("other.ini.zor-%1-%2-Ab12Cd34").arg(host).arg(child);
    for (const QString &name : {dead, alive, otherPC, otherFile, QStringLiteral("t.ini.Ab12Cd"),
                                QStringLiteral("t.ini.backup"), QStringLiteral("t.ini.zaloha")})
        dir.write(name, "copy");
    // A link named like a dead copy of this file is kept, and the file it points at is not
    // touched.
    const QString link = QStringLiteral("t.ini.zor-%1-%2-Lnk12345").arg(host).arg(child);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(dir.file(otherFile)).constData(), QFile::encodeName(dir.file(link)).constData()),
        0);
    ASSERT_TRUE(IniWrite(S, "A", "1", f));
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::System);
    left.sort();
    // Only dead is gone. The live process's copy, the other PC's, the other file's, the link and
    // the names of other forms all remain.
    QStringList expected = {alive, otherPC, otherFile, link, "t.ini", "t.ini.Ab12Cd", "t.ini.backup", "t.ini.zaloha"};
    expected.sort();
    EXPECT_EQ(left, expected);
}
