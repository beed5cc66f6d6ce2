/*
 * Tests the attendance report built from a register file: the text report, the CSV table,
 * durations, night shifts and the outcomes that leave files untouched. The fixture runs under the
 * Slovak regional format and fills an AttendanceRequest with a key list, a date range and paths in
 * a temporary folder. Tests write register lines with writeRegister, or copy a fixture file, then
 * call GenerateAttendance, CollectAttendanceDays or SaveAttendanceCsv. section() then picks one
 * key's day lines out of the written report. The setting is restored in TearDown so later tests
 * see the system format.
 */
#include "reports/attendance.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"
#include "support/csv_read.h"
#include "support/locale_guard.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QFile>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace {

class Attendance : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Slovak format reads and writes dates as d.M.yyyy, which the expected day lines below
        // use.
        DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
        request.registerFile = dir.file("Dom 5.log");
        request.lockCaption = QString::fromUtf8("Dom Hlavná 5");
        // Index 0 is an empty record, and the report numbers keys by their index. Keys 2 and 4
        // differ only in letter case, and key 5 has no owner.
        request.keys = {KeyRecord{},     key("Novák Ján", "12"), key("Štefan", ""),
                        key("Zima", ""), key("štefan", ""),      key("", "")};
        // Both ends are midnights, but the finish day counts whole: an event at 9:00 on 3.3 is in
        // the range.
        request.start = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
        request.finish = QDateTime(QDate(2026, 3, 3), QTime(0, 0));
        request.now = QDateTime(QDate(2026, 3, 14), QTime(10, 0));
        request.outputFile = dir.file("doch.txt");
    }
    void TearDown() override { DateFormats::setLocale(QLocale::system()); }

    static KeyRecord key(const char *owner, const char *ordinal)
    {
        KeyRecord k;
        k.Owner = QString::fromUtf8(owner);
        k.OrdinalNumber = QString::fromUtf8(ordinal);
        return k;
    }
    // A fixture that cannot be opened gives empty bytes, so the comparison fails instead of the
    // test crashing.
    static QByteArray fixture(const char *name)
    {
        QFile f(QStringLiteral(ZOR_TEST_DATA "/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every line, the last one included, ends with CR LF and is encoded in Windows-1250, as the
    // register files are.
    void writeRegister(const QStringList &lines)
    {
        QByteArray bytes;
        for (const QString &line : lines)
            bytes += Windows1250::encode(line) + "\r\n";
        dir.write("Dom 5.log", bytes);
    }
    // The day lines of one key section of the report, by the key's number.
    QStringList section(int key) const
    {
        const QStringList lines = Windows1250::decode(dir.read("doch.txt")).split(QStringLiteral("\r\n"));
        // The heading is the number, a dot and a blank, the owner and then the ordinal number if
        // there is one. For example, key 1 gives "1. Novák Ján 12".
        const qsizetype at = lines.indexOf(QString::number(key) + QStringLiteral(". ") + request.keys[key].Owner +
                                           (request.keys[key].OrdinalNumber.isEmpty()
                                                ? QString()
                                                : QStringLiteral(" ") + request.keys[key].OrdinalNumber));
        QStringList out;
        // Reads up to the first empty line. A heading that is not found gives -1, and the loop
        // then returns an empty list.
        for (qsizetype i = at + 1; at >= 0 && i < lines.size() && !lines[i].isEmpty(); ++i)
            out << lines[i];
        return out;
    }

    TempDir dir;
    AttendanceRequest request;
};

} // namespace

// The fixture holds a day of 7:58 / 12:01 / 16:30 written in two letter
// cases, a name with an extra blank and one without its ordinal number,
// events on the finish day that come after the notes of a later download,
// and events after the finish.
TEST_F(Attendance, ReportOfTheFixtureMatchesByteForByte)
{
    dir.write("Dom 5.log", fixture("attendance.log"));
    const AttendanceResult result = GenerateAttendance(request);
    ASSERT_EQ(result.outcome, AttendanceResult::Outcome::Written) << qPrintable(result.error);
    QByteArray expected = fixture("attendance_expected.txt");
    // The report names the register file, whose temporary path differs each run, so the
    // placeholder is filled in before comparing.
    expected.replace("@REGISTER@", request.registerFile.toUtf8());
    EXPECT_EQ(dir.read("doch.txt"), expected);
}

TEST_F(Attendance, RangeByDatesOnly)
{
    struct Case {
        const char *name;
        QDateTime start;
        QDateTime finish;
        QStringList days; // the day lines of key 2
    };
    const QDate d1(2026, 3, 1);
    const Case cases[] = {
        {"whole days",
         QDateTime(d1, QTime(0, 0)),
         QDateTime(d1.addDays(2), QTime(0, 0)),
         {"1.3.2026      8:00          17:00         9:00:00", "2.3.2026      23:50         23:50         0:00:00",
          "3.3.2026      9:00          9:00          0:00:00"}},
        // A start during a day is after that day's midnight, so the day is out.
        {"start at noon",
         QDateTime(d1, QTime(12, 0)),
         QDateTime(d1.addDays(2), QTime(0, 0)),
         {"2.3.2026      23:50         23:50         0:00:00", "3.3.2026      9:00          9:00          0:00:00"}},
        {"one day",
         QDateTime(d1, QTime(0, 0)),
         QDateTime(d1, QTime(0, 0)),
         {"1.3.2026      8:00          17:00         9:00:00"}},
    };
    // Only the lines of 1.3 to 3.3 can appear: 28.2 is before every start and 4.3 after every
    // finish.
    writeRegister({"28.2.2026\t9:00\tŠtefan", "1.3.2026\t8:00\tŠtefan", "1.3.2026\t17:00\tŠtefan",
                   "2.3.2026\t23:50\tŠtefan", "3.3.2026\t9:00\tŠtefan", "4.3.2026\t9:00\tŠtefan"});
    for (const Case &c : cases) {
        request.start = c.start;
        request.finish = c.finish;
        ASSERT_EQ(GenerateAttendance(request).outcome, AttendanceResult::Outcome::Written) << c.name;
        EXPECT_EQ(section(2), c.days) << c.name;
    }
}

// Key list with only the empty record at index 0, so no key sections follow the header.
TEST_F(Attendance, EmptyKeyListGivesTheHeaderOnly)
{
    dir.write("Dom 5.log", fixture("attendance.log"));
    request.keys = {KeyRecord{}};
    ASSERT_EQ(GenerateAttendance(request).outcome, AttendanceResult::Outcome::Written);
    const QStringList lines = Windows1250::decode(dir.read("doch.txt")).split(QStringLiteral("\r\n"));
    // Splitting text that ends with CR LF gives an empty last piece.
    EXPECT_EQ(lines.size(), 7); // six lines and what follows the last line end
    EXPECT_EQ(lines[5], QStringLiteral("Number of keys:0"));
    EXPECT_EQ(lines[6], QString());
}

TEST_F(Attendance, FailuresLeaveThePreviousReport)
{
    // Every case must leave this earlier report exactly as it was.
    dir.write("doch.txt", "previous report\r\n");
    struct Case {
        const char *name;
        QStringList registerLines; // empty: no register file at all
        QString outputFile;
        AttendanceResult::Outcome outcome;
        QString errorContains;
    };
    const Case cases[] = {
        {"no register", {}, {}, AttendanceResult::Outcome::Failed, QString()},
        {"nothing on or after the start",
         {"27.2.2026\t7:00\tŠtefan", "5.3.2026\t7:00\t@ Čas spracovania údajov"},
         {},
         AttendanceResult::Outcome::NothingAfterStart,
         QString()},
        {"unreadable date of a key event",
         {"1.3.2026\t7:00\tŠtefan", "1.13.2026\t7:00\tŠtefan"},
         {},
         AttendanceResult::Outcome::Failed,
         LoadText(3772) + QStringLiteral(" \"1.13.2026\" (line 2)")},
        {"output folder that cannot be made",
         {"1.3.2026\t7:00\tŠtefan"},
         dir.file("doch.txt/doch.txt"),
         AttendanceResult::Outcome::Failed,
         LoadText(3771)},
    };
    for (const Case &c : cases) {
        // Removing a file that is not there just fails, so each case starts with no register file
        // at all.
        QFile::remove(request.registerFile);
        if (!c.registerLines.isEmpty())
            writeRegister(c.registerLines);
        request.outputFile = c.outputFile.isEmpty() ? dir.file("doch.txt") : c.outputFile;
        const AttendanceResult result = GenerateAttendance(request);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        if (c.outcome == AttendanceResult::Outcome::Failed) {
            EXPECT_FALSE(result.error.isEmpty()) << c.name;
        }
        EXPECT_TRUE(result.error.contains(c.errorContains)) << c.name << ": " << qPrintable(result.error);
        EXPECT_EQ(dir.read("doch.txt"), QByteArray("previous report\r\n")) << c.name;
    }
}

TEST_F(Attendance, CancelLeavesTheHeaderAndStopsReading)
{
    QStringList lines;
    // Twenty thousand lines for key 3 spread over 1.3 to 20.3, so reading takes long enough to
    // report progress more than once.
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("%1.3.2026\t%2:%3\tZima").arg(1 + i / 1000).arg(6 + i / 60 % 12).arg(i % 60);
    writeRegister(lines);
    request.finish = QDateTime(QDate(2026, 3, 31), QTime(0, 0));
    int calls = 0;
    // Progress is a fraction strictly between 0 and 1. The callback returns false on its second
    // call, and exactly two calls show that reading stopped there.
    const AttendanceResult result = GenerateAttendance(request, [&](double done) {
        EXPECT_GT(done, 0.0);
        EXPECT_LT(done, 1.0);
        return ++calls < 2;
    });
    EXPECT_EQ(result.outcome, AttendanceResult::Outcome::Cancelled);
    EXPECT_EQ(calls, 2);
    const QStringList written = Windows1250::decode(dir.read("doch.txt")).split(QStringLiteral("\r\n"));
    // Only the six header lines were written, plus the empty piece after the last line end.
    ASSERT_EQ(written.size(), 7);
    EXPECT_EQ(written[0], QString::fromUtf8("Traffic for:Dom Hlavná 5"));
}

TEST_F(Attendance, CsvReadsBackWithTrickyOwners)
{
    // Owners with a comma, with quotes and with diacritics test the CSV quoting. Nikto has no
    // events and so no row.
    request.keys = {KeyRecord{}, key("Novák, Ján", "12"), key("\"Šéf\" dvora", ""), key("Ďurčo", ""), key("Nikto", "")};
    // 28.2 is before the start and 4.3 after the finish. The capitalised line still matches key 1,
    // so letter case is ignored. "@ Ďurčo" is a system line, not an event of Ďurčo.
    writeRegister({
        QString::fromUtf8("28.2.2026\t7:00\tĎurčo"),
        QString::fromUtf8("1.3.2026\t7:58\tNovák, Ján 12"),
        QString::fromUtf8("1.3.2026\t8:10\t\"Šéf\" dvora"),
        QString::fromUtf8("1.3.2026\t16:30\tNOVÁK, JÁN 12"),
        QString::fromUtf8("1.3.2026\t17:00\t@ Ďurčo"),
        QString::fromUtf8("2.3.2026\t9:00\tĎurčo"),
        QString::fromUtf8("3.3.2026\t6:15\tNovák, Ján 12"),
        QString::fromUtf8("4.3.2026\t9:00\tĎurčo"),
    });
    const QString path = dir.file("doch.csv");
    const AttendanceResult result = SaveAttendanceCsv(request, path);
    ASSERT_EQ(result.outcome, AttendanceResult::Outcome::Written) << result.error.toStdString();
    const QByteArray bytes = dir.read("doch.csv");
    // The table is UTF-8 and begins with its byte-order mark.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> expected = {
        {"Key number", "Owner", "Day", "First", "Last", "Duration (minutes)"},
        {"1", QString::fromUtf8("Novák, Ján 12"), "1.3.2026", "7:58", "16:30", "512"},
        {"1", QString::fromUtf8("Novák, Ján 12"), "3.3.2026", "6:15", "6:15", "0"},
        {"2", QString::fromUtf8("\"Šéf\" dvora"), "1.3.2026", "8:10", "8:10", "0"},
        {"3", QString::fromUtf8("Ďurčo"), "2.3.2026", "9:00", "9:00", "0"},
    };
    EXPECT_EQ(ParseCsv(QString::fromUtf8(bytes.mid(3))), expected);
    // Only the CSV path is written, and the text report's path stays absent.
    EXPECT_FALSE(QFile::exists(request.outputFile)); // the text report is not touched

    // Nothing on or after the start: no file.
    request.start = QDateTime(QDate(2026, 3, 5), QTime(0, 0));
    // A one-day range on 5.3, when the register holds nothing from then on.
    request.finish = request.start;
    EXPECT_EQ(SaveAttendanceCsv(request, dir.file("none.csv")).outcome, AttendanceResult::Outcome::NothingAfterStart);
    EXPECT_FALSE(QFile::exists(dir.file("none.csv")));
    // A folder that is not there: the reason, and nothing else written.
    request.start = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    const AttendanceResult failed = SaveAttendanceCsv(request, dir.file("missing/doch.csv"));
    EXPECT_EQ(failed.outcome, AttendanceResult::Outcome::Failed);
    // A missing folder is not created, and the error starts with the text 3868.
    EXPECT_TRUE(failed.error.startsWith(LoadText(3868)));
}

TEST(AttendanceDuration, HoursMinutesSeconds)
{
    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    // Last minus first as H:MM:SS. A last time earlier than the first gives a minus sign, and a
    // time that does not read gives an empty string.
    EXPECT_EQ(AttendanceDuration("7:58", "16:30"), QStringLiteral("8:32:00"));
    EXPECT_EQ(AttendanceDuration("7:58", "7:58"), QStringLiteral("0:00:00"));
    EXPECT_EQ(AttendanceDuration("0:00", "23:59"), QStringLiteral("23:59:00"));
    EXPECT_EQ(AttendanceDuration("16:30", "7:58"), QStringLiteral("-8:32:00"));
    EXPECT_EQ(AttendanceDuration("x", "7:58"), QString());
}

TEST_F(Attendance, RegisterOfAnotherRegionAndUnreadableTimesCounted)
{
    // A register written on a Slovak Windows PC, the report made with the
    // desktop in US English: the days are read, and the one event whose time
    // reads in no style is counted at the report's end.
    const LocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The dates carry blanks as written by a Slovak Windows PC, while the desktop is set to US
    // English. Only "late" does not read as a time.
    writeRegister({"1. 3. 2026\t8:00\tŠtefan", "1. 3. 2026\t17:00\tŠtefan", "2. 3. 2026\tlate\tŠtefan",
                   "2. 3. 2026\t12:00\tŠtefan"});
    const AttendanceResult result = GenerateAttendance(request);
    ASSERT_EQ(result.outcome, AttendanceResult::Outcome::Written) << qPrintable(result.error);
    EXPECT_EQ(result.unreadable, 1);
    // The day stays as written in the file, padded to 14 characters.
    EXPECT_EQ(section(2).value(0), "1. 3. 2026    8:00          17:00         9:00:00");
    EXPECT_TRUE(Windows1250::decode(dir.read("doch.txt")).endsWith(LoadText(4103).arg(1) + "\r\n"));
}

// Night shifts: with shifts ending by 6:00 the hours after midnight belong to
// the shift of the evening before, which is reported on its own day; the
// range takes in a shift that began on its last day, and leaves out one that
// ended on its first morning. Without a shift end, calendar days as before.
TEST_F(Attendance, NightShifts)
{
    // With shifts ending by 6:00, the 3:00 event of 1.3 belongs to the night of 28.2, which is out
    // of range. The night of 1.3 runs from 21:58 to 5:59, which is 8:01 or 481 minutes. At 6:00 a
    // new day begins. The night of 3.3 began on the last day, so it counts up to 5:00 of 4.3, and
    // 7:00 of 4.3 is out.
    writeRegister({"1.3.2026\t3:00\tZima", "1.3.2026\t21:58\tZima", "1.3.2026\t23:30\tZima", "2.3.2026\t5:59\tZima",
                   "2.3.2026\t6:00\tZima", "2.3.2026\t14:00\tZima", "3.3.2026\t22:00\tZima", "4.3.2026\t5:00\tZima",
                   "4.3.2026\t7:00\tZima"});
    struct Day {
        const char *day, *first, *last, *duration;
        int minutes;
    };
    struct Case {
        const char *shiftsEndBy;
        std::vector<Day> days;
    };
    const Case cases[] = {
        {"6:00",
         {{"1.3.2026", "21:58", "5:59", "8:01:00", 481},
          {"2.3.2026", "6:00", "14:00", "8:00:00", 480},
          {"3.3.2026", "22:00", "5:00", "7:00:00", 420}}},
        {"",
         {{"1.3.2026", "3:00", "23:30", "20:30:00", 1230},
          {"2.3.2026", "5:59", "14:00", "8:01:00", 481},
          {"3.3.2026", "22:00", "22:00", "0:00:00", 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shiftsEndBy);
        ASSERT_TRUE(ReadShiftsEndBy(QString::fromUtf8(c.shiftsEndBy), &request.shiftsEndBy));
        ASSERT_EQ(GenerateAttendance(request).outcome, AttendanceResult::Outcome::Written);
        QList<AttendanceDay> days;
        ASSERT_EQ(CollectAttendanceDays(request, &days).outcome, AttendanceResult::Outcome::Written);
        QStringList lines;
        QList<QStringList> rows;
        for (const Day &d : c.days) {
            // The first three columns are left-aligned to 14 characters, as in the report.
            lines << QStringLiteral("%1%2%3%4")
                         .arg(QString::fromUtf8(d.day), -14)
                         .arg(QString::fromUtf8(d.first), -14)
                         .arg(QString::fromUtf8(d.last), -14)
                         .arg(QString::fromUtf8(d.duration));
            rows << QStringList{"3", "Zima", d.day, d.first, d.last, QString::number(d.minutes)};
        }
        EXPECT_EQ(section(3), lines);
        QList<QStringList> csv = AttendanceCsvRows(request.keys, days);
        // Keeps key 3's rows only. This also drops the header row, whose first cell is not "3".
        csv.removeIf([](const QStringList &row) { return row.first() != "3"; });
        EXPECT_EQ(csv, rows) << "the table carries the same shifts";
    }
}

TEST(ShiftsEndBy, ReadFromTheBox)
{
    std::optional<QTime> endBy = QTime(1, 0);
    // An empty box means no shift end and is accepted, and leading and trailing blanks are
    // ignored.
    EXPECT_TRUE(ReadShiftsEndBy("", &endBy));
    EXPECT_EQ(endBy, std::nullopt);
    EXPECT_TRUE(ReadShiftsEndBy(" 22:30 ", &endBy));
    EXPECT_EQ(endBy, QTime(22, 30));
    EXPECT_FALSE(ReadShiftsEndBy("soon", &endBy));
}

// Nights across a change of summer time last the hours that really passed:
// 22:00 to 6:00 is seven hours in March and nine in October.
TEST_F(Attendance, NightShiftsAcrossAChangeOfSummerTime)
{
    // The time zone is switched to Bratislava and put back before any assertion. A failed
    // assertion returns from the test, which would otherwise leave it changed.
    const char *oldTz = std::getenv("TZ");
    const std::string kept = oldTz ? oldTz : "";
    setenv("TZ", "Europe/Bratislava", 1);
    tzset();
    writeRegister({"28.3.2026\t22:00\tZima", "29.3.2026\t6:00\tZima", "24.10.2026\t22:00\tZima",
                   "25.10.2026\t6:00\tZima", "26.10.2026\t22:00\tZima", "27.10.2026\t6:00\tZima"});
    request.start = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    request.finish = QDateTime(QDate(2026, 12, 1), QTime(0, 0));
    // Shifts ending by 12:00 keep each morning's 6:00 with the night before.
    ASSERT_TRUE(ReadShiftsEndBy(QStringLiteral("12:00"), &request.shiftsEndBy));
    QList<AttendanceDay> days;
    const AttendanceResult result = CollectAttendanceDays(request, &days);
    if (oldTz)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_EQ(result.outcome, AttendanceResult::Outcome::Written);
    QList<std::optional<int>> minutes;
    for (const AttendanceDay &d : days)
        minutes << d.minutes;
    // On the night of 28–29.3 the clocks go forward, giving seven hours. On 24–25.10 they go back,
    // giving nine. The night of 26–27.10 is an ordinary eight hours.
    EXPECT_EQ(minutes, (QList<std::optional<int>>{7 * 60, 9 * 60, 8 * 60}));
}
