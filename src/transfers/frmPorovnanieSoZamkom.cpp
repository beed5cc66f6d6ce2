/*
 * Builds the comparison dialog: one list of the keys only the unit holds, one of the keys only the
 * lock file holds, a count of the keys both hold, and three buttons. setComparison fills all of
 * this from a KeyComparison and can be called again to refresh it. The two action buttons call the
 * std::function members that the opener sets, and Close accepts the dialog.
 */
#include "transfers/frmPorovnanieSoZamkom.h"

#include "texts/load_text.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates a child of parent, so it is deleted with the dialog, and gives it the object name passed
// in.
template <typename T> T *Named(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(name);
    return w;
}

} // namespace

frmPorovnanieSoZamkom::frmPorovnanieSoZamkom(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmPorovnanieSoZamkom");
    setWindowTitle(LoadText(3841));
    lblIbaVJednotke = Named<QLabel>(this, "lblIbaVJednotke");
    lstIbaVJednotke = Named<QListWidget>(this, "lstIbaVJednotke");
    lblIbaVDatabaze = Named<QLabel>(this, "lblIbaVDatabaze");
    lstIbaVDatabaze = Named<QListWidget>(this, "lstIbaVDatabaze");
    lblVOboch = Named<QLabel>(this, "lblVOboch");
    // Plain text, so a text that holds markup characters is shown exactly as typed.
    for (QLabel *l : {lblIbaVJednotke, lblIbaVDatabaze, lblVOboch})
        l->setTextFormat(Qt::PlainText);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A fixed-width font keeps the entries aligned character by character; the lists only display,
    // so nothing in them can be selected.
    for (QListWidget *list : {lstIbaVJednotke, lstIbaVDatabaze}) {
        list->setFont(fixed);
        list->setMinimumSize(300, 260);
        list->setSelectionMode(QAbstractItemView::NoSelection);
    }
    cmdPridajNezname = Named<QPushButton>(this, "cmdPridajNezname");
    cmdPridajNezname->setText(LoadText(3845));
    cmdPosliKluce = Named<QPushButton>(this, "cmdPosliKluce");
    cmdPosliKluce->setText(LoadText(3846));
    cmdZavriet = Named<QPushButton>(this, "cmdZavriet");
    cmdZavriet->setText(LoadText(3847));
    cmdZavriet->setDefault(true);

    auto *lists = new QGridLayout;
    lists->addWidget(lblIbaVJednotke, 0, 0);
    lists->addWidget(lblIbaVDatabaze, 0, 1);
    lists->addWidget(lstIbaVJednotke, 1, 0);
    lists->addWidget(lstIbaVDatabaze, 1, 1);
    lists->addWidget(cmdPridajNezname, 2, 0);
    lists->addWidget(cmdPosliKluce, 2, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblVOboch, 1);
    bottom->addWidget(cmdZavriet);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addSpacing(6);
    layout->addLayout(bottom);

    // Calling an empty std::function would throw bad_function_call, so a button with no action set
    // does nothing.
    connect(cmdPridajNezname, &QPushButton::clicked, this, [this] {
        if (addUnknownKeys)
            addUnknownKeys();
    });
    connect(cmdPosliKluce, &QPushButton::clicked, this, [this] {
        if (sendLockKeys)
            sendLockKeys();
    });
    connect(cmdZavriet, &QPushButton::clicked, this, &QDialog::accept);
}

void frmPorovnanieSoZamkom::setComparison(const KeyComparison &c)
{
    // Each label is a text, a blank and a count, for example the text followed by " 3" when the
    // unit alone holds three keys.
    lblIbaVJednotke->setText(LoadText(3842) + QLatin1Char(' ') + QString::number(c.unitOnly.size()));
    lblIbaVDatabaze->setText(LoadText(3843) + QLatin1Char(' ') + QString::number(c.lockOnly.size()));
    lblVOboch->setText(LoadText(3844) + QLatin1Char(' ') + QString::number(c.inBoth));
    lstIbaVJednotke->clear();
    lstIbaVJednotke->addItems(c.unitOnly);
    lstIbaVDatabaze->clear();
    // A key held only by the lock file shows its owner, followed by a blank and its ordinal number
    // when it has one; the identifier appears only as the tooltip.
    for (const KeyRecord &k : c.lockOnly) {
        QString owner = k.Owner;
        if (!k.OrdinalNumber.isEmpty())
            owner += QLatin1Char(' ') + k.OrdinalNumber;
        auto *item = new QListWidgetItem(owner, lstIbaVDatabaze);
        item->setToolTip(k.Identifier);
    }
    // Adding is enabled only when the unit holds unknown keys; sending is enabled whenever the two
    // sides differ.
    cmdPridajNezname->setEnabled(!c.unitOnly.isEmpty());
    cmdPosliKluce->setEnabled(!c.identical());
}
