// The register lines the viewer's criteria show, exported for a spreadsheet.
#include "register/register_export.h"
#include "register/register_printout.h"
#include "storage/csv_file.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"
#include "support/csv_read.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(RegisterExport, LinesTheCriteriaShowReadBack)
{
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    TempDir dir;
    QByteArray bytes;
    for (const char *line : {
             "1.3.2026\t7:58\tNovák, Ján 12\t2",
             "1.3.2026\t8:10\t\"Šéf\" dvora\t1",
             "1.3.2026\t9:00\tZima\t0",
             "1.3.2026\t17:00\t@ Čas načítania dát",
             "2.3.2026\t6:00\tnovák, ján 12\t3",
             "5.3.2026\t6:00\tNovák, Ján 12\t2",
         })
        bytes += Windows1250::encode(QString::fromUtf8(line)) + "\r\n";
    dir.write("Dom.log", bytes);
    QFile file(dir.file("Dom.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    ViewerFilter filter;
    filter.eventText = QString::fromUtf8("novák/ŠÉF");
    filter.alternatives = EventAlternatives(filter.eventText);
    ASSERT_TRUE(ReadDateCriterion("1.3.2026 - 2.3.2026", &filter.dateBounds));
    filter.dateText = "1.3.2026 - 2.3.2026";

    const QString system = LoadText(3860), event = LoadText(3861);
    struct Row {
        const char *why;
        bool showSystem;
        bool voting;
        QList<QStringList> rows;
    };
    const Row rows[] = {
        {"voting lock, system messages shown", true, true,
         {{"1.3.2026", "7:58", VoteText(2), QString::fromUtf8("Novák, Ján 12"), event},
          {"1.3.2026", "8:10", VoteText(1), QString::fromUtf8("\"Šéf\" dvora"), event},
          {"1.3.2026", "17:00", "", QString::fromUtf8("Čas načítania dát"), system},
          {"2.3.2026", "6:00", VoteText(3), QString::fromUtf8("novák, ján 12"), event}}},
        {"no system messages, no voting", false, false,
         {{"1.3.2026", "7:58", "", QString::fromUtf8("Novák, Ján 12"), event},
          {"1.3.2026", "8:10", "", QString::fromUtf8("\"Šéf\" dvora"), event},
          {"2.3.2026", "6:00", "", QString::fromUtf8("novák, ján 12"), event}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        filter.showSystemMessages = r.showSystem;
        const QString path = dir.file("out.csv");
        QString failure;
        ASSERT_TRUE(WriteCsvFile(path, CsvDocument(RegisterCsvHeader(), RegisterCsvRows(file, filter, r.voting)),
                                 &failure));
        const QByteArray written = dir.read("out.csv");
        ASSERT_TRUE(written.startsWith("\xEF\xBB\xBF"));
        QList<QStringList> back = ParseCsv(QString::fromUtf8(written.mid(3)));
        ASSERT_FALSE(back.isEmpty());
        EXPECT_EQ(back.takeFirst(), RegisterCsvHeader());
        EXPECT_EQ(back, r.rows);
    }
    DateFormats::setLocale(QLocale::system());
}
