/*
 * Builds the modal dialog a transfer runs in and runs that transfer as the dialog's user
 * interface. The constructor takes name, colour, heading and an optional extra label from the kind
 * and fixes the size. The first show centres the window and queues activateOnce, which runs the
 * transfer inside exec()'s own loop and sets Tag to "True" only on success. The Cancel button, Esc
 * and the close box all go to cancel(), which sets the flag read through cancelRequested() and
 * hides the dialog.
 */
#include "serial/gui_transfer_dialog.h"

#include "texts/load_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the usual close and
// other buttons.
TransferDialog::TransferDialog(TransferKind kind, ReceiveDispatcher &link, Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), link_(link), prompter_(prompter)
{
    const TransferLook &look = LookOf(kind);
    setObjectName(QString::fromLatin1(look.dialogName));
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    setWindowTitle(QString());

    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setBold(true);
    f.setPointSize(10);
    setFont(f);
    setAutoFillBackground(true);
    setBackground(look.background);

    auto *layout = new QVBoxLayout(this);
    heading_ = new QLabel(LoadText(look.headingText), this);
    heading_->setObjectName(QStringLiteral("l0"));
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setWordWrap(true);
    lblLog_ = new QLabel(this);
    lblLog_->setObjectName(QStringLiteral("lblLog"));
    lblLog_->setAlignment(Qt::AlignCenter);
    lblLog_->setWordWrap(true);
    layout->addWidget(heading_);
    layout->addWidget(lblLog_);
    // The extra label gets the look's object name, so setLabel can reach it by that name.
    if (look.extraLabel) {
        extra_ = new QLabel(this);
        extra_->setObjectName(QString::fromLatin1(look.extraLabel));
        extra_->setAlignment(Qt::AlignCenter);
        extra_->setWordWrap(true);
        layout->addWidget(extra_);
    }
    cmdCancel_ = new QPushButton(this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    // The button speaks the program's language in every dialog.
    cmdCancel_->setText(LoadText(107));
    cmdCancel_->setAutoDefault(false);
    layout->addWidget(cmdCancel_, 0, Qt::AlignHCenter);
    connect(cmdCancel_, &QPushButton::clicked, this, &TransferDialog::cancel);

    // The extra 30 pixels make room for the third label.
    setFixedSize(460, extra_ ? 210 : 180);
}

TransferDialog::~TransferDialog()
{
    // No way out of a transfer leaves the dispatcher collecting raw text.
    link_.CaptureOn = false;
}

void TransferDialog::setTransfer(std::unique_ptr<Transfer> transfer)
{
    transfer_ = std::move(transfer);
}

void TransferDialog::setLog(const QString &text)
{
    lblLog_->setText(text);
}

void TransferDialog::setLabel(const QString &objectName, const QString &text)
{
    // A name with no matching child label is ignored, so a transfer may set labels that this kind
    // of dialog lacks.
    if (auto *label = findChild<QLabel *>(objectName))
        label->setText(text);
}

void TransferDialog::setBackground(quint32 colourNumber)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(ColourNumberToRgb(colourNumber)));
    setPalette(p);
}

void TransferDialog::bell()
{
    prompter_.beep();
}

void TransferDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (ranOnce_)
        return; // a later activation (after a message box, say) does nothing
    ranOnce_ = true;
    // screen() may be null; then the window stays where Qt placed it.
    if (QScreen *screen = this->screen()) {
        const QRect s = screen->geometry();
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
    // Run once the dialog is up and its own event loop is turning.
    QTimer::singleShot(0, this, &TransferDialog::activateOnce);
}

void TransferDialog::activateOnce()
{
    // With no transfer, or a cancel before the first activation, hiding ends exec() without
    // running anything.
    if (!transfer_ || cancelFlag_) {
        hide();
        return;
    }
    running_ = true;
    // Tag changes only when runTransfer returns true, so a failed or abandoned run leaves "False".
    const bool ok = runTransfer(*transfer_, *this);
    running_ = false;
    if (ok)
        Tag = QStringLiteral("True");
    // Hiding the modal dialog ends its exec() loop, and the caller then reads Tag.
    hide();
}

void TransferDialog::cancel()
{
    cancelFlag_ = true;
    // Hiding, rather than QDialog::reject, leaves Tag as the only result the caller reads.
    hide();
}

void TransferDialog::reject()
{
    cancel();
}

void TransferDialog::closeEvent(QCloseEvent *event)
{
    // A window manager may add a close box all the same: it cancels, as the
    // Cancel button does, rather than doing nothing.
    event->ignore();
    // Ignoring the event keeps Qt from closing the window itself; cancel() hides it instead.
    cancel();
}
