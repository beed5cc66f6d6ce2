/*
 * Runs the attendance generation inside a small modal window that shows progress and can be
 * cancelled. The constructor stores the lock's register, keys and caption in request_ and sets a
 * default openReport; the caller then sets the dates and the shift end and calls exec. The first
 * showEvent queues generate, which completes request_ and calls GenerateAttendance with a progress
 * callback that updates the label, pumps events and returns false once cancel_ is set. generating_
 * makes reject and closeEvent only raise the flag while the read runs, so generate itself closes
 * the window afterwards, through accept or reject according to the outcome.
 */
#include "reports/frmGenerujDochadzku.h"

#include "core/app_context.h"
#include "reports/attendance_viewer.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// How often the window takes input while the register is read; well below
// the 100 ms in which a cancel should take effect.
constexpr qint64 kInputEveryMs = 20;
} // namespace

frmGenerujDochadzku::frmGenerujDochadzku(AppContext &ctx, const QString &registerFile, const KeyList &keys,
                                         const QString &lockCaption, QWidget *parent)
    : QDialog(parent), ctx_(ctx)
{
    setObjectName("frmGenerujDochadzku");
    setWindowFlags(windowFlags() & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint));
    setWindowTitle(LoadText(1800));
    request_.registerFile = registerFile;
    request_.keys = keys;
    request_.lockCaption = lockCaption;
    // AppDir is joined without a separator, so the path is right only when AppDir ends with one.
    outputFile = ctx_.AppDir + QStringLiteral("doch.txt");
    // openReport is public, so it can be replaced before exec; the default passes a warning
    // callback only when a prompter exists and an empty EarlyFailure otherwise.
    openReport = [this](const QString &report, QString *reason) {
        // An opener that fails does so after this window has closed: the
        // message comes from the program's own prompter.
        EarlyFailure failedSoon;
        if (Prompter *prompter = ctx_.prompter) {
            failedSoon = [prompter](const QString &message) {
                prompter->message(message, Prompter::Buttons::Ok, Prompter::Icon::Warning);
            };
        }
        return OpenAttendanceReport(ctx_.SettingsFile, report, reason, failedSoon);
    };

    lblLog = new QLabel(this);
    lblLog->setObjectName("lblLog");
    lblLog->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    font.setItalic(true);
    lblLog->setFont(font);
    lblLog->setMinimumWidth(360);
    cmdCancel = new QPushButton(LoadText(103), this);
    cmdCancel->setObjectName("cmdCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblLog);
    layout->addLayout(buttons);

    connect(cmdCancel, &QPushButton::clicked, this, &frmGenerujDochadzku::reject);
}

void frmGenerujDochadzku::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Guards against generating again if the window is shown a second time.
    if (activated_)
        return;
    activated_ = true;
    // Once the window is on the screen.
    QTimer::singleShot(0, this, [this] { generate(); });
}

void frmGenerujDochadzku::reject()
{
    // Back, Escape and the close button all cancel. While the register is
    // read the generation notices the flag and closes the window itself.
    cancel_ = true;
    // While generating, only the flag is raised: the progress callback returns false at its next
    // call, and generate calls reject again after clearing generating_, which then really closes.
    if (!generating_)
        QDialog::reject();
}

void frmGenerujDochadzku::closeEvent(QCloseEvent *event)
{
    // Closing the window while it reads is a cancel.
    if (generating_) {
        cancel_ = true;
        // Ignoring the event keeps the window open until generate has finished.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmGenerujDochadzku::setLog(const QString &text)
{
    lblLog->setText(text);
    // repaint paints at once instead of waiting for the event loop, which the progress callback
    // only runs every kInputEveryMs.
    lblLog->repaint();
}

void frmGenerujDochadzku::generate()
{
    // A cancel that arrived before the queued call ran closes the window without reading.
    if (cancel_) {
        reject();
        return;
    }
    setLog(LoadText(1801));
    request_.start = ZaciatocnyDatum;
    request_.finish = KonecnyDatum;
    request_.shiftsEndBy = ShiftsEndBy;
    // A clock injected into ctx_ takes precedence over the system time.
    request_.now = ctx_.clock ? ctx_.clock->now() : QDateTime::currentDateTime();
    request_.outputFile = outputFile;

    generating_ = true;
    QElapsedTimer sinceInput;
    // -1 differs from any percentage reached, so the first callback writes the label. For example,
    // done 0.374 gives 37, and later calls up to 0.379 still give 37 and leave the label alone.
    int shownPercent = -1;
    const AttendanceResult result = GenerateAttendance(request_, [&](double done) {
        const int percent = int(done * 100);
        if (percent != shownPercent) {
            shownPercent = percent;
            setLog(LoadText(3770) + QStringLiteral(" %1 %").arg(percent));
        }
        // An invalid timer on the first call makes events run at once; afterwards they run at most
        // once per kInputEveryMs, so a cancel click is seen without pumping events on every step.
        if (!sinceInput.isValid() || sinceInput.elapsed() >= kInputEveryMs) {
            QApplication::processEvents();
            sinceInput.start();
        }
        // Returning false tells GenerateAttendance to stop reading.
        return !cancel_;
    });
    // Cleared before any message or reject, so that the final reject closes the window.
    generating_ = false;

    Prompter *prompter = ctx_.prompter;
    const QString failure = LoadText(1809) + QStringLiteral("\r\n") + request_.registerFile + QStringLiteral("\r\n");
    switch (result.outcome) {
    case AttendanceResult::Outcome::Written: {
        QString reason;
        // A report that cannot be opened is only a warning; the window still ends accepted because
        // the file was written.
        if (!openReport(outputFile, &reason) && prompter)
            prompter->message(failure + reason, Prompter::Buttons::Ok, Prompter::Icon::Warning);
        QApplication::processEvents();
        accept();
        return;
    }
    case AttendanceResult::Outcome::NothingAfterStart:
        if (prompter)
            prompter->message(LoadText(1802));
        break;
    case AttendanceResult::Outcome::Cancelled:
        if (prompter)
            prompter->message(LoadText(1810), Prompter::Buttons::Ok, Prompter::Icon::Information);
        break;
    case AttendanceResult::Outcome::Failed:
        if (prompter)
            prompter->message(failure + result.error, Prompter::Buttons::Ok, Prompter::Icon::Warning);
        break;
    }
    // Every outcome except Written ends here, after its message, with reject.
    reject();
}
