#pragma once

#include "transfers/transfer_host.h"

class QWidget;

// Runs each transfer in its own modal TransferDialog (frmNacitajFATzPM,
// frmPosliKluceNaZamok, ...), unloaded as soon as it has hidden itself.
class DialogTransferHost : public TransferHost {
public:
    DialogTransferHost(ReceiveDispatcher &link, Prompter &prompter, std::function<void()> yield, QWidget *parent)
        : TransferHost(link, prompter, std::move(yield)), parent_(parent)
    {
    }
    bool show(TransferKind kind, std::unique_ptr<Transfer> transfer) override;

private:
    QWidget *parent_;
};
