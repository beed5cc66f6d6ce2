/*
 * Builds the configuration dialog, fills it from the stored "CommPort" and the context's two
 * flags, and on OK hands the typed port and the send-name check box to ApplyConfiguration. The
 * verify check box is stored only when that call accepts. Tag turns "True" only on that path, so
 * the caller can tell an accepted OK from a cancel.
 */
#include "app/frmKonfiguracia.h"

#include "app/configuration.h"
#include "app/startup.h"
#include "serial/port_names.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

frmKonfiguracia::frmKonfiguracia(AppContext &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ctx_(ctx)
{
    setObjectName("frmKonfiguracia");
    setWindowTitle(LoadText(2100));

    l1 = new QLabel(LoadText(2101), this);
    l1->setObjectName("l(1)");
    txtCisloPortu = new QComboBox(this);
    txtCisloPortu->setObjectName("txtCisloPortu");
    txtCisloPortu->setEditable(true);
    // Typed text is not added to the list; it is read back through currentText() in ok().
    txtCisloPortu->setInsertPolicy(QComboBox::NoInsert);
    txtCisloPortu->setMinimumContentsLength(18);
    for (const QString &port : AvailableSerialPorts())
        txtCisloPortu->addItem(port);
    l0 = new QLabel(LoadText(2102), this);
    l0->setObjectName("l(0)");
    l0->setWordWrap(true);
    chkZakazNastaveniaNazvuModulu = new QCheckBox(LoadText(2103), this);
    chkZakazNastaveniaNazvuModulu->setObjectName("chkZakazNastaveniaNazvuModulu");
    chkOverPoOdoslani = new QCheckBox(LoadText(3850), this);
    chkOverPoOdoslani->setObjectName("chkOverPoOdoslani");
    l2 = new QLabel(LoadText(2104), this);
    l2->setObjectName("l(2)");
    l2->setWordWrap(true);
    l2->setStyleSheet("color: #444;");
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    // In the program's language: the first start's message names this button.
    CancelButton = new QPushButton(LoadText(107), this);
    CancelButton->setObjectName("CancelButton");

    auto *grid = new QGridLayout;
    grid->addWidget(l1, 0, 0);
    grid->addWidget(txtCisloPortu, 0, 1);
    grid->addWidget(l0, 1, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addWidget(chkZakazNastaveniaNazvuModulu);
    layout->addWidget(l2);
    layout->addSpacing(8);
    layout->addWidget(chkOverPoOdoslani);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setFixedWidth(520);

    // Before any port was chosen the box offers the first one that exists.
    const QString stored = IniRead(kSettingsSection, "CommPort", ctx_.SettingsFile);
    // A blank setting shows the first port found, or nothing if none was found. Otherwise the
    // setting is converted for display, so "Com3" shows as "3".
    txtCisloPortu->setEditText(stored.trimmed().isEmpty() ? txtCisloPortu->itemText(0)
                                                          : PortBoxTextFromSetting(stored));
    chkZakazNastaveniaNazvuModulu->setChecked(ctx_.NoLockNameOnSend);
    chkOverPoOdoslani->setChecked(ctx_.OverPoOdoslani);

    connect(OKButton, &QPushButton::clicked, this, &frmKonfiguracia::ok);
    // Esc and the Cancel button hide the dialog; Tag stays "False".
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void frmKonfiguracia::ok()
{
    // For an editable combo box, currentText() is what the operator typed or picked.
    const QString failure =
        ApplyConfiguration(ctx_, txtCisloPortu->currentText(), chkZakazNastaveniaNazvuModulu->isChecked());
    // On failure the dialog stays open, Tag stays "False" and the verify option is not stored.
    if (!failure.isEmpty()) {
        ctx_.prompter->message(failure, Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return;
    }
    // Stored only after the port was accepted, so a rejected OK changes nothing here.
    ApplyVerifyAfterSend(ctx_, chkOverPoOdoslani->isChecked());
    Tag = "True";
    accept();
}
