/*
 * Makes the named widgets of the criteria dialogs, each taking its text by number from LoadText,
 * and lays them out. The layout is the grid with its second column stretching, then any extra
 * layout, 6 pixels of space, and the buttons pushed right by a stretch. The dialog is at least 460
 * pixels wide.
 */
#include "register/gui_criteria_dialog.h"

#include "texts/load_text.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLabel *CriteriaCaption(QWidget *parent, int textNumber, const QString &name)
{
    auto *label = new QLabel(LoadText(textNumber), parent);
    label->setObjectName(name);
    // Plain text, so a caption is shown literally and never taken as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit *CriteriaBox(QWidget *parent, const QString &text, const QString &name)
{
    auto *box = new QLineEdit(text, parent);
    box->setObjectName(name);
    return box;
}

QPushButton *CriteriaButton(QWidget *parent, int textNumber, const QString &name)
{
    auto *button = new QPushButton(LoadText(textNumber), parent);
    button->setObjectName(name);
    return button;
}

void LayOutCriteriaDialog(QDialog *dialog, QGridLayout *grid, QLayout *extra, QPushButton *confirm, QPushButton *cancel)
{
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(grid);
    if (extra)
        layout->addLayout(extra);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(460);
}

void MarkDateBox(QLineEdit *box, bool valid, const QColor &invalid)
{
    QPalette p = box->palette();
    // Only the Base role is changed; the rest of the palette is left as it was.
    p.setColor(QPalette::Base, valid ? QColor(Qt::white) : invalid);
    box->setPalette(p);
}
