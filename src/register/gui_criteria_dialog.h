#pragma once

#include <QColor>
#include <QString>

class QDialog;
class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// The pieces the register's criteria dialogs (search, print) are made of: named
// captions in plain text, text boxes, buttons, and one arrangement of them.

QLabel *CriteriaCaption(QWidget *parent, int textNumber, const QString &name);
QLineEdit *CriteriaBox(QWidget *parent, const QString &text, const QString &name);
QPushButton *CriteriaButton(QWidget *parent, int textNumber, const QString &name);

// The grid of captions and boxes, then `extra` (may be null), then the
// confirming button and Cancel at the right.
void LayOutCriteriaDialog(QDialog *dialog, QGridLayout *grid, QLayout *extra, QPushButton *confirm,
                          QPushButton *cancel);

// A date box shows white while its text reads and `invalid` while it does not.
// Only the box's base colour changes, so that the style keeps its frame.
void MarkDateBox(QLineEdit *box, bool valid, const QColor &invalid);
