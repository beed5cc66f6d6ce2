#include "reports/gui_attendance.h"

#include "core/app_context.h"
#include "reports/frmDatumGenerovaniaDochadzky.h"
#include "reports/frmGenerujDochadzku.h"
#include "reports/attendance.h"
#include "storage/date_formats.h"
#include "storage/export_folder.h"
#include "texts/load_text.h"

#include <QApplication>

#include <QLineEdit>

void ExportAttendanceCsv(AppContext &ctx, const QString &lockFile, const KeyList &keys, const QString &lockCaption,
                         const QDateTime &start, const QDateTime &finish)
{
    if (!ctx.prompter)
        return;
    const QString path = ctx.prompter->saveFile(ProposedExportPath(QStringLiteral("doch.csv")),
                                                LoadText(3858) + QStringLiteral(" (*.csv)"));
    if (path.isEmpty())
        return;
    AttendanceRequest request;
    request.registerFile = RegisterFileName(lockFile);
    request.lockCaption = lockCaption;
    request.keys = keys;
    request.start = start;
    request.finish = finish;
    AttendanceResult result;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = SaveAttendanceCsv(request, path);
        QApplication::restoreOverrideCursor();
    }
    if (result.outcome == AttendanceResult::Outcome::Written && result.unreadable > 0)
        ctx.prompter->message(LoadText(4103).arg(result.unreadable), Prompter::Buttons::Ok, Prompter::Icon::Warning);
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
    {
        frmDatumGenerovaniaDochadzky dialog(ctx, parent);
        const QString today =
            DateFormats::formatShortDate(ctx.clock ? ctx.clock->now().date() : QDate::currentDate());
        dialog.txtZaciatocnyCas->setText(today);
        dialog.txtKonecnyCas->setText(today);
        dialog.exec();
        if (dialog.Tag != QStringLiteral("True"))
            return;
        startText = dialog.txtZaciatocnyCas->text();
        finishText = dialog.txtKonecnyCas->text();
        exportCsv = dialog.exportCsv;
    }
    if (exportCsv) {
        ExportAttendanceCsv(ctx, lockFile, keys, lockCaption, DateFormats::parseGeneral(startText),
                            DateFormats::parseGeneral(finishText));
        return;
    }
    frmGenerujDochadzku window(ctx, RegisterFileName(lockFile), keys, lockCaption, parent);
    window.ZaciatocnyDatum = DateFormats::parseGeneral(startText);
    window.KonecnyDatum = DateFormats::parseGeneral(finishText);
    window.exec();
}
