/*
 * Builds the viewer's search dialog from the current criteria and reports the user's choice
 * through Tag and the public widgets, which the caller reads after the dialog closes. Tag becomes
 * "True" only when the search button is pressed; closing the dialog any other way leaves its
 * initial value.
 */
#include "register/frmHladajVLogger.h"

#include "register/gui_criteria_dialog.h"
#include "register/register_filter.h"
#include "texts/load_text.h"

#include <QGridLayout>
#include <QHBoxLayout>

frmHladajVLogger::frmHladajVLogger(const QString &dateText, const QString &eventText, bool showSystemMessages,
                                   QWidget *parent, bool foldLetters)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName("frmHladajVLogger");
    setWindowTitle(LoadText(2000));
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    auto *l0 = CriteriaCaption(this, 2002, "l(0)");
    txtDatum = CriteriaBox(this, dateText, "txtDatum");
    auto *l1 = CriteriaCaption(this, 2001, "l(1)");
    txtUdalost = CriteriaBox(this, eventText, "txtUdalost");
    auto *l2 = CriteriaCaption(this, 2004, "l(2)");
    l2->setWordWrap(true);
    chkUkazSystemoveSpravy = new QCheckBox(LoadText(2003), this);
    chkUkazSystemoveSpravy->setObjectName("chkUkazSystemoveSpravy");
    chkUkazSystemoveSpravy->setLayoutDirection(Qt::RightToLeft); // the box after its caption, which ends in ":"
    chkUkazSystemoveSpravy->setChecked(showSystemMessages);
    chkBezDiakritiky = new QCheckBox(LoadText(4502), this);
    chkBezDiakritiky->setObjectName("chkBezDiakritiky");
    chkBezDiakritiky->setChecked(foldLetters);
    cmdHladaj = CriteriaButton(this, 2005, "cmdHladaj");
    // Enter in either text box presses search, but only while checkDate leaves the button enabled.
    cmdHladaj->setDefault(true);
    cmdCancel = CriteriaButton(this, 103, "cmdCancel");

    auto *grid = new QGridLayout;
    grid->addWidget(l0, 0, 0);
    grid->addWidget(txtDatum, 0, 1);
    grid->addWidget(l1, 1, 0);
    grid->addWidget(txtUdalost, 1, 1);
    grid->addWidget(l2, 2, 1);
    grid->addWidget(chkBezDiakritiky, 3, 1);
    auto *checkRow = new QHBoxLayout;
    checkRow->addWidget(chkUkazSystemoveSpravy);
    checkRow->addStretch();
    LayOutCriteriaDialog(this, grid, checkRow, cmdHladaj, cmdCancel);

    // Every edit rechecks the date, so the search button's state always follows the text.
    connect(txtDatum, &QLineEdit::textChanged, this, [this] { checkDate(); });
    connect(cmdHladaj, &QPushButton::clicked, this, [this] {
        Tag = QStringLiteral("True");
        accept();
    });
    // Escape ends the dialog as Back does (QDialog's reject).
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Checks the starting text, which textChanged does not report, so a date that does not read
    // leaves the button disabled from the first showing.
    checkDate();
}

void frmHladajVLogger::checkDate()
{
    // ReadDateCriterion needs somewhere to put the bounds. Only whether the text reads is used
    // here.
    DateBounds bounds;
    const bool valid = ReadDateCriterion(txtDatum->text(), &bounds);
    cmdHladaj->setEnabled(valid);
    MarkDateBox(txtDatum, valid, Qt::red);
}
