#include "serial/transfer.h"

#include <array>

namespace {

// Thrown by a wait when the operator cancelled; caught only by runTransfer,
// so the activation ends without any further step.
struct TransferAbandoned {};

const std::array<TransferLook, 6> kLooks{{
    {"frmPosliKluceNaZamok", TransferColour::Green, 2700, true, nullptr},
    {"frmNacitajKluceZoZamku", TransferColour::Yellow, 2400, true, "lblPocetKlucov"},
    {"frmNacitajLogger", TransferColour::Green, 2500, false, "lblLogPM"},
    {"frmNacitajFATzPM", TransferColour::Purple, 2300, true, nullptr},
    {"frmPriprPM_NaPrenosLoggeraAleboNacKlucov", TransferColour::Cyan, 2800, true, nullptr},
    {"frmNacitanieKlucovZPM", TransferColour::Cyan, 2600, true, "lblLogPM"},
}};

} // namespace

const TransferLook &LookOf(TransferKind kind) { return kLooks.at(static_cast<size_t>(kind)); }

Transfer::Transfer(ReceiveDispatcher &link, Prompter &prompter, std::function<void()> yield)
    : link_(link), prompter_(prompter), yield_(std::move(yield))
{
}

void Transfer::abandon() { throw TransferAbandoned{}; }

bool Transfer::WaitUntil(float seconds, const std::function<bool()> &done)
{
    const auto end = link_.WaitUntil(seconds, done, yield_, [this] { return cancelled(); });
    if (end == ReceiveDispatcher::WaitEnd::Cancelled)
        abandon();
    return end == ReceiveDispatcher::WaitEnd::Done;
}

bool Transfer::WaitForReply(float seconds)
{
    WaitUntil(seconds, [this] { return link_.ReplyOk; });
    return link_.ReplyOk;
}

void Transfer::KeepAlive()
{
    if (cancelled())
        abandon();
    yield_();
    if (cancelled())
        abandon();
}

bool runTransfer(Transfer &transfer, TransferUi &ui)
{
    transfer.ui_ = &ui;
    ReceiveDispatcher &link = transfer.link_;
    bool tag = false;
    try {
        for (;;) {
            link.ReplyOk = false;
            const Transfer::Outcome outcome = transfer.attempt();
            link.CaptureOn = false;
            if (outcome == Transfer::Outcome::Success) {
                tag = true;
                break;
            }
            if (outcome == Transfer::Outcome::GiveUp)
                break;
            const auto answer = transfer.prompter_.message(transfer.retryQuestion(), Prompter::Buttons::YesNoCancel,
                                                           Prompter::Icon::None, Prompter::Answer::Yes);
            if (answer != Prompter::Answer::Yes)
                break;
        }
    } catch (const TransferAbandoned &) {
        // Cancelled: the dialog is hidden already; nothing more happens.
    } catch (...) {
        // A fault inside a transfer must not unwind through the event loop.
        link.CaptureOn = false;
    }
    transfer.ui_ = nullptr;
    return tag;
}
