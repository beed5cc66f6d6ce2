/*
 * Links the attendance dialogs into the main window's attendance command. RunAttendance prefills
 * the interval dialog with today and the stored shift end. After a confirmed dialog it saves the
 * new shift end, then either passes the interval to ExportAttendanceCsv or runs the progress
 * window that writes and opens the text report. ExportAttendanceCsv asks for a file and a
 * separator, writes the table through SaveAttendanceCsv under a wait cursor and reports the
 * outcome through the prompter.
 */
#include "reports/gui_attendance.h"

#include "core/app_context.h"
#include "reports/attendance.h"
#include "reports/frmDatumGenerovaniaDochadzky.h"
#include "reports/frmGenerujDochadzku.h"
#include "storage/csv_save_dialog.h"
#include "storage/date_formats.h"
#include "storage/export_folder.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

#include <QApplication>

#include <QLineEdit>

namespace {

// Section of the settings file that holds the stored shift end.
constexpr const char *kSettingsSection = "Inicializacia";
// The attendance dialog's "Shifts end by", kept between runs.
constexpr const char *kShiftsEndByKey = "DochadzkaKoniecSmien";

} // namespace

void ExportAttendanceCsv(AppContext &ctx, const QString &lockFile, const KeyList &keys, const QString &lockCaption,
                         const QDateTime &start, const QDateTime &finish, std::optional<QTime> shiftsEndBy)
{
    // Without a prompter no save path can be asked, so nothing is written.
    if (!ctx.prompter)
        return;
    QChar separator;
    const QString path = AskCsvSavePath(*ctx.prompter, ProposedExportPath(QStringLiteral("doch.csv")), &separator);
    // An empty path means no file was chosen; nothing is written.
    if (path.isEmpty())
        return;
    AttendanceRequest request;
    request.registerFile = RegisterFileName(lockFile);
    request.lockCaption = lockCaption;
    request.keys = keys;
    request.start = start;
    request.finish = finish;
    request.shiftsEndBy = shiftsEndBy;
    AttendanceResult result;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = SaveAttendanceCsv(request, path, separator);
        QApplication::restoreOverrideCursor();
    }
    // A written table with unreadable lines gives two messages: first the count (for example 3) as
    // a warning, then the success note with the path.
    if (result.outcome == AttendanceResult::Outcome::Written && result.unreadable > 0)
        ctx.prompter->message(LoadText(4103).arg(result.unreadable), Prompter::Buttons::Ok, Prompter::Icon::Warning);
    if (result.outcome == AttendanceResult::Outcome::Written)
        ctx.prompter->message(LoadText(4770).arg(path), Prompter::Buttons::Ok, Prompter::Icon::Information);
    // A cancelled result gets no message here.
    if (result.outcome == AttendanceResult::Outcome::NothingAfterStart)
        ctx.prompter->message(LoadText(1802), Prompter::Buttons::Ok, Prompter::Icon::None);
    else if (result.outcome == AttendanceResult::Outcome::Failed)
        ctx.prompter->message(LoadText(1809) + QStringLiteral("\r\n") + request.registerFile + QStringLiteral("\r\n") +
                                  result.error,
                              Prompter::Buttons::Ok, Prompter::Icon::Warning);
}

void RunAttendance(AppContext &ctx, const QString &lockFile, const KeyList &keys, const QString &lockCaption,
                   QWidget *parent)
{
    QString startText;
    QString finishText;
    bool exportCsv = false;
    std::optional<QTime> shiftsEndBy;
    {
        frmDatumGenerovaniaDochadzky dialog(ctx, parent);
        const QString today = DateFormats::formatShortDate(ctx.clock ? ctx.clock->now().date() : QDate::currentDate());
        dialog.txtZaciatocnyCas->setText(today);
        dialog.txtKonecnyCas->setText(today);
        dialog.txtKoniecSmien->setText(IniRead(kSettingsSection, kShiftsEndByKey, ctx.SettingsFile));
        // exec's return value is not used; Tag alone decides.
        dialog.exec();
        if (dialog.Tag != QStringLiteral("True"))
            return;
        startText = dialog.txtZaciatocnyCas->text();
        finishText = dialog.txtKonecnyCas->text();
        exportCsv = dialog.exportCsv;
        // The dialog accepted only texts that read, so parsing them again gives the values it
        // checked.
        ReadShiftsEndBy(dialog.txtKoniecSmien->text(), &shiftsEndBy);
        // Stored, trimmed, only after a confirmed dialog; a cancel keeps the previous value.
        IniWrite(kSettingsSection, kShiftsEndByKey, dialog.txtKoniecSmien->text().trimmed(), ctx.SettingsFile);
    }
    if (exportCsv) {
        ExportAttendanceCsv(ctx, lockFile, keys, lockCaption, DateFormats::parseGeneral(startText),
                            DateFormats::parseGeneral(finishText), shiftsEndBy);
        return;
    }
    // The register path is derived from the lock file, as the CSV export derives it.
    frmGenerujDochadzku window(ctx, RegisterFileName(lockFile), keys, lockCaption, parent);
    window.ZaciatocnyDatum = DateFormats::parseGeneral(startText);
    window.KonecnyDatum = DateFormats::parseGeneral(finishText);
    window.ShiftsEndBy = shiftsEndBy;
    window.exec();
}
