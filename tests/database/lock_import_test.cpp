/*
 * Tests the lock import from the user's side. Each test writes a source file through source(),
 * queues the prompter's answers before run(), and lets run() build a fresh LockImport that writes
 * into the Group folder. It then checks the bytes written, the exact message texts, and the
 * temporary tree. The prompter, hooks and tmp are shared across the cases inside a test. Because
 * of that, cases clear prompter.prompts and remove earlier output themselves.
 */
#include "database/lock_import.h"

#include "database_fixture.h"
#include "sim/sim_util.h"
#include "support/file_size_limit.h"
#include "support/qstring_print.h"
#include "texts/load_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <unistd.h>

namespace {

using Answer = Prompter::Answer;

// Two distinct key ids sit in every lock section and in the expected output. They show that key
// entries pass through the import unchanged.
const QByteArray kIdA = sim::makeKeyId(0x01, 0xA1);
const QByteArray kIdB = sim::makeKeyId(0x01, 0xB2);

// The lock entries of a section, then two keys.
QByteArray lockSection(const QByteArray &header, const QByteArray &name, const QByteArray &count = "2")
{
    // The header is "Inicializacia" for a lone lock file, or "1", "2", "3" for sections of a group
    // file. Key 1 has every field filled. Key 2 has empty or odd values such as _H2=maybe, which
    // the import must copy verbatim. The count is a parameter so cases can give "0", "-2", "2x" or
    // "1000000000".
    return "[" + header + "]\r\n" + "Popis=" + name + "\r\nPocetKlucov=" + count +
           "\r\nKontaktnaOsoba=Ing. Šťastná\r\nUmiestnenieZOR=vchod\r\nVerziaZOR=12V\r\n"
           "MenoProgramatoraZOR=Novák\r\nHlasovaciMod=ano\r\nCasPoslednejZmenyVUdajoch=3/1/26 9:00:00 AM\r\n"
           "CasPoslednejAktualizacie=3/2/26 9:00:00 AM\r\nDatumInstalacie=1/1/20\r\n"
           "1=" +
           kIdA +
           " Kováč Ján\r\n_P1=note\r\n_H1=TRUE\r\n_PCK1=12\r\n_PO1=3\r\n_CB1=7\r\n"
           "2=" +
           kIdB + " x\r\n_P2=\r\n_H2=maybe\r\n_PCK2=\r\n_PO2=\r\n_CB2=\r\n";
}

// What the import writes for lockSection(..., name) (in Windows-1250).
QByteArray importedLock(const QByteArray &name)
{
    // Compared with lockSection, the version line and PocetKlucov come first, an empty
    // CasArchivovania is added, HlasovaciMod=ano becomes TRUE, and DatumInstalacie is dropped. The
    // name goes into Popis, so a lock imported under a new name carries that name inside as well.
    return "[Inicializacia]\r\nVerziaSuboru=Zamok v3.0\r\nPocetKlucov=2\r\nPopis=" + name +
           "\r\nCasArchivovania=\r\nKontaktnaOsoba=Ing. \x8a\x9d"
           "astn\xe1\r\nUmiestnenieZOR=vchod\r\n"
           "VerziaZOR=12V\r\nMenoProgramatoraZOR=Nov\xe1k\r\nHlasovaciMod=TRUE\r\n"
           "CasPoslednejZmenyVUdajoch=3/1/26 9:00:00 AM\r\nCasPoslednejAktualizacie=3/2/26 9:00:00 AM\r\n"
           "1=" +
           kIdA +
           " Kov\xe1\xe8 J\xe1n\r\n_P1=note\r\n_H1=TRUE\r\n_PCK1=12\r\n_PO1=3\r\n_CB1=7\r\n"
           "2=" +
           kIdB + " x\r\n_P2=\r\n_H2=maybe\r\n_PCK2=\r\n_PO2=\r\n_CB2=\r\n";
}

// Windows-1250 encoding covering only the characters these fixtures use. ASCII is kept, the four
// mapped letters become single bytes, and anything else becomes '?'. For example, "Šť" becomes
// "\x8a\x9d", matching importedLock's contact line.
QByteArray cp1250(const QByteArray &utf8)
{
    QByteArray out;
    for (QChar c : QString::fromUtf8(utf8)) {
        const char16_t u = c.unicode();
        out += u < 0x80    ? char(u)
               : u == u'Š' ? '\x8a'
               : u == u'ť' ? '\x9d'
               : u == u'á' ? '\xe1'
               : u == u'č' ? '\xe8'
                           : '?';
    }
    return out;
}

class LockImportTest : public DatabaseFixture {
protected:
    // The destination folder must exist before any run(), since every import targets group().
    LockImportTest() { QDir().mkpath(ctx.DatabaseDir + "/Group"); }

    QString group() const { return ctx.DatabaseDir + "/Group"; }
    // Every call writes the same path, so each case replaces the previous source rather than
    // adding a file to the tree.
    QString source(const QByteArray &bytes)
    {
        tmp.write("source/import.sz", bytes);
        return tmp.file("source/import.sz");
    }
    // A new LockImport per call shares ctx and hooks. The result is the import's success flag.
    bool run(const QString &file) { return LockImport(ctx, hooks).run(file, group()); }
    QByteArray inGroup(const QString &relative) const { return tmp.read("DBZamkov/Group/" + relative); }

    QStringList tree() const { return tmp.tree(); }

    // Tests set progress here to record each progress text.
    ImportHooks hooks;
};

TEST_F(LockImportTest, SingleLockAndArchiveFileAreCopiedInTheirOrder)
{
    struct Case {
        const char *what;
        QByteArray file;
    };
    const Case cases[] = {
        {"lock file", cp1250(lockSection("Inicializacia", "Office"))},
        {"archive file",
         cp1250("[Inicializacia]\r\nVerziaSuboru=KluceArchiv v1.0\r\nCasArchivovania=3/14/26 9:59 AM\r\n" +
                lockSection("Inicializacia", "Office").mid(17))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the second case would find the first case's Office.ZM and be asked about
        // overwriting.
        QFile::remove(group() + "/Office.ZM");
        prompter.prompts.clear();
        QStringList progress;
        hooks.progress = [&](const QString &t, int, int) { progress << t; };
        const QString file = source(c.file);
        // Yes confirms the import and Ok dismisses the success message, in that order.
        prompter.answer(Answer::Yes);
        prompter.answer(Answer::Ok);
        EXPECT_TRUE(run(file));
        EXPECT_EQ(inGroup("Office.ZM"), importedLock("Office"));
        EXPECT_EQ(prompter.messageTexts(),
                  QStringList({LoadText(1622) + ":\nOffice\n" + LoadText(101), file + "\n" + LoadText(1621)}));
        // The import question defaults to No, so an accidental Enter imports nothing.
        EXPECT_EQ(prompter.prompts[0].defaultButton, Answer::No);
        // Progress is reported once per key, counting up to PocetKlucov.
        EXPECT_EQ(progress, QStringList({"Import \"Office\":1/2", "Import \"Office\":2/2"}));
    }
}

TEST_F(LockImportTest, FilesOfNeitherShapeAreRefused)
{
    struct Case {
        const char *what;
        QByteArray file;
        QString message; // %1 is the path
    };
    // %1 stands for the source path and is filled per case by arg().
    const QString neither = "%1\n " + LoadText(1615);
    const QString noName =
        LoadText(1616) + " \n%1\n" + LoadText(1617) + "\nPopis=\n " + LoadText(1618) + " [Inicializacia]";
    const Case cases[] = {
        {"lock without keys", "[Inicializacia]\r\nPopis=Empty\r\nPocetKlucov=0\r\n", neither},
        {"empty file", "", neither},
        {"binary", QByteArray("\x00\x01\xff\xfe[\x00]=\x00\n", 10), neither},
        {"counts not numbers", "[Inicializacia]\r\nPopis=A\r\nPocetKlucov=many\r\nPocetZamkov=1e3\r\n", neither},
        {"huge line", "[Inicializacia]\r\nPopis=" + QByteArray(3'000'000, 'x') + "\r\n", neither},
        {"no name", "[Inicializacia]\r\nPocetKlucov=2\r\n", noName},
        {"no name in a group", "[Inicializacia]\r\nPocetZamkov=2\r\nPopis=\r\n", noName},
        {"lock count without an absolute value", "[Inicializacia]\r\nPocetZamkov=-9223372036854775808\r\nPopis=B\r\n",
         LoadText(1616) + " \n%1\n" + LoadText(4200) + "\nPocetZamkov=-9223372036854775808\n " + LoadText(1618) +
             " [Inicializacia]"},
    };
    // The source file is created before the snapshot. Later writes then only change its contents,
    // and the tree comparison catches any other file left by a refused import.
    source("");
    const QStringList before = tree();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompter.prompts.clear();
        const QString file = source(c.file);
        EXPECT_FALSE(run(file));
        EXPECT_EQ(prompter.messageTexts(), QStringList({c.message.arg(file)}));
    }
    EXPECT_EQ(tree(), before);

    prompter.prompts.clear();
    // The source folder itself is given instead of a file, which is refused with its own message.
    EXPECT_FALSE(run(tmp.file("source")));
    EXPECT_EQ(prompter.messageTexts(), QStringList({tmp.file("source") + "\n" + LoadText(3802)}));
}

TEST_F(LockImportTest, ExistingNameIsOverwrittenOrImportedUnderANewName)
{
    const QString file = source(cp1250(lockSection("Inicializacia", "Office")));
    // The existing file differs only in case, so the name check must match regardless of case.
    tmp.write("DBZamkov/Group/OFFICE.zm", "old");

    // No, then a new name: the file and its "Popis" take it.
    prompter.answer(Answer::Yes);
    // No refuses the overwrite, then the input answer gives the new name.
    prompter.answer(Answer::No);
    prompter.answerInput("Office 2");
    prompter.answer(Answer::Ok);
    EXPECT_TRUE(run(file));
    EXPECT_EQ(inGroup("Office 2.ZM"), importedLock("Office 2"));
    EXPECT_EQ(inGroup("OFFICE.zm"), "old");
    EXPECT_EQ(prompter.messageTexts()[1], LoadText(1609) + "\nOffice\n" + LoadText(105));
    EXPECT_EQ(prompter.prompts[1].defaultButton, Answer::No);

    // Yes: the existing lock of that name, in whatever case, is replaced.
    prompter.prompts.clear();
    prompter.answer(Answer::Yes);
    // The second Yes accepts the overwrite, which removes OFFICE.zm and writes Office.ZM.
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Ok);
    EXPECT_TRUE(run(file));
    EXPECT_FALSE(QFileInfo::exists(group() + "/OFFICE.zm"));
    EXPECT_EQ(inGroup("Office.ZM"), importedLock("Office"));

    // Cancel, or an empty new name, gives up without a success message.
    for (bool cancel : {true, false}) {
        prompter.prompts.clear();
        prompter.answer(Answer::Yes);
        if (cancel) {
            prompter.answer(Answer::Cancel);
        } else {
            prompter.answer(Answer::No);
            prompter.answerInput("");
        }
        EXPECT_FALSE(run(file));
        EXPECT_EQ(prompter.messageTexts().size(), 2);
    }
}

TEST_F(LockImportTest, OverwriteNeverDeletesAFolderOrFollowsALink)
{
    const QString file = source(cp1250(lockSection("Inicializacia", "Office")));
    // A folder with contents stands where Office.ZM would go. Accepting the overwrite must fail
    // with EISDIR and leave the folder intact.
    QDir().mkpath(group() + "/Office.ZM/inner");
    prompter.answer(Answer::Yes); // import
    prompter.answer(Answer::Yes); // overwrite: a folder is not replaced
    prompter.answer(Answer::Ok);
    EXPECT_FALSE(run(file));
    EXPECT_TRUE(QFileInfo(group() + "/Office.ZM/inner").isDir());
    ASSERT_EQ(prompter.messageTexts().size(), 3);
    EXPECT_EQ(prompter.messageTexts()[2],
              LoadText(1613) + "\n" + group() + "/Office.ZM\n" + QString::fromLocal8Bit(std::strerror(EISDIR)));

    QDir(group() + "/Office.ZM").removeRecursively();
    // A link to a file outside the group replaces the folder. The import must replace the link
    // itself with a plain file and leave the link's target unchanged.
    ASSERT_EQ(::symlink(tmp.file("outside/keep.ZM").toLocal8Bit().constData(),
                        (group() + "/Office.ZM").toLocal8Bit().constData()),
              0);
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Ok);
    EXPECT_TRUE(run(file));
    EXPECT_FALSE(QFileInfo(group() + "/Office.ZM").isSymLink());
    EXPECT_EQ(inGroup("Office.ZM"), importedLock("Office"));
    EXPECT_EQ(tmp.read("outside/keep.ZM"), "[Inicializacia]\r\nPopis=keep\r\n");
}

TEST_F(LockImportTest, GroupFileMakesAFolderWithItsLocks)
{
    // A negative PocetZamkov is still taken as a group. Section 3 has zero keys, yet inside a
    // group it is written, unlike a lone lock without keys, which is refused.
    const QByteArray groupFile =
        "[Inicializacia]\r\nPocetZamkov=-3\r\nPopis=Block A\r\n" +
        cp1250(lockSection("1", "Gate") + lockSection("2", "Office") + lockSection("3", "Empty", "0"));
    const QString file = source(groupFile);
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Ok);
    EXPECT_TRUE(run(file));
    EXPECT_EQ(prompter.messageTexts(),
              QStringList({LoadText(1619) + ":\nBlock A\n" + LoadText(101), file + "\n" + LoadText(1621)}));
    EXPECT_EQ(inGroup("Block A/Gate.ZM"), importedLock("Gate"));
    EXPECT_EQ(inGroup("Block A/Office.ZM"), importedLock("Office"));
    EXPECT_TRUE(
        inGroup("Block A/Empty.ZM").startsWith("[Inicializacia]\r\nVerziaSuboru=Zamok v3.0\r\nPocetKlucov=0\r\n"));

    // The folder exists now: refused, nothing imported.
    const QStringList before = tree();
    prompter.prompts.clear();
    prompter.answer(Answer::Yes);
    EXPECT_FALSE(run(file));
    // The group folder from the first run makes the second refuse with EEXIST before any lock is
    // written.
    EXPECT_EQ(prompter.messageTexts()[1], LoadText(1620) + "\nBlock A\n" + QString::fromLocal8Bit(strerror(EEXIST)));
    EXPECT_EQ(tree(), before);
}

TEST_F(LockImportTest, GroupImportStopsAtTheFirstLockGivenUpOrRefused)
{
    struct Case {
        const char *what;
        QByteArray second; // section 2; sections 1 and 3 are fine
        std::vector<Answer> answers;
        QString lastMessage;
    };
    // The first %1 is left in place by arg("%1", ...) so the source path can be filled in later.
    const QString part2 = " \n%1\n%2\n " + LoadText(1618) + " [2]";
    const Case cases[] = {
        {"overwrite cancelled",
         lockSection("2", "One"),
         {Answer::Yes, Answer::Cancel},
         LoadText(1609) + "\nOne\n" + LoadText(105)},
        {"no name",
         "[2]\r\nPocetKlucov=1\r\n",
         {Answer::Yes, Answer::Ok},
         LoadText(1616) + part2.arg("%1", LoadText(1617) + "\nPopis=")},
        {"negative key count",
         lockSection("2", "Two", "-2"),
         {Answer::Yes, Answer::Ok},
         LoadText(1616) + part2.arg("%1", LoadText(3801) + "\nPocetKlucov=-2")},
        {"key count not a number",
         lockSection("2", "Two", "2x"),
         {Answer::Yes, Answer::Ok},
         LoadText(1616) + part2.arg("%1", LoadText(3801) + "\nPocetKlucov=2x")},
        {"absurd key count",
         lockSection("2", "Two", "1000000000"),
         {Answer::Yes, Answer::Ok},
         LoadText(1616) + part2.arg("%1", LoadText(3801) + "\nPocetKlucov=1000000000")},
        {"missing section",
         "",
         {Answer::Yes, Answer::Ok},
         LoadText(1616) + part2.arg("%1", LoadText(1617) + "\nPopis=")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(group() + "/Block").removeRecursively();
        // A count of 1000000000 in the header still imports. Section 1 is always fine and section
        // 3 is never reached once section 2 stops the import.
        const QString file = source("[Inicializacia]\r\nPocetZamkov=1000000000\r\nPopis=Block\r\n" +
                                    cp1250(lockSection("1", "One") + c.second + lockSection("3", "Three")));
        prompter.prompts.clear();
        for (Answer a : c.answers)
            prompter.answer(a);
        EXPECT_FALSE(run(file));
        // Only the first lock was made (with its history beside it).
        EXPECT_EQ(QDir(group() + "/Block").entryList({"*.ZM"}, QDir::Files), QStringList({"One.ZM"}));
        // The overwrite case's last message holds no path, so arg() is applied only when %1
        // remains.
        const QString expected = c.lastMessage.contains("%1") ? c.lastMessage.arg(file) : c.lastMessage;
        EXPECT_EQ(prompter.messageTexts().last(), expected);
    }
}

TEST_F(LockImportTest, NamesFromTheFileNeverReachOutsideTheGroup)
{
    // Each name either leaves the group folder, is hidden or a dot name, holds a separator,
    // control, C1 or NUL byte, or is 300 characters long.
    const QByteArray hostile[] = {"../evil",
                                  "..",
                                  ".",
                                  ".hidden",
                                  "/tmp/evil",
                                  "a/b",
                                  "a\\b",
                                  "..\\..\\evil",
                                  "x\x01y",
                                  "c1\x81"
                                  "control",
                                  "c1\x90",
                                  QByteArray("nul\0x", 5),
                                  QByteArray(300, 'n')};
    source("");
    const QStringList before = tree();
    for (const QByteArray &name : hostile) {
        SCOPED_TRACE(name.toStdString());
        // Values longer than 254 characters are shown cut to 254, so the expected text is cut the
        // same way.
        const QString shown = QString::fromLatin1(name).left(254); // as long as a profile value can be

        // A lock: refused, and a new name is asked for; no answer ends it.
        prompter.prompts.clear();
        const QString lock = source("[Inicializacia]\r\nPopis=" + name + "\r\nPocetKlucov=1\r\n");
        prompter.answer(Answer::Yes);
        prompter.answer(Answer::Ok);
        prompter.answerInputCancel();
        EXPECT_FALSE(run(lock));
        // Three prompts: the import question, the refusal with text 3800, and the request for a
        // new name, which is cancelled.
        ASSERT_EQ(prompter.prompts.size(), 3u);
        EXPECT_EQ(prompter.prompts[1].text, LoadText(3800) + "\n" + shown);
        EXPECT_EQ(prompter.prompts[2].text, LoadText(1611));

        // The same name for a group, and for a lock inside a group.
        prompter.prompts.clear();
        const QString asGroup = source("[Inicializacia]\r\nPocetZamkov=1\r\nPopis=" + name + "\r\n");
        prompter.answer(Answer::Yes);
        EXPECT_FALSE(run(asGroup));
        // A group name is refused outright, with no new name asked, and nothing is created.
        EXPECT_EQ(prompter.messageTexts().last(), LoadText(1620) + "\n" + shown + "\n" + LoadText(3800));
        EXPECT_EQ(tree(), before);
    }

    // A hostile lock name inside a group file can be given a new name.
    const QString file =
        source("[Inicializacia]\r\nPocetZamkov=1\r\nPopis=G\r\n" + cp1250(lockSection("1", "../../outside/keep")));
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Ok);
    prompter.answerInput("Safe");
    prompter.answer(Answer::Ok);
    EXPECT_TRUE(run(file));
    EXPECT_EQ(inGroup("G/Safe.ZM"), importedLock("Safe"));
    EXPECT_EQ(tmp.read("outside/keep.ZM"), "[Inicializacia]\r\nPopis=keep\r\n");
}

TEST_F(LockImportTest, FailedWriteLeavesNoLockBehind)
{
    // The disk fills up while the new lock is written.
    const QString file = source(cp1250(lockSection("Inicializacia", "Office")));
    prompter.answer(Answer::Yes);
    // fullDisk makes the write of the new lock fail, as the EFBIG text in the expected message
    // shows. It is lifted before the checks.
    FileSizeLimit fullDisk(16);
    EXPECT_FALSE(run(file));
    fullDisk.lift();
    EXPECT_EQ(prompter.messageTexts().last(),
              LoadText(1613) + "\n" + group() + "/Office.ZM\n" + QString::fromLocal8Bit(std::strerror(EFBIG)));
    // Hidden entries are listed too, so a half-written or temporary file left in the group would
    // fail this check.
    EXPECT_TRUE(QDir(group()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
