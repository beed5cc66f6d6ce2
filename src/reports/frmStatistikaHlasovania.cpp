/*
 * Shows a full-screen, frameless report of the current lock's votes between two times, with names
 * optional, and can print it. The constructor reads the lock's description, builds the controls,
 * prefills today's whole day and opens the lock's register, which stays open for the window's
 * life; working_ is set only when that open succeeds. Computation is the single path to a report:
 * it checks the two texts with CheckVoteInterval, rewinds and evaluates the register with
 * EvaluateVotes, builds the lines and shows them, printing through printReport when asked. It runs
 * on the first show, on the update button, on toggling names and, after a confirmation, from the
 * print button.
 */
#include "reports/frmStatistikaHlasovania.h"

#include "core/app_context.h"
#include "register/gui_print.h"
#include "register/printout.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Creates a child of type T owned by parent and names it; T needs a constructor taking the parent
// widget.
template <typename T> T *named(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(name);
    return w;
}

// Yellow while the text does not read as a date and time.
void markDateBox(QLineEdit *box)
{
    // Only a visual hint: Computation does its own check through CheckVoteInterval, so a yellow
    // box does not block the update button.
    const bool reads = DateFormats::parseGeneral(box->text()).isValid();
    box->setStyleSheet(reads ? QStringLiteral("background: white;") : QStringLiteral("background: yellow;"));
}

} // namespace

frmStatistikaHlasovania::frmStatistikaHlasovania(AppContext &ctx, const QString &lockFile, const KeyList &keys,
                                                 QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ctx_(ctx)
{
    setObjectName("frmStatistikaHlasovania");
    // The description comes from the "Popis" entry of kLockSection in the lock file and appears in
    // the title and in the print question.
    popis_ = IniRead(kLockSection, "Popis", lockFile);

    lblDBPopis = named<QLabel>(this, "lblDBPopis");
    lblDBPopis->setTextFormat(Qt::PlainText);
    QFont title(QStringLiteral("Times New Roman"));
    title.setPointSizeF(17.25);
    title.setBold(true);
    title.setItalic(true);
    lblDBPopis->setFont(title);
    lblDBPopis->setStyleSheet(QStringLiteral("color: red;"));
    // This label's text also serves as the report's heading and as the print document's name in
    // Computation.
    lblDBPopis->setText(LoadText(2916) + u' ' + popis_);

    txtStatistika = named<QPlainTextEdit>(this, "txtStatistika");
    txtStatistika->setReadOnly(true);
    txtStatistika->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtStatistika->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(9.75);
    txtStatistika->setFont(fixed);
    txtStatistika->setBackgroundRole(QPalette::Button);
    txtStatistika->setStyleSheet(QStringLiteral("QPlainTextEdit { background: palette(button); }"));

    lblZaciatocnyCas = named<QLabel>(this, "lblZaciatocnyCas");
    lblKoncovyCas = named<QLabel>(this, "lblKoncovyCas");
    txtZaciatocnyCas = named<QLineEdit>(this, "txtZaciatocnyCas");
    txtKoncovyCas = named<QLineEdit>(this, "txtKoncovyCas");
    chkUkazMena = named<QCheckBox>(this, "chkUkazMena");
    chkUkazMena->setChecked(true);
    cmdAktualizuj = named<QPushButton>(this, "cmdAktualizuj");
    cmdTlacStatistiku = named<QPushButton>(this, "cmdTlacStatistiku");
    cmdCancel = named<QPushButton>(this, "cmdCancel");
    lblZaciatocnyCas->setText(LoadText(2900));
    lblKoncovyCas->setText(LoadText(2901));
    cmdAktualizuj->setText(LoadText(2902));
    cmdTlacStatistiku->setText(LoadText(2903));
    cmdCancel->setText(LoadText(103));
    chkUkazMena->setText(LoadText(2904));
    for (QPushButton *b : {cmdAktualizuj, cmdTlacStatistiku, cmdCancel})
        b->setAutoDefault(false);
    // Update is the default button, so Enter in a date box recomputes; the focus handler below
    // withdraws that while the report has focus.
    cmdAktualizuj->setDefault(true);

    auto *controls = new QGridLayout;
    controls->addWidget(lblZaciatocnyCas, 0, 0);
    controls->addWidget(txtZaciatocnyCas, 0, 1);
    controls->addWidget(cmdAktualizuj, 0, 2);
    controls->addWidget(chkUkazMena, 0, 3);
    controls->addWidget(lblKoncovyCas, 1, 0);
    controls->addWidget(txtKoncovyCas, 1, 1);
    controls->addWidget(cmdTlacStatistiku, 1, 2);
    controls->addWidget(cmdCancel, 1, 4);
    controls->setColumnStretch(5, 1);
    txtZaciatocnyCas->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00 AM")) + 16);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblDBPopis);
    layout->addWidget(txtStatistika, 1);
    layout->addLayout(controls);

    // The whole screen, from its top left corner.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());

    // The default interval is today from 00:00 to 23:59:59, written in the form VoteIntervalText
    // gives.
    const QDate today = ctx_.clock ? ctx_.clock->now().date() : QDate::currentDate();
    txtZaciatocnyCas->setText(VoteIntervalText(QDateTime(today, QTime(0, 0))));
    txtKoncovyCas->setText(VoteIntervalText(QDateTime(today, QTime(23, 59, 59))));
    for (QLineEdit *box : {txtZaciatocnyCas, txtKoncovyCas}) {
        markDateBox(box);
        // The box is captured by value, so each connection marks only its own box.
        connect(box, &QLineEdit::textChanged, this, [box] { markDateBox(box); });
    }

    // Enter in the report does not recompute.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { cmdAktualizuj->setDefault(now != txtStatistika); });
    // The default shows the print dialog with this window as parent; it can be replaced before
    // Computation runs.
    printReport = [this](const Printout &printout, const QString &documentName) {
        PrintWithDialog(this, printout, documentName);
    };
    connect(cmdAktualizuj, &QPushButton::clicked, this, [this] { Computation(false); });
    // Toggling names recomputes the whole report from the register, not just its text.
    connect(chkUkazMena, &QCheckBox::clicked, this, [this] { Computation(false); });
    connect(cmdTlacStatistiku, &QPushButton::clicked, this, [this] { cmdTlacStatistiku_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    const QString registerPath = RegisterFileName(lockFile);
    registerFile_.setFileName(registerPath);
    QString problem;
    // An empty register fails like one that cannot be opened; both cases close the file, so
    // opened() returns false.
    if (!registerFile_.open(QIODevice::ReadOnly))
        problem = registerFile_.errorString();
    else if (registerFile_.size() == 0)
        problem = LoadText(3774);
    if (!problem.isEmpty()) {
        registerFile_.close();
        if (ctx_.prompter)
            ctx_.prompter->message(LoadText(2917) + QStringLiteral(" \"") + registerPath + QStringLiteral("\"\r\n") +
                                       problem,
                                   Prompter::Buttons::Ok, Prompter::Icon::Critical);
        // Returning here leaves working_ empty; Computation still checks the interval but stops at
        // the closed file.
        return;
    }
    // working_ is derived from the keys only once the register is open.
    working_ = VoteWorkingKeyList(keys);
}

void frmStatistikaHlasovania::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The report is computed on the first showing only, not each time the window is shown again.
    if (activated_)
        return;
    activated_ = true;
    Computation(false);
}

void frmStatistikaHlasovania::cmdTlacStatistiku_Click()
{
    // Without a prompter no confirmation can be asked, so nothing is printed.
    if (!ctx_.prompter)
        return;
    // No is the default answer; only Yes prints, while No and Cancel leave the shown report as it
    // is.
    const auto answer =
        ctx_.prompter->message(LoadText(2915) + QStringLiteral(" \"") + popis_ + u'"', Prompter::Buttons::YesNoCancel,
                               Prompter::Icon::Question, Prompter::Answer::No);
    if (answer == Prompter::Answer::Yes)
        Computation(true);
}

void frmStatistikaHlasovania::Computation(bool print)
{
    const VoteIntervalCheck interval = CheckVoteInterval(txtZaciatocnyCas->text(), txtKoncovyCas->text());
    if (interval.problem != VoteIntervalCheck::Problem::None) {
        // Focus goes to the end box for BadFinish and to the start box for any other problem, so
        // the operator lands on the text to correct.
        QLineEdit *box = interval.problem == VoteIntervalCheck::Problem::BadFinish ? txtKoncovyCas : txtZaciatocnyCas;
        box->setFocus();
        if (ctx_.prompter)
            ctx_.prompter->message(interval.message(), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    // A window whose register failed to open still validates the texts but shows nothing.
    if (!registerFile_.isOpen())
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    VoteResult result;
    // The file stays open between runs and each evaluation reads it from the start, so it is
    // rewound first.
    registerFile_.seek(0);
    const bool read = EvaluateVotes(registerFile_, working_, interval.start, interval.finish, result);
    // The cursor is restored before the result is checked, so a failed read leaves no wait cursor;
    // the previous report then stays on screen with no message from here.
    QApplication::restoreOverrideCursor();
    if (!read)
        return;
    const bool names = chkUkazMena->isChecked();
    const QStringList lines =
        VoteReportLines(lblDBPopis->text(), interval.start, interval.finish, working_, result, names);
    // Printing uses exactly the lines that are shown, and happens before the view is updated.
    if (print && printReport)
        printReport(VoteReportPrintout(lines, names), lblDBPopis->text());
    txtStatistika->setPlainText(lines.join(u'\n'));
}
