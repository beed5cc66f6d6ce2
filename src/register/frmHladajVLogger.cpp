#include "register/frmHladajVLogger.h"

#include "register/register_filter.h"
#include "texts/load_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

frmHladajVLogger::frmHladajVLogger(const QString &dateText, const QString &eventText, bool showSystemMessages,
                                   QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmHladajVLogger");
    setWindowTitle(LoadText(2000));
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    auto *l0 = new QLabel(LoadText(2002), this);
    l0->setObjectName("l(0)");
    txtDatum = new QLineEdit(dateText, this);
    txtDatum->setObjectName("txtDatum");
    auto *l1 = new QLabel(LoadText(2001), this);
    l1->setObjectName("l(1)");
    txtUdalost = new QLineEdit(eventText, this);
    txtUdalost->setObjectName("txtUdalost");
    auto *l2 = new QLabel(LoadText(2004), this);
    l2->setObjectName("l(2)");
    l2->setWordWrap(true);
    chkUkazSystemoveSpravy = new QCheckBox(LoadText(2003), this);
    chkUkazSystemoveSpravy->setObjectName("chkUkazSystemoveSpravy");
    chkUkazSystemoveSpravy->setLayoutDirection(Qt::RightToLeft);  // the box after its caption, which ends in ":"
    chkUkazSystemoveSpravy->setChecked(showSystemMessages);
    cmdHladaj = new QPushButton(LoadText(2005), this);
    cmdHladaj->setObjectName("cmdHladaj");
    cmdHladaj->setDefault(true);
    cmdCancel = new QPushButton(LoadText(103), this);
    cmdCancel->setObjectName("cmdCancel");
    for (QLabel *l : {l0, l1, l2})
        l->setTextFormat(Qt::PlainText);

    auto *grid = new QGridLayout;
    grid->addWidget(l0, 0, 0);
    grid->addWidget(txtDatum, 0, 1);
    grid->addWidget(l1, 1, 0);
    grid->addWidget(txtUdalost, 1, 1);
    grid->addWidget(l2, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *checkRow = new QHBoxLayout;
    checkRow->addWidget(chkUkazSystemoveSpravy);
    checkRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdHladaj);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(checkRow);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(txtDatum, &QLineEdit::textChanged, this, [this] { checkDate(); });
    connect(cmdHladaj, &QPushButton::clicked, this, [this] {
        Tag = QStringLiteral("True");
        accept();
    });
    // Escape ends the dialog as Back does (QDialog's reject).
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    checkDate();
}

void frmHladajVLogger::checkDate()
{
    DateBounds bounds;
    const bool valid = ReadDateCriterion(txtDatum->text(), &bounds);
    cmdHladaj->setEnabled(valid);
    // The box's own colour, so that the style keeps its frame.
    QPalette p = txtDatum->palette();
    p.setColor(QPalette::Base, valid ? QColor(Qt::white) : QColor(Qt::red));
    txtDatum->setPalette(p);
}
