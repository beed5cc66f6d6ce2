/*
 * A modal dialog for the properties of one key, built in code as a grid of labelled boxes with
 * smaller hint lines under most of them. The caller fills the boxes with setEntries, sets
 * AzIdentifikatorMegvaltozhat, shows the dialog and afterwards reads entries() and confirmed. On
 * the first show, activate either lets the identifier be typed and tells the dispatcher to send
 * probe keys into the box, or makes the identifier read-only and hides the owner picker button.
 * The constructor installs the dispatcher's callback and the destructor removes it, so the
 * dispatcher keeps no callback into a destroyed dialog.
 */
#include "keys/frmVlastnostiKluca.h"

#include "core/prompter.h"
#include "keys/frmVlozExistujucehoMajitela.h"
#include "serial/receive_dispatcher.h"
#include "storage/gui_identifier_box.h"
#include "storage/key_identifier.h"
#include "storage/typed_identifier.h"
#include "texts/load_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A wrapped label at 85 % of the inherited point size, so a 10-point font becomes 8.5 points; it
// goes on its own row under a box.
QLabel *Hint(int text, QWidget *parent)
{
    auto *label = new QLabel(LoadText(text), parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// The object name lets each box be found by name with findChild.
QLineEdit *Box(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

frmVlastnostiKluca::frmVlastnostiKluca(const KeyList &keys, Prompter *prompter, ReceiveDispatcher *dispatcher,
                                       QWidget *parent)
    : QDialog(parent), keys_(keys), prompter_(prompter), dispatcher_(dispatcher)
{
    setObjectName(QStringLiteral("frmVlastnostiKluca"));
    // Left only through its two buttons: no close box on the frame.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(LoadText(3300));

    txtIdentifikatorKluca = Box("txtIdentifikatorKluca", this);
    MakeIdentifierBox(txtIdentifikatorKluca);
    txtIdentifikatorKluca->setAlignment(Qt::AlignRight);
    txtMajitelKluca = Box("txtMajitelKluca", this);
    txtPoradoveCislo = Box("txtPoradoveCislo", this);
    txtPoschodie = Box("txtPoschodie", this);
    txtCisloBytu = Box("txtCisloBytu", this);
    txtPoznamka = Box("txtPoznamka", this);
    chkPravoNaHlasovanie = new QCheckBox(LoadText(3312), this);
    chkPravoNaHlasovanie->setObjectName(QStringLiteral("chkPravoNaHlasovanie"));

    cmdAktualizujUdaje = new QPushButton(LoadText(3315), this);
    cmdAktualizujUdaje->setObjectName(QStringLiteral("cmdAktualizujUdaje"));
    // The update button is the default, so Enter in any box runs confirm; the other two buttons
    // are not auto-default, so giving them focus does not take Enter away from it.
    cmdAktualizujUdaje->setDefault(true);
    cmdAktualizujUdaje->setAutoDefault(true);
    cmdCancel = new QPushButton(LoadText(103), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    cmdVlozExistujuciMajitel = new QPushButton(LoadText(3314), this);
    cmdVlozExistujuciMajitel->setObjectName(QStringLiteral("cmdVlozExistujuciMajitel"));
    cmdVlozExistujuciMajitel->setAutoDefault(false);

    // Boxes wide enough for a whole identifier and a full name; the
    // identifier in a fixed-pitch font so its 16 digits line up.
    for (QLineEdit *box :
         {txtIdentifikatorKluca, txtMajitelKluca, txtPoradoveCislo, txtPoschodie, txtCisloBytu, txtPoznamka})
        box->setMinimumWidth(260);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    txtIdentifikatorKluca->setFont(fixed);

    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Puts a label and its box on one grid row and, when hintText is not zero, a hint across both
    // columns on the row after it; row moves past both, so the identifier takes rows 0 and 1 and
    // the owner starts on row 2.
    auto addRow = [&](int labelText, QWidget *box, int hintText) {
        grid->addWidget(new QLabel(LoadText(labelText), this), row, 0);
        grid->addWidget(box, row++, 1);
        if (hintText)
            grid->addWidget(Hint(hintText, this), row++, 0, 1, 2);
    };
    addRow(3301, txtIdentifikatorKluca, 3302);
    addRow(3303, txtMajitelKluca, 3304);
    addRow(3305, txtPoradoveCislo, 3306);
    // The floor has no hint, so it takes a single row.
    addRow(3307, txtPoschodie, 0);
    addRow(3308, txtCisloBytu, 3309);
    addRow(3310, txtPoznamka, 3311);
    grid->addWidget(chkPravoNaHlasovanie, row++, 0, 1, 2);
    grid->addWidget(Hint(3313, this), row++, 0, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdVlozExistujuciMajitel);
    buttons->addStretch();
    buttons->addWidget(cmdAktualizujUdaje);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(640);
    // The layout fixes the dialog at its size hint, so the operator cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdAktualizujUdaje, &QPushButton::clicked, this, &frmVlastnostiKluca::confirm);
    // Back goes through the reject override, which leaves confirmed false.
    connect(cmdCancel, &QPushButton::clicked, this, &frmVlastnostiKluca::reject);
    connect(cmdVlozExistujuciMajitel, &QPushButton::clicked, this, &frmVlastnostiKluca::insertExistingOwner);

    // A key touched on the probe lands in the identifier box, as long as the
    // dialog is loaded for new keys (the dispatcher checks KeyPropertiesOpen).
    if (dispatcher_)
        dispatcher_->onKeyPropertiesKey = [this](const QString &id) { txtIdentifikatorKluca->setText(id); };
}

// Both are cleared so that the dispatcher neither treats the dialog as open nor calls the lambda
// holding this after the dialog is gone.
frmVlastnostiKluca::~frmVlastnostiKluca()
{
    if (dispatcher_) {
        dispatcher_->KeyPropertiesOpen = false;
        dispatcher_->onKeyPropertiesKey = nullptr;
    }
}

// Returns the boxes exactly as typed, with no trimming or checking; only confirm normalises the
// identifier.
KeyEntries frmVlastnostiKluca::entries() const
{
    KeyEntries e;
    e.identifier = txtIdentifikatorKluca->text();
    e.owner = txtMajitelKluca->text();
    e.ordinalNumber = txtPoradoveCislo->text();
    e.floor = txtPoschodie->text();
    e.apartmentNumber = txtCisloBytu->text();
    e.note = txtPoznamka->text();
    e.votingRight = chkPravoNaHlasovanie->isChecked();
    return e;
}

void frmVlastnostiKluca::setEntries(const KeyEntries &e)
{
    txtIdentifikatorKluca->setText(e.identifier);
    txtMajitelKluca->setText(e.owner);
    txtPoradoveCislo->setText(e.ordinalNumber);
    txtPoschodie->setText(e.floor);
    txtCisloBytu->setText(e.apartmentNumber);
    txtPoznamka->setText(e.note);
    chkPravoNaHlasovanie->setChecked(e.votingRight);
}

// activate runs on the first show only, so hiding and showing again neither re-centres the dialog
// nor repeats the read-only setup.
void frmVlastnostiKluca::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!activated_)
        activate();
}

void frmVlastnostiKluca::activate()
{
    activated_ = true;
    // rect().center() is in the dialog's own coordinates, so subtracting it from the centre of the
    // available area puts the two centres together; a 640×400 dialog on a 1920×1040 area lands at
    // about (640, 320).
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    // The caller must set the flag before the first show; a later change has no effect, because
    // activate does not run again.
    if (AzIdentifikatorMegvaltozhat) {
        if (dispatcher_)
            dispatcher_->KeyPropertiesOpen = true;
        cmdVlozExistujuciMajitel->show();
    } else {
        if (dispatcher_)
            dispatcher_->KeyPropertiesOpen = false;
        txtIdentifikatorKluca->setReadOnly(true);
        // A read-only box gets the window colour as its background, so it looks unavailable while
        // its text can still be selected.
        QPalette p = txtIdentifikatorKluca->palette();
        p.setColor(QPalette::Base, palette().color(QPalette::Window));
        txtIdentifikatorKluca->setPalette(p);
        cmdVlozExistujuciMajitel->hide();
    }
}

// The identifier is checked first, through AcceptTypedIdentifier with the prompter; only a valid
// identifier goes on to the owner check, and only a non-blank owner sets confirmed and closes the
// dialog.
void frmVlastnostiKluca::confirm()
{
    const std::optional<QString> identifier = AcceptTypedIdentifier(txtIdentifikatorKluca->text(), prompter_);
    if (!identifier) {
        // The refused text is shown in its normalised form and selected, so the operator can
        // overwrite it in one go.
        txtIdentifikatorKluca->setText(NormalizeTypedIdentifier(txtIdentifikatorKluca->text()));
        txtIdentifikatorKluca->selectAll();
        txtIdentifikatorKluca->setFocus();
        return;
    }
    txtIdentifikatorKluca->setText(*identifier);
    // Focus moves to the owner before the check, so after the message the operator is already in
    // the box that must be filled.
    txtMajitelKluca->setFocus();
    // An owner made only of spaces counts as empty.
    if (txtMajitelKluca->text().trimmed().isEmpty()) {
        // Without a prompter an empty owner just keeps the dialog open, with no message.
        if (prompter_)
            prompter_->message(LoadText(3316), Prompter::Buttons::Ok, Prompter::Icon::Information);
        return;
    }
    confirmed = true;
    done(QDialog::Accepted);
}

void frmVlastnostiKluca::reject()
{
    // Esc and the back button; the result stays as it was (not confirmed).
    done(QDialog::Rejected);
}

void frmVlastnostiKluca::closeEvent(QCloseEvent *event)
{
    // A close box a window manager adds goes back, as Back does.
    event->ignore();
    reject();
}

// Opens the owner picker over the same key list the dialog was built with; keys_ is a reference,
// so that list must outlive the dialog.
void frmVlastnostiKluca::insertExistingOwner()
{
    frmVlozExistujucehoMajitela picker(keys_, prompter_, this);
    if (showModal)
        showModal(picker);
    else
        picker.exec();
    // Cancel, or a pick that found no owner, leaves every box as it was.
    if (!picker.picked)
        return;
    // Only owner, apartment, floor and ordinal number are overwritten; identifier, note and voting
    // right stay as typed.
    txtMajitelKluca->setText(picker.picked->owner);
    txtCisloBytu->setText(picker.picked->apartmentNumber);
    txtPoschodie->setText(picker.picked->floor);
    txtPoradoveCislo->setText(picker.picked->ordinalNumber);
}
