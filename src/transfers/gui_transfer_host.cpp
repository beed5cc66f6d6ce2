#include "transfers/gui_transfer_host.h"

#include "serial/gui_transfer_dialog.h"

#include <QApplication>
#include <QWidget>

bool DialogTransferHost::show(TransferKind kind, std::unique_ptr<Transfer> transfer)
{
    // A dialog opened from inside another transfer sits over that one's dialog.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = parent_;
    TransferDialog dialog(kind, link, prompter, parent);
    dialog.setTransfer(std::move(transfer));
    dialog.exec();
    return dialog.succeeded();
}
