/*
 * Dialog that shows one lock's descriptive details and saves the editable ones back through
 * WriteLockProperties. The constructor builds the form and hands the nested Questions object to
 * the CurrentLock, so a save that meets another PC's changes asks its questions through this
 * dialog. The boxes are filled once, on the first showing, from the bytes the lock was read as.
 * The update button writes only when an editable box or the check box was touched. Depending on
 * the outcome of the write, the dialog closes, reports the lock gone, or stays open with what was
 * typed.
 */
#include "storage/frmUdajeOZamku.h"

#include "core/app_context.h"
#include "core/prompter.h"
#include "storage/frmZmenyNaInomPC.h"
#include "storage/gui_window_placement.h"
#include "storage/lock_file.h"
#include "storage/lock_properties.h"
#include "texts/load_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The questions of a save that met another PC's changes to the same details.
class frmUdajeOZamku::Questions : public LockSaveQuestions {
public:
    // Holds a reference to the dialog that owns it through questions_, so it lives no longer than
    // the dialog.
    explicit Questions(frmUdajeOZamku &dialog) : dialog_(dialog) {}

    std::optional<QVector<bool>> resolveConflicts(const QVector<KeyConflict> &) override
    {
        return std::nullopt; // the details leave the keys as they are: no key can conflict
    }
    // The answer has one entry per conflict, true where this PC's value is kept; a rejected window
    // gives no answer at all rather than a partial one.
    std::optional<QVector<bool>> resolveDetailConflicts(const QVector<FieldConflict> &conflicts) override
    {
        frmZmenyNaInomPC choose(DetailConflictRows(conflicts), &dialog_, frmZmenyNaInomPC::Kind::Details);
        // A test can set showConflicts to drive the window instead of a modal exec; the result is
        // read from the window either way.
        if (dialog_.showConflicts)
            dialog_.showConflicts(choose);
        else
            choose.exec();
        if (choose.result() != QDialog::Accepted)
            return std::nullopt;
        return choose.keepMine();
    }
    // Without a prompter the line is dropped and the merge goes on without telling anyone.
    void tellMerged(const QString &line) override
    {
        if (dialog_.ctx_.prompter)
            dialog_.ctx_.prompter->message(line, Prompter::Buttons::Ok, Prompter::Icon::Information);
    }
    // No other lock file is offered when the target has vanished.
    std::optional<QString> newLockForGone(const QString &) override { return std::nullopt; }

private:
    frmUdajeOZamku &dialog_;
};

// questions_ is made in the initializer list before the body hands its raw pointer to lock_, and
// both live exactly as long as the dialog.
frmUdajeOZamku::frmUdajeOZamku(AppContext &ctx, QWidget *parent)
    : QDialog(parent), ctx_(ctx), questions_(std::make_unique<Questions>(*this))
{
    lock_.questions = questions_.get();
    setObjectName("frmUdajeOZamku");
    setWindowTitle(LoadText(3100));
    // Removes the help and minimise/maximise buttons from the title bar, leaving a plain fixed
    // dialog.
    setWindowFlags(windowFlags() & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint));
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    lblNazov_ = new QLabel(this);
    lblNazov_->setObjectName("lblNazov");
    QFont titleFont = lblNazov_->font();
    // The lock's name is shown 1.6 times the normal size, bold and red.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lblNazov_->setFont(titleFont);
    QPalette titlePalette = lblNazov_->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::red);
    lblNazov_->setPalette(titlePalette);
    lblNazov_->setAlignment(Qt::AlignCenter);
    // Plain text, so a description containing markup characters shows as typed rather than being
    // rendered.
    lblNazov_->setTextFormat(Qt::PlainText);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // label becomes the suffix of the caption's object name and text is the text id; for example
    // addRow("txtPocetKlucov", 7, 3109, false) gives a caption named l(7). Editable boxes mark
    // changed_ on any text change, while read-only ones are greyed, right-aligned and take no
    // focus.
    auto addRow = [&](const char *objectName, int label, int text, bool editable) {
        auto *caption = new QLabel(LoadText(text), this);
        caption->setObjectName(QStringLiteral("l(%1)").arg(label));
        auto *box = new QLineEdit(this);
        box->setObjectName(QLatin1String(objectName));
        box->setMinimumWidth(260);
        caption->setBuddy(box);
        if (!editable) {
            box->setReadOnly(true);
            box->setAlignment(Qt::AlignRight);
            box->setFocusPolicy(Qt::NoFocus);
            QPalette grey = box->palette();
            // The background takes the disabled window colour, while the text keeps the active
            // window-text colour so it stays readable.
            grey.setColor(QPalette::Base, grey.color(QPalette::Disabled, QPalette::Window));
            grey.setColor(QPalette::Text, grey.color(QPalette::Active, QPalette::WindowText));
            box->setPalette(grey);
        } else {
            // textChanged also fires when load() fills the box, which is why load() resets
            // changed_ at its end.
            connect(box, &QLineEdit::textChanged, this, [this] { changed_ = true; });
        }
        form->addRow(caption, box);
        return box;
    };
    txtKontaktnaOsoba_ = addRow("txtKontaktnaOsoba", 4, 3101, true);
    txtUmiestnenie_ = addRow("txtUmiestnenie", 5, 3102, true);
    txtVerziaZOR_ = addRow("txtVerziaZOR", 1, 3103, true);
    txtZapisovalProgramoval_ = addRow("txtZapisovalProgramoval", 3, 3104, true);
    txtDatumInstalacie_ = addRow("txtDatumInstalacie", 0, 3105, false);
    txtCasPoslednejZmenyVUdajoch_ = addRow("txtCasPoslednejZmenyVUdajoch", 6, 3106, false);
    txtCasPoslednejAktualizacie_ = addRow("txtCasPoslednejAktualizacie", 2, 3107, false);
    txtPoslednaArchivacia_ = addRow("txtPoslednaArchivacia", 8, 3108, false);
    txtPocetKlucov_ = addRow("txtPocetKlucov", 7, 3109, false);

    chkHlasovaciMod_ = new QCheckBox(LoadText(3110), this);
    chkHlasovaciMod_->setObjectName("chkHlasovaciMod");
    // clicked fires only on a user's click, not on setChecked, so filling the box in load() does
    // not count as an edit.
    connect(chkHlasovaciMod_, &QCheckBox::clicked, this, [this] { changed_ = true; });
    form->addRow(QString(), chkHlasovaciMod_);

    cmdAktualizujUdaje_ = new QPushButton(LoadText(3111), this);
    cmdAktualizujUdaje_->setObjectName("cmdAktualizujUdaje");
    // Enter in any box presses the update button.
    cmdAktualizujUdaje_->setDefault(true);
    cmdCancel_ = new QPushButton(LoadText(103), this);
    cmdCancel_->setObjectName("cmdCancel");
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(cmdAktualizujUdaje_, QDialogButtonBox::AcceptRole);
    buttons->addButton(cmdCancel_, QDialogButtonBox::RejectRole);
    // The button box's accepted signal is not connected, so only the handler decides whether the
    // dialog closes.
    connect(cmdAktualizujUdaje_, &QPushButton::clicked, this, [this] { cmdAktualizujUdaje_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QVBoxLayout(this);
    top->addWidget(lblNazov_);
    top->addSpacing(8);
    top->addLayout(form);
    top->addSpacing(8);
    top->addWidget(buttons);
    // The dialog takes its layout's size and cannot be resized.
    top->setSizeConstraint(QLayout::SetFixedSize);
}

frmUdajeOZamku::~frmUdajeOZamku() = default;

void frmUdajeOZamku::showEvent(QShowEvent *event)
{
    // Filling only on the first showing keeps a re-shown dialog from overwriting what was typed.
    // Centring comes after the filling because the size depends on the text.
    if (!loaded_) {
        loaded_ = true;
        load();
        CentreOnScreenOf(this, parentWidget());
    }
    QDialog::showEvent(event);
}

void frmUdajeOZamku::load()
{
    // The file name must be set before the load. The boxes come from asRead.bytes, so they match
    // exactly what a later save merges from.
    lock_.NazovSuboruZamkov = NazovSuboruZamkov;
    lock_.load();
    const LockProperties p = LockPropertiesOf(lock_.asRead.bytes);
    // A long name is cut, with the whole of it in the tool tip, so that the
    // dialog keeps its width.
    SetElidedPlainText(lblNazov_, p.Popis, 520);
    txtKontaktnaOsoba_->setText(p.KontaktnaOsoba);
    txtUmiestnenie_->setText(p.UmiestnenieZOR);
    txtVerziaZOR_->setText(p.VerziaZOR);
    txtZapisovalProgramoval_->setText(p.MenoProgramatoraZOR);
    txtDatumInstalacie_->setText(p.DatumInstalacie);
    txtCasPoslednejZmenyVUdajoch_->setText(p.CasPoslednejZmenyVUdajoch);
    txtCasPoslednejAktualizacie_->setText(p.CasPoslednejAktualizacie);
    txtPoslednaArchivacia_->setText(p.CasArchivovania);
    txtPocetKlucov_->setText(QString::number(p.PocetKlucov));
    chkHlasovaciMod_->setChecked(p.HlasovaciMod);
    // Puts the cursor at the start so that a long value shows its beginning rather than its end.
    for (QLineEdit *box : {txtKontaktnaOsoba_, txtUmiestnenie_, txtVerziaZOR_, txtZapisovalProgramoval_})
        box->setCursorPosition(0);
    changed_ = false; // filling the boxes is not an edit
}

void frmUdajeOZamku::cmdAktualizujUdaje_Click()
{
    // With no edit the dialog just closes as accepted, and nothing is written.
    if (changed_) {
        LockProperties p;
        p.KontaktnaOsoba = txtKontaktnaOsoba_->text();
        p.UmiestnenieZOR = txtUmiestnenie_->text();
        p.VerziaZOR = txtVerziaZOR_->text();
        p.MenoProgramatoraZOR = txtZapisovalProgramoval_->text();
        p.HlasovaciMod = chkHlasovaciMod_->isChecked();
        // Another PC may have saved this lock since the dialog read it: its
        // changes to other details are kept, the same detail changed on both
        // sides is the operator's choice.
        QString failure;
        // A copy of what the boxes were filled from, kept so it can be put back if the operator
        // cancels the conflict window.
        const LockFileAsRead filledFrom = lock_.asRead;
        // The time of the change comes from the context's clock, and failure receives the reason
        // when the write fails.
        switch (WriteLockProperties(lock_, ctx_.SettingsFile, p, ctx_.clock->now(), ctx_.DatabaseDir, &failure)) {
        case LockWriteOutcome::Written:
            break;
        case LockWriteOutcome::Gone:
            if (ctx_.prompter)
                ctx_.prompter->message(LoadText(4312), Prompter::Buttons::Ok, Prompter::Icon::Information);
            // The dialog closes as rejected after the lock is reported gone, so the caller sees no
            // saved change.
            reject();
            return;
        case LockWriteOutcome::Cancelled:
            // The dialog stays open with what was typed. The boxes still
            // show what they were filled from, which the next try merges
            // from again, so that a box left alone takes the other PC's value.
            lock_.asRead = filledFrom;
            return;
        case LockWriteOutcome::Failed:
            // The dialog stays open with what was typed, so nothing is lost.
            if (ctx_.prompter)
                ctx_.prompter->message(LockNotSavedText(NazovSuboruZamkov, failure), Prompter::Buttons::Ok,
                                       Prompter::Icon::Critical);
            return;
        }
    }
    // Reached when nothing was edited or the write succeeded.
    accept();
}
