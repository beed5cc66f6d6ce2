#pragma once

#include "serial/transfer.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The modal dialog every transfer runs in. The caller sets it up, shows it
// with exec(), reads Tag once it has hidden itself, and deletes it. The
// transfer runs in the dialog's first activation; the dialog has no close box,
// and Cancel or Esc abandon the transfer at once.
class TransferDialog : public QDialog, public TransferUi {
    Q_OBJECT
public:
    // The look (name, colour, heading) comes from the kind; the transfer is
    // handed over with setTransfer() before exec() and runs with this dialog
    // as its user interface.
    TransferDialog(TransferKind kind, ReceiveDispatcher &link, Prompter &prompter, QWidget *parent = nullptr);
    ~TransferDialog() override;

    void setTransfer(std::unique_ptr<Transfer> transfer);

    // "False" while loaded, "True" after a successful transfer.
    QString Tag = QStringLiteral("False");
    bool succeeded() const { return Tag == QLatin1String("True"); }

    // TransferUi
    void setLog(const QString &text) override;
    void setLabel(const QString &objectName, const QString &text) override;
    void setBackground(quint32 colourNumber) override;
    void bell() override;
    bool cancelRequested() const override { return cancelFlag_; }

    // Esc: the same as cmdCancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void activateOnce();
    void cancel();

    ReceiveDispatcher &link_;
    Prompter &prompter_;
    std::unique_ptr<Transfer> transfer_;
    QLabel *heading_ = nullptr; // l(0)
    QLabel *lblLog_ = nullptr;
    QLabel *extra_ = nullptr; // lblLogPM / lblPocetKlucov where the dialog has one
    QPushButton *cmdCancel_ = nullptr;
    bool ranOnce_ = false;
    bool cancelFlag_ = false;
    bool running_ = false;
};
