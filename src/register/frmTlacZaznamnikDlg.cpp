#include "register/frmTlacZaznamnikDlg.h"

#include "register/frmLoggerViewer.h"
#include "register/gui_print.h"
#include "register/register_filter.h"
#include "register/register_printout.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString BoxText(const QDateTime &when)
{
    return DateFormats::formatShortDate(when.date()) + QLatin1Char(' ') + DateFormats::formatShortTime(when.time());
}

}  // namespace

frmTlacZaznamnikDlg::frmTlacZaznamnikDlg(AppContext &ctx, frmLoggerViewer &viewer, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ctx_(ctx), viewer_(viewer)
{
    setObjectName(QStringLiteral("frmTlacZaznamníkDlg"));
    setWindowTitle(LoadText(3000));
    setWindowIcon(viewer.windowIcon());

    const QDate today = ctx_.clock ? ctx_.clock->now().date() : QDate::currentDate();
    auto *l0 = new QLabel(LoadText(3001), this);
    l0->setObjectName("l(0)");
    txtZaciatocnyCas = new QLineEdit(BoxText(QDateTime(today, QTime(0, 0))), this);
    txtZaciatocnyCas->setObjectName("txtZaciatocnyCas");
    auto *l1 = new QLabel(LoadText(3002), this);
    l1->setObjectName("l(1)");
    txtKonecnyCas = new QLineEdit(BoxText(QDateTime(today, QTime(23, 59, 59))), this);
    txtKonecnyCas->setObjectName("txtKonecnyCas");
    auto *l2 = new QLabel(LoadText(3003), this);
    l2->setObjectName("l(2)");
    txtUdalost = new QLineEdit(viewer.LogHladanaUdalost, this);
    txtUdalost->setObjectName("txtUdalost");
    chkUkazSystemoveSpravy = new QCheckBox(LoadText(3004), this);
    chkUkazSystemoveSpravy->setObjectName("chkUkazSystemoveSpravy");
    chkUkazSystemoveSpravy->setChecked(viewer.UkazSystemoveSpravy);
    cmdTlacLogger = new QPushButton(LoadText(3005), this);
    cmdTlacLogger->setObjectName("cmdTlacLogger");
    cmdTlacLogger->setDefault(true);
    cmdCancel = new QPushButton(LoadText(103), this);
    cmdCancel->setObjectName("cmdCancel");
    for (QLabel *l : {l0, l1, l2})
        l->setTextFormat(Qt::PlainText);

    auto *grid = new QGridLayout;
    grid->addWidget(l0, 0, 0);
    grid->addWidget(txtZaciatocnyCas, 0, 1);
    grid->addWidget(l1, 1, 0);
    grid->addWidget(txtKonecnyCas, 1, 1);
    grid->addWidget(l2, 2, 0);
    grid->addWidget(txtUdalost, 2, 1);
    grid->addWidget(chkUkazSystemoveSpravy, 3, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdTlacLogger);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    for (QLineEdit *box : {txtZaciatocnyCas, txtKonecnyCas}) {
        connect(box, &QLineEdit::textChanged, this, [this, box] { colourBox(box); });
        colourBox(box);
    }
    connect(cmdTlacLogger, &QPushButton::clicked, this, [this] { TlacLogger(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    print = [this](const Printout &printout, const QString &name) { return PrintWithDialog(this, printout, name); };
}

void frmTlacZaznamnikDlg::colourBox(QLineEdit *box)
{
    qint64 moment = 0;
    QPalette p = box->palette();
    p.setColor(QPalette::Base, ReadMoment(box->text(), &moment) ? QColor(Qt::white) : QColor(Qt::yellow));
    box->setPalette(p);
}

void frmTlacZaznamnikDlg::TlacLogger()
{
    auto warn = [this](QLineEdit *box, int text) {
        box->setFocus();
        ctx_.prompter->message(LoadText(text), Prompter::Buttons::Ok, Prompter::Icon::Warning);
    };
    PrintFilter filter;
    if (!ReadMoment(txtZaciatocnyCas->text(), &filter.start))
        return warn(txtZaciatocnyCas, 3006);
    if (!ReadMoment(txtKonecnyCas->text(), &filter.finish))
        return warn(txtKonecnyCas, 3007);
    if (filter.start >= filter.finish)
        return warn(txtZaciatocnyCas, 3008);
    filter.eventText = txtUdalost->text();
    filter.alternatives = EventAlternatives(filter.eventText);
    filter.includeSystem = chkUkazSystemoveSpravy->isChecked();

    qint64 count = 0;
    {
        WaitCursor wait;
        count = CountPrintableLines(viewer_.fnum, filter);
    }
    const QString popis = IniRead(kLockSection, "Popis", viewer_.lockFile());
    const QString question = PrintQuestionText(popis, txtZaciatocnyCas->text(), txtKonecnyCas->text(),
                                               txtUdalost->text(), filter.includeSystem, count);
    if (ctx_.prompter->message(question, Prompter::Buttons::YesNoCancel, Prompter::Icon::Question,
                               Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    if (count == 0) {
        ctx_.prompter->message(LoadText(3009), Prompter::Buttons::Ok, Prompter::Icon::Information);
        return;
    }
    Printout printout;
    {
        WaitCursor wait;
        printout = RegisterPrintout(viewer_.fnum, filter, viewer_.lblDBPopis->text(), viewer_.HlasovaniePovolene);
    }
    // A cancelled or failed print leaves the dialog open to try again.
    if (!print(printout, viewer_.lblDBPopis->text()))
        return;
    ctx_.prompter->message(LoadText(3014) + QStringLiteral(" \"") + popis + QStringLiteral("\" ") + LoadText(3015),
                           Prompter::Buttons::Ok, Prompter::Icon::Information);
    accept();
}
