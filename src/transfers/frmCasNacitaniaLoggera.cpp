#include "transfers/frmCasNacitaniaLoggera.h"

#include "core/clock.h"
#include "texts/load_text.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel *hiddenLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->hide();
    return label;
}

QLabel *plainLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

frmCasNacitaniaLoggera::frmCasNacitaniaLoggera(const Clock &clock, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), clock_(clock)
{
    setObjectName("frmCasNacitaniaLoggera");
    setWindowTitle(QString());
    setModal(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    setPalette(p);

    l2 = plainLabel(this, "l2");
    l0 = plainLabel(this, "l0");
    txtCas = new QLineEdit(this);
    txtCas->setObjectName("txtCas");
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setBold(true);
    mono.setPointSize(18);
    txtCas->setFont(mono);
    lblErrorTxt = plainLabel(this, "lblErrorTxt");
    lblErrorTxt->setStyleSheet("color: red;");
    lblDen = hiddenLabel(this, "lblDen");
    lblMesiac = hiddenLabel(this, "lblMesiac");
    lblRok = hiddenLabel(this, "lblRok");
    lblHodina = hiddenLabel(this, "lblHodina");
    lblMinuta = hiddenLabel(this, "lblMinuta");
    lblSekunda = hiddenLabel(this, "lblSekunda");
    cmdOk = new QPushButton(this);
    cmdOk->setObjectName("cmdOk");
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(l2);
    layout->addWidget(l0);
    layout->addWidget(txtCas);
    layout->addWidget(lblErrorTxt);
    layout->addLayout(buttons);
    // The size follows the texts and the fonts the dialog is shown with: a
    // size fixed before it is shown squeezed the question, the format line
    // and the buttons' captions out of sight when the font was larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    l2->setMinimumWidth(500);

    connect(txtCas, &QLineEdit::textChanged, this, &frmCasNacitaniaLoggera::check);
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        Tag = QStringLiteral("OK");
        hide();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &frmCasNacitaniaLoggera::reject);

    // Loading, once for the program's run.
    txtCas->setText(DownloadTimeText(clock.now()));
    check();
    Tag.clear();
    l2->setText(LoadText(1400));
    l0->setText(LoadText(1401));
    cmdOk->setText(LoadText(102));
    cmdCancel->setText(LoadText(103));
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void frmCasNacitaniaLoggera::check()
{
    const DownloadTimeCheck c = CheckDownloadTime(txtCas->text(), clock_.now());
    if (c.ok) {
        lblDen->setText(QString::number(c.value.day));
        lblMesiac->setText(QString::number(c.value.month));
        lblRok->setText(QString::number(c.value.year));
        lblHodina->setText(QString::number(c.value.hour));
        lblMinuta->setText(QString::number(c.value.minute));
        lblSekunda->setText(QString::number(c.value.second));
        lblErrorTxt->clear();
    } else {
        lblErrorTxt->setText(LoadText(c.complaint));
    }
    cmdOk->setEnabled(c.ok);
}

std::optional<DownloadTime> frmCasNacitaniaLoggera::ask()
{
    exec();
    if (Tag.isEmpty())
        return std::nullopt;
    // The moment confirmed is the text on screen, checked once more: labels
    // emptied by anyone else must never turn into a year 0.
    const DownloadTimeCheck c = CheckDownloadTime(txtCas->text(), clock_.now());
    if (!c.ok) {
        Tag.clear();
        return std::nullopt;
    }
    return c.value;
}

void frmCasNacitaniaLoggera::reject()
{
    // Back (or Esc): hidden, never unloaded, so the text stays for next time.
    Tag.clear();
    hide();
    QDialog::reject();
}

void frmCasNacitaniaLoggera::closeEvent(QCloseEvent *event)
{
    // A window manager may give the dialog a close box all the same: it goes
    // back, as Back does.
    event->ignore();
    reject();
}
