/*
 * Shows a lock's register file a page at a time in a full-screen frameless dialog, with moving,
 * searching, printing and CSV export. The pager reads the file fnum, which load opens; load must
 * succeed before the dialog runs, and showFor ensures that. Search choices are kept in
 * LogHladanyDatum, LogHladanaUdalost, the date bounds and two flags, and applyCriteria copies them
 * into the pager's filter, which paging and the export use. Moves come from the jog bar, the wheel
 * and the go-to-date box, and each one ends in redraw.
 */
#include "register/frmLoggerViewer.h"

#include "register/frmHladajVLogger.h"
#include "register/frmTlacZaznamnikDlg.h"
#include "register/gui_criteria_dialog.h"
#include "register/gui_register_page_view.h"
#include "register/register_export.h"
#include "register/register_printout.h"
#include "storage/csv_save_dialog.h"
#include "storage/export_folder.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The settings-file section and keys for the two search flags. They are read with defaults in load
// and written back in applySearch each time a search is confirmed.
constexpr const char *kSettingsSection = "Inicializacia";
constexpr const char *kShowSystemKey = "UkazSystemoveSpravyVZaznamniku";
constexpr const char *kFoldLettersKey = "HladanieBezDiakritikyVZaznamniku";

// Shows the wait cursor for its own lifetime. The destructor restores the cursor on every way out
// of the scope, including early returns.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QFont TitleFont(double pointSize)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(pointSize);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

} // namespace

frmLoggerViewer::frmLoggerViewer(AppContext &ctx, const QString &lockFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ctx_(ctx), lockFile_(lockFile), pager_(fnum)
{
    setObjectName("frmLoggerViewer");
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    lblDBPopis = new QLabel(this);
    lblDBPopis->setObjectName("lblDBPopis");
    lblDBPopis->setTextFormat(Qt::PlainText);
    lblDBPopis->setFont(TitleFont(17.25));
    QPalette red = lblDBPopis->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblDBPopis->setPalette(red);

    picLogger = new RegisterPageView(pager_, this);
    vscMozgato = new QScrollBar(Qt::Vertical, this);
    vscMozgato->setObjectName("vscMozgato");
    vscMozgato->setFocusPolicy(Qt::StrongFocus);
    vscMozgato->setMinimumWidth(24);

    lblKriteriaHladania = new QLabel(this);
    lblKriteriaHladania->setObjectName("lblKriteriaHladania");
    lblKriteriaHladania->setTextFormat(Qt::PlainText);
    lblKriteriaHladania->setFont(TitleFont(9.75));
    lblPrejdiNaDatum = new QLabel(LoadText(4500), this);
    lblPrejdiNaDatum->setObjectName("lblPrejdiNaDatum");
    txtPrejdiNaDatum = new QLineEdit(this);
    txtPrejdiNaDatum->setObjectName("txtPrejdiNaDatum");
    txtPrejdiNaDatum->setToolTip(LoadText(4501));
    txtPrejdiNaDatum->setMaximumWidth(180);
    lblPrejdiNaDatum->setBuddy(txtPrejdiNaDatum);
    cmdHladaj = new QPushButton(LoadText(2200), this);
    cmdHladaj->setObjectName("cmdHladaj");
    cmdHladaj->setDefault(true);
    cmdHladaj->setAutoDefault(true);
    cmdTlacLogger = new QPushButton(LoadText(2201), this);
    cmdTlacLogger->setObjectName("cmdTlacLogger");
    cmdTlacLogger->setAutoDefault(false);
    cmdExportCsv = new QPushButton(LoadText(3857), this);
    cmdExportCsv->setObjectName("cmdExportCsv");
    cmdExportCsv->setAutoDefault(false);
    cmdCancel = new QPushButton(LoadText(103), this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setAutoDefault(false);

    auto *middle = new QHBoxLayout;
    middle->addWidget(picLogger, 1);
    middle->addWidget(vscMozgato);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblKriteriaHladania, 1);
    bottom->addWidget(lblPrejdiNaDatum);
    bottom->addWidget(txtPrejdiNaDatum);
    bottom->addWidget(cmdHladaj);
    bottom->addWidget(cmdTlacLogger);
    bottom->addWidget(cmdExportCsv);
    bottom->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->addWidget(lblDBPopis);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    // The jog control: a move away from 0 moves the page and springs back.
    // Without tracking, a dragged thumb acts only where it is let go.
    vscMozgato->setRange(-20, 20);
    vscMozgato->setValue(0);
    vscMozgato->setSingleStep(1);
    vscMozgato->setPageStep(10);
    vscMozgato->setTracking(false);
    // Setting the value back to 0 in jog emits valueChanged again. jog ignores 0, so the
    // spring-back moves nothing.
    connect(vscMozgato, &QScrollBar::valueChanged, this, [this](int value) { jog(value); });
    // Wheel turns over the bar or the page are taken in eventFilter and consumed. Otherwise the
    // bar would scroll itself, change its value and jog by accident.
    vscMozgato->installEventFilter(this);
    picLogger->installEventFilter(this);
    // Enter in the date box goes to the date; it must not reach the search
    // button, the dialog's default.
    txtPrejdiNaDatum->installEventFilter(this);
    connect(txtPrejdiNaDatum, &QLineEdit::textChanged, this, [this](const QString &text) {
        qint64 moment = 0;
        MarkDateBox(txtPrejdiNaDatum, text.trimmed().isEmpty() || ReadMoment(text, &moment), Qt::red);
    });

    connect(cmdHladaj, &QPushButton::clicked, this, [this] { Hladaj(); });
    connect(cmdTlacLogger, &QPushButton::clicked, this, [this] { openPrintDialog(); });
    connect(cmdExportCsv, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Both child dialogs are run through this hook, so how they run can be replaced without
    // changing Hladaj or openPrintDialog.
    runDialog = [](QDialog &dialog) { dialog.exec(); };
}

bool frmLoggerViewer::load()
{
    lblDBPopis->setText(LoadText(2203) + QLatin1Char(' ') + IniRead(kLockSection, "Popis", lockFile_));
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    layout()->activate();

    // Each opening starts without date or event criteria; only the two flags are remembered in the
    // settings file.
    LogHladanyDatum.clear();
    LogHladanaUdalost.clear();
    UkazSystemoveSpravy = IniReadBool(kSettingsSection, kShowSystemKey, ctx_.SettingsFile, true);
    HladanieBezDiakritiky = IniReadBool(kSettingsSection, kFoldLettersKey, ctx_.SettingsFile, false);
    applyCriteria();
    picLogger->voting = HlasovaniePovolene;

    registerPath_ = RegisterFileName(lockFile_);
    fnum.setFileName(registerPath_);
    // Qt refuses a directory with a description of its own.
    QString error;
    if (!fnum.open(QIODevice::ReadOnly))
        error = fnum.errorString();
    // An empty file counts as a failure too, and its message then carries no system error text.
    const bool empty = error.isEmpty() && fnum.size() == 0;
    if (!error.isEmpty() || empty) {
        fnum.close();
        QString text = LoadText(2204) + QStringLiteral(" \"") + registerPath_ + QStringLiteral("\"\r\n");
        if (!empty)
            text += error;
        ctx_.prompter->message(text, Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return false;
    }
    // The page size is set before goToEnd, so the last page is filled with as many lines as fit.
    updatePageSize();
    pager_.goToEnd();
    redraw();
    // With focus on the bar, the arrow and page keys change its value and so jog straight away.
    vscMozgato->setFocus();
    return true;
}

void frmLoggerViewer::showFor(AppContext &ctx, const QString &lockFile, bool voting, QWidget *parent)
{
    frmLoggerViewer viewer(ctx, lockFile, parent);
    viewer.HlasovaniePovolene = voting;
    if (viewer.load())
        viewer.exec();
}

void frmLoggerViewer::updatePageSize()
{
    pager_.setPageSize(picLogger->linesThatFit());
}

void frmLoggerViewer::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The page keeps its first line and takes as many lines as now fit.
    if (!fnum.isOpen())
        return;
    const int before = pager_.pageSize();
    updatePageSize();
    if (pager_.pageSize() != before) {
        pager_.refill();
        redraw();
    }
}

void frmLoggerViewer::wheelEvent(QWheelEvent *event)
{
    scrollByWheel(event);
}

bool frmLoggerViewer::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == vscMozgato || watched == picLogger) && event->type() == QEvent::Wheel) {
        scrollByWheel(static_cast<QWheelEvent *>(event));
        return true;
    }
    if (watched == txtPrejdiNaDatum && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            goToDate();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmLoggerViewer::scrollByWheel(QWheelEvent *event)
{
    event->accept();
    constexpr int kNotch = 120; // one notch of an ordinary wheel, in eighths of a degree
    constexpr int kLinesPerNotch = 3;
    wheelRest_ += event->angleDelta().y();
    // The rest carries the part of a turn too small for a line. One notch of 120 gives 120*3/120 =
    // 3 lines and leaves 0. A fine wheel sending 30 gives 0 lines and keeps 30; the next 30 makes
    // 60, which gives 60*3/120 = 1 line and leaves 60 - 40 = 20.
    const int lines = wheelRest_ * kLinesPerNotch / kNotch;
    if (lines == 0)
        return;
    wheelRest_ -= lines * kNotch / kLinesPerNotch;
    WaitCursor wait;
    if (lines > 0)
        pager_.backward(lines);
    else
        pager_.forward(-lines);
    redraw();
}

void frmLoggerViewer::goToDate()
{
    qint64 moment = 0;
    // Nothing happens while the file is closed or while the text does not read; the box's own
    // check already marks text that does not read.
    if (!fnum.isOpen() || !ReadMoment(txtPrejdiNaDatum->text(), &moment))
        return;
    {
        WaitCursor wait;
        pager_.goToMoment(moment);
        redraw();
    }
    // Focus goes back to the bar after the wait cursor is gone, so the keys jog again.
    vscMozgato->setFocus();
}

void frmLoggerViewer::jog(int value)
{
    if (value == 0)
        return;
    {
        WaitCursor wait;
        // With the range -20..20 and a page step of 10, the very top (-20) calls backward(0). An
        // arrow or a single step (-1..-9) moves one line back, and a page click (-10..-19) moves
        // pager_.step() lines back. The very bottom (20) goes to the end, and 1..9 and 10..19
        // mirror the backward moves forward.
        if (value == vscMozgato->minimum())
            pager_.backward(0);
        else if (value < 0 && value > -10)
            pager_.backward(1);
        else if (value < 0)
            pager_.backward(pager_.step());
        else if (value == vscMozgato->maximum())
            pager_.goToEnd();
        else if (value < 10)
            pager_.forward(1);
        else
            pager_.forward(pager_.step());
        redraw();
    }
    vscMozgato->setValue(0);
}

void frmLoggerViewer::applyCriteria()
{
    // Called after each change of the Log members; the pager sees new criteria only through this
    // copy.
    pager_.filter.showSystemMessages = UkazSystemoveSpravy;
    pager_.filter.dateText = LogHladanyDatum;
    pager_.filter.dateBounds = {LogMinDatum, LogMaxDatum};
    pager_.filter.eventText = LogHladanaUdalost;
    pager_.filter.alternatives = EventAlternatives(LogHladanaUdalost);
    pager_.filter.foldLetters = HladanieBezDiakritiky;
}

void frmLoggerViewer::redraw()
{
    picLogger->showPage();
    // The criteria line is rewritten at every redraw, so it always names the criteria the page was
    // drawn with.
    lblKriteriaHladania->setText(CriteriaText(LogHladanyDatum, LogHladanaUdalost));
}

void frmLoggerViewer::Hladaj()
{
    frmHladajVLogger dialog(LogHladanyDatum, LogHladanaUdalost, UkazSystemoveSpravy, this, HladanieBezDiakritiky);
    runDialog(dialog);
    // Tag is "True" only after the search button, so Back and Escape leave the criteria unchanged.
    if (dialog.Tag != QStringLiteral("True"))
        return;
    applySearch(dialog);
}

void frmLoggerViewer::applySearch(const frmHladajVLogger &dialog)
{
    LogHladanyDatum = dialog.txtDatum->text().trimmed();
    DateBounds bounds{LogMinDatum, LogMaxDatum};
    if (ReadDateCriterion(LogHladanyDatum, &bounds)) {
        LogMinDatum = bounds.from;
        LogMaxDatum = bounds.to;
    } else {
        // The dialog lets no such text through; a date criterion that cannot
        // be read would hide every key event, so it is not taken.
        LogHladanyDatum.clear();
    }
    LogHladanaUdalost = dialog.txtUdalost->text().trimmed();
    UkazSystemoveSpravy = dialog.chkUkazSystemoveSpravy->isChecked();
    // The flags are saved at once, so the next viewer starts with them. The date and event text
    // are not saved.
    IniWriteBool(kSettingsSection, kShowSystemKey, UkazSystemoveSpravy, ctx_.SettingsFile);
    HladanieBezDiakritiky = dialog.chkBezDiakritiky->isChecked();
    IniWriteBool(kSettingsSection, kFoldLettersKey, HladanieBezDiakritiky, ctx_.SettingsFile);
    applyCriteria();
    WaitCursor wait;
    // After new criteria the view starts again from the end of the file instead of keeping the old
    // position.
    pager_.goToEnd();
    redraw();
}

void frmLoggerViewer::openPrintDialog()
{
    frmTlacZaznamnikDlg dialog(ctx_, *this, this);
    runDialog(dialog);
    vscMozgato->setFocus();
}

void frmLoggerViewer::exportCsv()
{
    // Without a prompter there is no way to ask for a path, and without the open file there is
    // nothing to export.
    if (!ctx_.prompter || !fnum.isOpen())
        return;
    // For a register file "door.log" the proposed name is "door.csv". completeBaseName keeps
    // everything before the last dot, so "a.b.log" gives "a.b.csv".
    const QString initial = ProposedExportPath(QFileInfo(registerPath_).completeBaseName() + QStringLiteral(".csv"));
    QChar separator;
    const QString path = AskCsvSavePath(*ctx_.prompter, initial, &separator);
    if (path.isEmpty())
        return;
    QString failure;
    bool written = false;
    {
        WaitCursor wait;
        // The export reads the file on its own pass; the page stays as it is.
        written = WriteRegisterCsv(fnum, pager_.filter, HlasovaniePovolene, path, separator, &failure);
    }
    if (!written)
        ctx_.prompter->message(LoadText(3868) + QStringLiteral(" \"") + path + QStringLiteral("\"\r\n") + failure,
                               Prompter::Buttons::Ok, Prompter::Icon::Warning);
    else
        ctx_.prompter->message(LoadText(4770).arg(path), Prompter::Buttons::Ok, Prompter::Icon::Information);
}
