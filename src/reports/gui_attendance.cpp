#include "reports/gui_attendance.h"

#include "core/app_context.h"
#include "reports/frmDatumGenerovaniaDochadzky.h"
#include "reports/frmGenerujDochadzku.h"
#include "storage/date_formats.h"

#include <QLineEdit>

void RunAttendance(AppContext &ctx, const QString &lockFile, const KeyList &keys, const QString &lockCaption,
                   QWidget *parent)
{
    QString startText;
    QString finishText;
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
    }
    frmGenerujDochadzku window(ctx, RegisterFileName(lockFile), keys, lockCaption, parent);
    window.ZaciatocnyDatum = DateFormats::parseGeneral(startText);
    window.KonecnyDatum = DateFormats::parseGeneral(finishText);
    window.exec();
}
