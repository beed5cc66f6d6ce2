#include "archive/key_list_report.h"
#include "register/gui_print.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "support/locale_guard.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

const QString kReportLock = QStringLiteral(ZOR_TEST_DATA "/report_lock.ZM");

// Each line with its runs of blanks made one, empty lines dropped: what a
// text extraction keeps of a page for certain.
QStringList comparable(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        if (const QString s = line.simplified(); !s.isEmpty())
            out << s;
    return out;
}

} // namespace

TEST(KeyListPrint, PdfHoldsTheLinesOfThePrintout)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const LocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedStates));
    TempDir dir;
    const Printout printout = KeyListPrintout(kReportLock, LoadLockFile(kReportLock).keys, true);
    ASSERT_TRUE(PrintToPdf(printout, dir.file("keys.pdf")));

    QProcess extract;
    extract.start("pdftotext", {"-layout", "-enc", "UTF-8", dir.file("keys.pdf"), "-"});
    ASSERT_TRUE(extract.waitForFinished(30000));
    const QStringList pdfLines = QString::fromUtf8(extract.readAllStandardOutput()).split(u'\n');
    // The lines, and the page's number at its foot.
    EXPECT_EQ(comparable(pdfLines), comparable(printout.plainLines()) << LoadText(4402).arg(1).arg(1));
}
