#pragma once

#include "core/prompter.h"
#include "serial/receive_dispatcher.h"
#include "serial/transfer.h"

#include <functional>
#include <memory>

// Shows a transfer in its modal dialog and returns the dialog's Tag once it has
// hidden itself. The program opens the real dialog; tests run the same frame
// with a recorder. A transfer may call show() again from inside its attempt
// (reading the medium header before a download), which opens a second dialog
// over the first.
class TransferHost {
public:
    TransferHost(ReceiveDispatcher &link, Prompter &prompter, std::function<void()> yield)
        : link(link), prompter(prompter), yield(std::move(yield))
    {
    }
    virtual ~TransferHost() = default;
    TransferHost(const TransferHost &) = delete;
    TransferHost &operator=(const TransferHost &) = delete;

    virtual bool show(TransferKind kind, std::unique_ptr<Transfer> transfer) = 0;

    // What every transfer is built on.
    ReceiveDispatcher &link;
    Prompter &prompter;
    std::function<void()> yield;
};
