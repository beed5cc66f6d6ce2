/*
 * Runs the register's print dialog. It builds a form filled with the whole of today, the viewer's
 * event text and its system-message choice, and recolours each date box as it is typed. The print
 * button reads the form into a PrintFilter and counts the matching lines through the viewer's open
 * register file. It then asks with the conditions and the count, and hands a printout that reads
 * the same file to the replaceable `print` function. The dialog accepts only after printing
 * succeeds; every refusal or failure leaves it open.
 */
#include "register/frmTlacZaznamnikDlg.h"

#include "register/frmLoggerViewer.h"
#include "register/gui_criteria_dialog.h"
#include "register/gui_print.h"
#include "register/register_filter.h"
#include "register/register_printout.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QGridLayout>

namespace {

// Shows the wait cursor while it lives; the destructor restores the previous one however the
// enclosing scope is left.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Start text of a date box: the short date and the short time joined by one space.
QString BoxText(const QDateTime &when)
{
    return DateFormats::formatShortDate(when.date()) + QLatin1Char(' ') + DateFormats::formatShortTime(when.time());
}

} // namespace

frmTlacZaznamnikDlg::frmTlacZaznamnikDlg(AppContext &ctx, frmLoggerViewer &viewer, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ctx_(ctx), viewer_(viewer)
{
    setObjectName(QStringLiteral("frmTlacZaznamníkDlg"));
    setWindowTitle(LoadText(3000));
    setWindowIcon(viewer.windowIcon());

    // With a clock in the context the prefilled day follows it; without one the system date is
    // used.
    const QDate today = ctx_.clock ? ctx_.clock->now().date() : QDate::currentDate();
    auto *l0 = CriteriaCaption(this, 3001, "l(0)");
    // The interval starts as the whole day, 00:00 to 23:59:59 of today.
    txtZaciatocnyCas = CriteriaBox(this, BoxText(QDateTime(today, QTime(0, 0))), "txtZaciatocnyCas");
    auto *l1 = CriteriaCaption(this, 3002, "l(1)");
    txtKonecnyCas = CriteriaBox(this, BoxText(QDateTime(today, QTime(23, 59, 59))), "txtKonecnyCas");
    auto *l2 = CriteriaCaption(this, 3003, "l(2)");
    // The event text and the system-message choice start from the viewer's current search
    // criteria.
    txtUdalost = CriteriaBox(this, viewer.LogHladanaUdalost, "txtUdalost");
    chkUkazSystemoveSpravy = new QCheckBox(LoadText(3004), this);
    chkUkazSystemoveSpravy->setObjectName("chkUkazSystemoveSpravy");
    chkUkazSystemoveSpravy->setChecked(viewer.UkazSystemoveSpravy);
    cmdTlacLogger = CriteriaButton(this, 3005, "cmdTlacLogger");
    cmdTlacLogger->setDefault(true);
    cmdCancel = CriteriaButton(this, 103, "cmdCancel");

    auto *grid = new QGridLayout;
    grid->addWidget(l0, 0, 0);
    grid->addWidget(txtZaciatocnyCas, 0, 1);
    grid->addWidget(l1, 1, 0);
    grid->addWidget(txtKonecnyCas, 1, 1);
    grid->addWidget(l2, 2, 0);
    grid->addWidget(txtUdalost, 2, 1);
    grid->addWidget(chkUkazSystemoveSpravy, 3, 1);
    LayOutCriteriaDialog(this, grid, nullptr, cmdTlacLogger, cmdCancel);

    // Each date box is recoloured on every edit and once here, so a box that does not read is
    // marked from the start.
    for (QLineEdit *box : {txtZaciatocnyCas, txtKonecnyCas}) {
        connect(box, &QLineEdit::textChanged, this, [this, box] { colourBox(box); });
        colourBox(box);
    }
    connect(cmdTlacLogger, &QPushButton::clicked, this, [this] { TlacLogger(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // By default the printout goes through the print dialog or preview, parented to this dialog.
    print = [this](const PrintoutLines &printout, const QString &name) {
        return PrintWithDialog(this, printout, name);
    };
}

void frmTlacZaznamnikDlg::colourBox(QLineEdit *box)
{
    qint64 moment = 0;
    // Only whether the text reads matters; the moment itself is discarded, and an unreadable box
    // turns yellow.
    MarkDateBox(box, ReadMoment(box->text(), &moment), Qt::yellow);
}

void frmTlacZaznamnikDlg::TlacLogger()
{
    // Focuses the faulty box before the warning, so the operator lands on the field to correct.
    auto warn = [this](QLineEdit *box, int text) {
        box->setFocus();
        ctx_.prompter->message(LoadText(text), Prompter::Buttons::Ok, Prompter::Icon::Warning);
    };
    PrintFilter filter;
    if (!ReadMoment(txtZaciatocnyCas->text(), &filter.start))
        return warn(txtZaciatocnyCas, 3006);
    if (!ReadMoment(txtKonecnyCas->text(), &filter.finish))
        return warn(txtKonecnyCas, 3007);
    // Equal moments are refused too: 10:00 to 10:00 warns with text 3008 on the start box.
    if (filter.start >= filter.finish)
        return warn(txtZaciatocnyCas, 3008);
    filter.eventText = txtUdalost->text();
    filter.alternatives = EventAlternatives(filter.eventText);
    filter.foldLetters = viewer_.pager().filter.foldLetters; // the search's choice holds here too
    filter.includeSystem = chkUkazSystemoveSpravy->isChecked();

    qint64 count = 0;
    {
        // Scoped so the wait cursor is gone before the question below appears.
        WaitCursor wait;
        count = CountPrintableLines(viewer_.fnum, filter);
    }
    // The lock's description comes from the key "Popis" in section kLockSection of the lock file.
    const QString popis = IniRead(kLockSection, "Popis", viewer_.lockFile());
    const QString question = PrintQuestionText(popis, txtZaciatocnyCas->text(), txtKonecnyCas->text(),
                                               txtUdalost->text(), filter.includeSystem, count);
    // Only Yes goes on; No, the default, and Cancel both return with the dialog still open.
    if (ctx_.prompter->message(question, Prompter::Buttons::YesNoCancel, Prompter::Icon::Question,
                               Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    // An empty result is reported only after the operator has confirmed.
    if (count == 0) {
        ctx_.prompter->message(LoadText(3009), Prompter::Buttons::Ok, Prompter::Icon::Information);
        return;
    }
    // Read from the register again as it goes to the printer, page by page.
    const RegisterPrintoutLines printout(viewer_.fnum, filter, viewer_.lblDBPopis->text(), viewer_.HlasovaniePovolene);
    // A cancelled or failed print leaves the dialog open to try again.
    if (!print(printout, viewer_.lblDBPopis->text()))
        return;
    // The confirmation names the lock's description in quotes; accept() then closes the dialog.
    ctx_.prompter->message(LoadText(3014) + QStringLiteral(" \"") + popis + QStringLiteral("\" ") + LoadText(3015),
                           Prompter::Buttons::Ok, Prompter::Icon::Information);
    accept();
}
