// Every file the program writes, written on a disk that fills up halfway:
// each writer says so with the system's reason, and the old file stays
// byte for byte with no copy left beside it.

#include "archive/archive_file.h"
#include "archive/key_list_export.h"
#include "core/app_context.h"
#include "database/lock_import.h"
#include "reports/attendance.h"
#include "storage/atomic_file.h"
#include "storage/csv_file.h"
#include "storage/current_lock.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "storage/windows1250.h"
#include "support/fake_clock.h"
#include "support/file_size_limit.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "warnings/warning_list.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Far below what every writer here writes, far above every old file.
constexpr rlim_t kDiskLeft = 2048;

// Eight zeros and the number as eight upper-case hex digits, 16 characters in all: 26 gives
// "000000000000001A".
QString identifier(int i)
{
    return QStringLiteral("00000000%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
}

KeyList manyKeys()
{
    // Entry 0 is an empty record; the 60 real keys follow at indexes 1 to 60.
    KeyList keys{KeyRecord{}};
    for (int i = 1; i <= 60; ++i)
        keys.append(KeyRecord{identifier(i), QStringLiteral("Owner %1").arg(i),
                              QStringLiteral("a note on key %1").arg(i), false, QString::number(i), QString(),
                              QString()});
    return keys;
}

class EveryFileWriter : public ::testing::Test {
public:
    void SetUp() override
    {
        // A fixed Slovak locale makes the formatted dates the same on every machine; TearDown
        // restores the system one.
        DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
        ctx.DatabaseDir = dir.file("DBZamkov");
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        // The Group folder must exist before a lock file can be written in it.
        QDir().mkpath(ctx.DatabaseDir + "/Group");
    }
    void TearDown() override { DateFormats::setLocale(QLocale::system()); }

    // The text of the last prompt shown, empty when the writer showed none.
    QString lastMessage() const { return prompter.prompts.empty() ? QString() : prompter.prompts.back().text; }

    TempDir dir;
    ScriptedPrompter prompter;
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(10, 0))};
    AppContext ctx;
};

} // namespace

TEST_F(EveryFileWriter, AFullDiskIsReportedAndLeavesTheOldFileWhole)
{
    // Short enough that every old file fits well within the limit.
    const QByteArray oldLock = "[Inicializacia]\r\nPopis=Office\r\nPocetKlucov=0\r\n";
    struct Case {
        const char *writer;
        QString file; // relative to the test folder
        // Writes over the file; returns what the user or the caller is told.
        std::function<QString(EveryFileWriter &)> write;
        // What the writer reads, made while the disk still has room.
        std::function<void(EveryFileWriter &)> prepare = [](EveryFileWriter &) {};
    };
    const Case cases[] = {
        {"settings", "ModulZOR.INI",
         [](EveryFileWriter &t) {
             // A 4000-character value alone is more than the 2048 bytes left.
             return IniWrite("Inicializacia", "Long", QString(4000, u'x'), t.dir.file("ModulZOR.INI"))
                        ? QString()
                        : ProfileWriteError();
         }},
        {"lock file", "DBZamkov/Group/Office.ZM",
         [](EveryFileWriter &t) {
             QString failure;
             SaveLockFile(t.dir.file("DBZamkov/Group/Office.ZM"), manyKeys(), t.clock.now(), &failure,
                          t.ctx.DatabaseDir);
             return failure;
         }},
        {"archive", "Office.az",
         [](EveryFileWriter &t) {
             return WriteArchiveFile(t.dir.file("DBZamkov/Group/Office.ZM"), manyKeys(), t.clock.now(),
                                     t.dir.file("Archiv.tmp"), t.dir.file("Office.az"))
                 .reason;
         }},
        {"key list export", "Office.TXT",
         [](EveryFileWriter &t) {
             CurrentLock lock;
             lock.NazovSuboruZamkov = t.dir.file("DBZamkov/Group/Office.ZM");
             lock.keys = manyKeys();
             t.prompter.answerFile(t.dir.file("Office.TXT"));
             // Declines a second try so the export ends after the first failure.
             t.prompter.answer(Prompter::Answer::No); // no second try
             ExportKeyListText(t.prompter, t.clock, t.dir.file("ModulZOR.INI"), lock);
             return t.lastMessage();
         }},
        {"CSV export", "export.csv",
         [](EveryFileWriter &t) {
             QList<QStringList> rows;
             // 300 rows make the CSV far larger than the limit.
             for (int i = 0; i < 300; ++i)
                 rows << QStringList{QString::number(i), QStringLiteral("a row of the export")};
             QString failure;
             WriteCsvFile(t.dir.file("export.csv"), CsvDocument({"Number", "Text"}, rows), &failure);
             return failure;
         }},
        {"attendance", "doch.txt",
         [](EveryFileWriter &t) {
             AttendanceRequest request;
             request.registerFile = t.dir.file("Office.log");
             request.keys = manyKeys();
             request.start = QDateTime(QDate(2026, 2, 1), QTime(0, 0));
             request.finish = QDateTime(QDate(2026, 2, 28), QTime(0, 0));
             request.now = t.clock.now();
             request.outputFile = t.dir.file("doch.txt");
             return GenerateAttendance(request).error;
         },
         [](EveryFileWriter &t) {
             QByteArray log;
             // 28 days times 3 times times 3 keys give 252 register lines for the report to read.
             for (int day = 1; day <= 28; ++day)
                 for (const char *time : {"7:58", "12:01", "16:30"})
                     for (const char *key : {"Owner 1 1", "Owner 2 2", "Owner 3 3"})
                         log += QByteArray::number(day) + ".2.2026\t" + time + '\t' + key + "\r\n";
             t.dir.write("Office.log", log);
         }},
        {"warnings", "alarm",
         [](EveryFileWriter &t) {
             Warnings warnings(t.dir.file("ModulZOR.INI"), t.dir.file("alarm"), &t.prompter);
             for (int i = 1; i <= 60; ++i)
                 warnings.add(identifier(i), QStringLiteral("a warning long enough to fill the file %1").arg(i));
             // SaveWarnings reports its failure through the prompter, so the message is the text
             // to check.
             warnings.SaveWarnings();
             return t.lastMessage();
         }},
        {"import over an existing lock", "DBZamkov/Group/Office.ZM",
         [](EveryFileWriter &t) {
             // Two Yes answers: one to import the file, one to overwrite the existing lock of that
             // name.
             t.prompter.answer(Prompter::Answer::Yes); // import it
             t.prompter.answer(Prompter::Answer::Yes); // over the lock of that name
             LockImport(t.ctx).run(t.dir.file("import.ZM"), t.dir.file("DBZamkov/Group"));
             return t.lastMessage();
         },
         [](EveryFileWriter &t) {
             QByteArray source = "[Inicializacia]\r\nPopis=Office\r\nPocetKlucov=60\r\n";
             for (int i = 1; i <= 60; ++i)
                 source += QByteArray::number(i) + '=' + identifier(i).toLatin1() + " Owner\r\n_P" +
                           QByteArray::number(i) + "=a note long enough to need room\r\n";
             t.dir.write("import.ZM", source);
         }},
    };
    // Writing past the process's file-size limit fails with EFBIG, so each writer's text must
    // carry that error's system wording.
    const QString fileTooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.writer);
        // The writer's name in the old content shows which case left which file.
        const QByteArray old = QByteArray("old ") + c.writer + "\r\n" + oldLock;
        dir.write(c.file, old);
        // Inputs are written before the limit so that only the writer under test runs out of room.
        c.prepare(*this);
        // Taken after prepare, so only what the writer leaves behind is compared.
        const QStringList before = dir.tree();
        // Cleared so that lastMessage can only return this writer's message.
        prompter.prompts.clear();

        FileSizeLimit fullDisk(kDiskLeft);
        const QString told = c.write(*this);
        // The limit is lifted before the checks so the test's own reads are not affected.
        fullDisk.lift();

        EXPECT_TRUE(told.contains(fileTooLarge)) << qPrintable(told);
        EXPECT_EQ(dir.read(c.file), old);
        // The copy that was being written is gone; nothing else appeared.
        EXPECT_EQ(dir.tree(), before);
    }
}

TEST_F(EveryFileWriter, ACheckBeforeTheReplaceCancelsIt)
{
    dir.write("file", "old");
    const QStringList before = dir.tree();
    // A check that refuses, with its reason, must stop the replace before the file or the folder
    // changes.
    const FileWriteResult refused = ReplaceFileAtomically(dir.file("file"), "new", QString(), [](QString *reason) {
        *reason = QStringLiteral("changed on the disk");
        return false;
    });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, "changed on the disk");
    EXPECT_EQ(dir.read("file"), "old");
    EXPECT_EQ(dir.tree(), before);

    bool checked = false;
    EXPECT_TRUE(
        ReplaceFileAtomically(dir.file("file"), "new", QString(), [&](QString *) { return checked = true; }).ok);
    EXPECT_TRUE(checked);
    EXPECT_EQ(dir.read("file"), "new");
}
