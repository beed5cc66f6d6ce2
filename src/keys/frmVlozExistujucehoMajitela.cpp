/*
 * A dialog listing the owners taken from a key list, sorted and with single selection. OK and a
 * double-click both run takeOwner, which hands the chosen line back to PickOwner and stores the
 * result in picked. The dialog is accepted when an owner was found and rejected otherwise, so the
 * caller reads picked after the dialog closes.
 */
#include "keys/frmVlozExistujucehoMajitela.h"

#include "core/prompter.h"
#include "keys/key_list_ops.h"
#include "texts/load_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

frmVlozExistujucehoMajitela::frmVlozExistujucehoMajitela(const KeyList &keys, Prompter *prompter, QWidget *parent)
    : QDialog(parent), keys_(keys), prompter_(prompter)
{
    setObjectName(QStringLiteral("frmVlozExistujucehoMajitela"));
    setWindowTitle(LoadText(3400));

    lblExistujuciMajitelia = new QLabel(LoadText(3401), this);
    lblExistujuciMajitelia->setObjectName(QStringLiteral("lblExistujuciMajitelia"));
    lstExistujuciMajitelia = new QListWidget(this);
    lstExistujuciMajitelia->setObjectName(QStringLiteral("lstExistujuciMajitelia"));
    lstExistujuciMajitelia->setSelectionMode(QAbstractItemView::SingleSelection);
    cmdOK = new QPushButton(LoadText(3402), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdCancel = new QPushButton(LoadText(107), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblExistujuciMajitelia);
    layout->addWidget(lstExistujuciMajitelia, 1); // the list reaches down to the bottom
    layout->addLayout(buttons);
    resize(360, 420);

    // The list shows the lines of OwnerEntries after SortListLines; takeOwner passes a line's text
    // back to PickOwner, so the text shown is what identifies the owner.
    QStringList entries = OwnerEntries(keys_);
    SortListLines(entries);
    lstExistujuciMajitelia->addItems(entries);

    connect(cmdOK, &QPushButton::clicked, this, &frmVlozExistujucehoMajitela::takeOwner);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstExistujuciMajitelia, &QListWidget::itemDoubleClicked, this, &frmVlozExistujucehoMajitela::takeOwner);
}

void frmVlozExistujucehoMajitela::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog is centred again on every show, the same way the key properties dialog centres
    // itself.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void frmVlozExistujucehoMajitela::takeOwner()
{
    const QList<QListWidgetItem *> selected = lstExistujuciMajitelia->selectedItems();
    // With nothing selected the warning is shown and the dialog stays open; single selection means
    // a mouse cannot select more than one line.
    if (selected.size() != 1) {
        if (prompter_)
            prompter_->message(LoadText(3403), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    picked = PickOwner(keys_, selected.front()->text());
    // When PickOwner finds nothing for the line, picked is left empty and the dialog is rejected.
    if (picked)
        accept();
    else
        reject();
}
