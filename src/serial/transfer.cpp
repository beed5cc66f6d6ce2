#include "serial/transfer.h"

#include "texts/load_text.h"

#include <array>

namespace {

// Thrown by a wait when the operator cancelled; caught only by runTransfer,
// so the activation ends without any further step.
struct TransferAbandoned {};
// Thrown when the port has gone away: no wait can end well any more.
struct PortGone {};

const std::array<TransferLook, 6> kLooks{{
    {"frmPosliKluceNaZamok", TransferColour::Green, 2700, true, nullptr},
    {"frmNacitajKluceZoZamku", TransferColour::Yellow, 2400, true, "lblPocetKlucov"},
    {"frmNacitajLogger", TransferColour::Green, 2500, false, "lblLogPM"},
    {"frmNacitajFATzPM", TransferColour::Purple, 2300, true, nullptr},
    {"frmPriprPM_NaPrenosLoggeraAleboNacKlucov", TransferColour::Cyan, 2800, true, nullptr},
    {"frmNacitanieKlucovZPM", TransferColour::Cyan, 2600, true, "lblLogPM"},
}};

} // namespace

const TransferLook &LookOf(TransferKind kind)
{
    return kLooks.at(static_cast<size_t>(kind));
}

Transfer::Transfer(ReceiveDispatcher &link, Prompter &prompter, std::function<void()> yield)
    : link_(link), prompter_(prompter), yield_(std::move(yield))
{
}

void Transfer::abandon()
{
    throw TransferAbandoned{};
}

void Transfer::portGone()
{
    throw PortGone{};
}

void Transfer::checkPort()
{
    if (link_.linkLosses() != lossBase_ || !link_.linkOpen())
        portGone();
}

void Transfer::SendCommand(const QString &command)
{
    checkPort();
    if (!link_.SendCommand(command))
        portGone();
}

bool Transfer::WaitUntil(float seconds, const std::function<bool()> &done)
{
    checkPort();
    bool lost = false;
    const auto end = link_.WaitUntil(seconds, done, yield_,
                                     [this, &lost] { return cancelled() || (lost = link_.linkLosses() != lossBase_); });
    if (end == ReceiveDispatcher::WaitEnd::Cancelled) {
        if (lost && !cancelled())
            portGone();
        abandon();
    }
    return end == ReceiveDispatcher::WaitEnd::Done;
}

void Transfer::KeepAlive()
{
    if (cancelled())
        abandon();
    checkPort();
    yield_();
    if (cancelled())
        abandon();
    checkPort();
}

quint64 Transfer::answers() const
{
    return (link_.okLines() - okBase_) + (link_.otherLines() - otherBase_);
}

void Transfer::noteMiss(Miss miss)
{
    miss_ = miss;
    missStep_ = step_;
    missLine_ = link_.lastOtherLine();
}

bool Transfer::WaitForReply(float seconds)
{
    ++awaited_;
    WaitUntil(seconds, [this] { return answers() >= awaited_; });
    if (answers() < awaited_) {
        noteMiss(Miss::NoAnswer);
        return false;
    }
    if (link_.otherLines() != otherBase_) {
        noteMiss(Miss::NotOk);
        return false;
    }
    if (answers() > awaited_) {
        noteMiss(Miss::Unexpected);
        return false;
    }
    return link_.ReplyOk = true;
}

bool Transfer::LineSettled()
{
    LineQuietFor(kQuietSeconds, kQuietSeconds * 4);
    if (link_.otherLines() != otherBase_) {
        noteMiss(Miss::NotOk);
        return false;
    }
    if (answers() != awaited_) {
        noteMiss(answers() > awaited_ ? Miss::Unexpected : Miss::NoAnswer);
        return false;
    }
    return true;
}

bool Transfer::LineQuietFor(float quiet, float limit)
{
    // Counted from the last byte that came, so a line that has been quiet
    // for long enough already costs no wait at all.
    const Deadline end = MakeDeadline(limit);
    for (;;) {
        if (link_.clock().monotonicSeconds() >= link_.lastReceivedAt() + quiet)
            return true;
        if (DeadlinePassed(end))
            return false;
        KeepAlive();
    }
}

void Transfer::beginAttempt()
{
    link_.CaptureOn = false;
    miss_ = Miss::None;
    // Whatever is still on its way from an earlier attempt (a late answer,
    // the rest of a spoilt reply) must not be taken for an answer to this one.
    LineQuietFor(kQuietSeconds, kDrainLimitSeconds);
    link_.LineBuffer.clear();
    link_.ReplyOk = false;
    okBase_ = link_.okLines();
    otherBase_ = link_.otherLines();
    awaited_ = 0;
}

QString Transfer::failureDetail() const
{
    switch (miss_) {
    case Miss::None:
        return {};
    case Miss::NoAnswer:
        return LoadText(4001).arg(missStep_);
    case Miss::NotOk:
        return LoadText(4002).arg(missLine_, missStep_);
    case Miss::Unexpected:
        return LoadText(4003).arg(missStep_);
    }
    return {};
}

namespace {

// Passes everything on to the dialog and remembers the step under way, so
// that a failure can name it.
class StepUi : public TransferUi {
public:
    StepUi(TransferUi &ui, QString &step) : ui_(ui), step_(step) {}
    void setLog(const QString &text) override
    {
        if (!text.isEmpty())
            step_ = text;
        ui_.setLog(text);
    }
    void setLabel(const QString &objectName, const QString &text) override { ui_.setLabel(objectName, text); }
    void setBackground(quint32 colourNumber) override { ui_.setBackground(colourNumber); }
    void bell() override { ui_.bell(); }
    bool cancelRequested() const override { return ui_.cancelRequested(); }

private:
    TransferUi &ui_;
    QString &step_;
};

} // namespace

bool runTransfer(Transfer &transfer, TransferUi &ui)
{
    // A transfer may run another inside its attempt (the medium header);
    // when the port goes, only the outermost one says so.
    static int depth = 0;
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } nesting;
    StepUi stepUi(ui, transfer.step_);
    transfer.ui_ = &stepUi;
    ReceiveDispatcher &link = transfer.link_;
    transfer.lossBase_ = link.linkLosses();
    bool tag = false;
    try {
        for (;;) {
            transfer.step_.clear();
            transfer.beginAttempt();
            const Transfer::Outcome outcome = transfer.attempt();
            link.CaptureOn = false;
            if (outcome == Transfer::Outcome::Success) {
                tag = true;
                break;
            }
            if (outcome == Transfer::Outcome::GiveUp)
                break;
            // No question can help once the port is gone.
            transfer.checkPort();
            QString question = transfer.retryQuestion();
            const QString detail = transfer.failureDetail();
            if (!detail.isEmpty())
                question += QStringLiteral("\r\n") + detail;
            const auto answer = transfer.prompter_.message(question, Prompter::Buttons::YesNoCancel,
                                                           Prompter::Icon::None, Prompter::Answer::Yes);
            if (answer != Prompter::Answer::Yes)
                break;
            // The port may have gone while the question was up.
            transfer.checkPort();
        }
    } catch (const TransferAbandoned &) {
        // Cancelled: the dialog is hidden already; nothing more happens.
    } catch (const PortGone &) {
        link.CaptureOn = false;
        if (depth == 1)
            transfer.prompter_.message(LoadText(4004).arg(link.portName()), Prompter::Buttons::Ok,
                                       Prompter::Icon::Warning, Prompter::Answer::Ok);
    } catch (...) {
        // A fault inside a transfer must not unwind through the event loop.
        link.CaptureOn = false;
    }
    transfer.ui_ = nullptr;
    return tag;
}
