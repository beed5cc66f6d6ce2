#include "serial/transfer.h"

#include "core/log_categories.h"
#include "texts/load_text.h"

#include <array>
#include <exception>

namespace {

// Thrown by a wait when the operator cancelled; caught only by runTransfer,
// so the activation ends without any further step.
struct TransferAbandoned {};
// Thrown when the port has gone away: no wait can end well any more.
struct PortGone {};

const std::array<TransferLook, 6> kLooks{{
    {"frmPosliKluceNaZamok", TransferColour::Green, 2700, nullptr},
    {"frmNacitajKluceZoZamku", TransferColour::Yellow, 2400, "lblPocetKlucov"},
    {"frmNacitajLogger", TransferColour::Green, 2500, "lblLogPM"},
    {"frmNacitajFATzPM", TransferColour::Purple, 2300, nullptr},
    {"frmPriprPM_NaPrenosLoggeraAleboNacKlucov", TransferColour::Cyan, 2800, nullptr},
    {"frmNacitanieKlucovZPM", TransferColour::Cyan, 2600, "lblLogPM"},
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

Transfer::Identity Transfer::FindIdentity(const QString &captured, Device expected)
{
    // Late answers are "OK", "ERR", a "*" or lines of another length (keys,
    // counts, register lines); a unit's answer to "@S" is a line of 20
    // characters and its status line. The last answer found is taken: the
    // device answers in turn, so anything before it belongs to earlier
    // commands, and were it late too, this check's own answer would still
    // come and fail the count.
    const QLatin1String crlf("\r\n");
    Identity found;
    bool statusDue = false;
    qsizetype start = 0;
    for (qsizetype end = captured.indexOf(crlf); end >= 0; end = captured.indexOf(crlf, start)) {
        const QStringView line = QStringView(captured).mid(start, end - start);
        const qsizetype lineStart = start;
        start = end + 2;
        if (statusDue) {
            // The unit's status line after its name ends the answer.
            statusDue = false;
            found.end = start;
            found.complete = true;
        } else if (line.size() == 20) {
            found = Identity{Device::Unit, line.toString(), lineStart, start, false};
            statusDue = true;
        } else if (line == QLatin1String("ERR")) {
            found = Identity{Device::Programmer, QString(), lineStart, start, expected == Device::Programmer};
        }
    }
    return found;
}

Transfer::Identity Transfer::IdentifyDevice(Device expected)
{
    link_.CaptureOn = false;
    link_.LineBuffer.clear();
    link_.CaptureBuffer.clear();
    link_.CaptureOn = true;
    SendCommand(QStringLiteral("S"));
    const QString &captured = link_.CaptureBuffer;
    Deadline quiet = MakeDeadline(kIdentifyFirstSeconds);
    const Deadline limit = MakeDeadline(kIdentifyLimitSeconds);
    qsizetype seen = 0;
    Identity found = FindIdentity(captured, expected);
    while (!found.complete && !DeadlinePassed(quiet) && !DeadlinePassed(limit)) {
        KeepAlive();
        if (captured.size() != seen) {
            seen = captured.size();
            quiet = MakeDeadline(kIdentifySeconds);
            found = FindIdentity(captured, expected);
        }
    }
    if (found.begin > 0)
        qCInfo(zorSerial()) << "device check: dropped what came before the answer:"
                            << captured.left(found.begin).left(80);
    // Counting starts after the answer; what came after it is counted.
    const QString after = found.device == Device::None ? QString() : captured.mid(found.end);
    link_.CaptureOn = false;
    link_.CaptureBuffer.clear();
    link_.LineBuffer.clear();
    link_.ReplyOk = false;
    okBase_ = link_.okLines();
    otherBase_ = link_.otherLines();
    awaited_ = 0;
    link_.HandleLines(after);
    if (found.device == Device::None) {
        qCInfo(zorSerial()) << "device check: no device answered";
        noteMiss(Miss::NoDevice);
    }
    return found;
}

bool Transfer::DeviceIs(Device expected, Outcome *stop, QString *unitName)
{
    const Identity found = IdentifyDevice(expected);
    if (unitName)
        *unitName = found.unitName;
    if (found.device == expected)
        return true;
    if (found.device == Device::None) {
        *stop = Outcome::Failed;
        return false;
    }
    qCInfo(zorSerial()) << "device check: the wrong device is on the line";
    const QString text =
        found.device == Device::Programmer ? LoadText(4012) : LoadText(4013).arg(found.unitName.trimmed());
    prompter_.message(text, Prompter::Buttons::Ok, Prompter::Icon::Critical, Prompter::Answer::Ok);
    *stop = Outcome::GiveUp;
    return false;
}

std::optional<bool> Transfer::MediumWriteDone(const QString &captured)
{
    qsizetype stars = 0;
    while (stars < captured.size() && captured.at(stars) == QLatin1Char('*'))
        ++stars;
    const QStringView rest = QStringView(captured).mid(stars);
    const QLatin1String ok("OK\r\n");
    // The write's first sign is a "*": an "OK" before it answers something else.
    if (stars == 0 && !captured.isEmpty())
        return false;
    if (rest == ok)
        return true;
    // Still on its way: more "*", or the first characters of the "OK" line.
    if (ok.startsWith(rest))
        return std::nullopt;
    return false;
}

bool Transfer::WaitForMediumWrite(bool showProgress)
{
    link_.CaptureBuffer.clear();
    link_.CaptureOn = true;
    SendCommand(QStringLiteral("A"));
    const QString &captured = link_.CaptureBuffer;
    Deadline d10 = MakeDeadline(10.0f);
    Deadline d1 = MakeDeadline(1.0f);
    qsizetype seen = 0;
    int shown = 0; // the text now in lblLog, so it is not set again on every pass
    std::optional<bool> done;
    for (;;) {
        if (DeadlinePassed(d10) || done)
            break;
        KeepAlive();
        if (showProgress && DeadlinePassed(d1)) {
            if (shown != 2706)
                ui().setLog(LoadText(shown = 2706));
            ui().bell();
        }
        if (captured.size() == seen)
            continue;
        if (showProgress && captured.endsWith(QLatin1Char('*'))) {
            d1 = MakeDeadline(1.0f);
            if (shown != 2707)
                ui().setLog(LoadText(shown = 2707));
        }
        done = MediumWriteDone(captured);
        seen = captured.size();
        if (showProgress)
            d10 = MakeDeadline(10.0f);
    }
    link_.CaptureOn = false;
    if (done == true)
        return true;
    // No end in time says itself (the medium was not applied); text that is
    // not the write's is named under the question.
    if (done == false) {
        missLine_ = captured.left(40);
        miss_ = Miss::NotOk;
        missStep_ = step_;
    }
    qCInfo(zorSerial()) << "medium write did not end well:" << captured.left(40);
    return false;
}

bool Transfer::WaitForMediumReadOut(int lifted, int flowing, const std::function<bool()> &done,
                                    const std::function<void(qsizetype)> &onText)
{
    const QString &captured = link_.CaptureBuffer;
    const QString label = QStringLiteral("lblLogPM");
    Deadline silence = MakeDeadline(5.0f);
    Deadline onProbe = MakeDeadline(1.0f);
    qsizetype seen = 0;
    int shown = 0; // the text now in the label, so it is not set again on every pass
    auto show = [&](int text) {
        if (shown != text)
            ui().setLabel(label, LoadText(shown = text));
    };
    for (;;) {
        if (done())
            return true;
        if (DeadlinePassed(silence))
            return false;
        KeepAlive();
        if (DeadlinePassed(onProbe)) {
            show(lifted);
            ui().bell();
        }
        if (captured.size() != seen) {
            seen = captured.size();
            onProbe = MakeDeadline(1.0f);
            show(flowing);
            silence = MakeDeadline(5.0f);
            if (onText)
                onText(seen);
        }
    }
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
    case Miss::NoDevice:
        return LoadText(4011);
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
            qCInfo(zorSerial()) << "retry:" << detail;
            // The port may have gone while the question was up.
            transfer.checkPort();
        }
    } catch (const TransferAbandoned &) {
        // Cancelled: the dialog is hidden already; nothing more happens.
    } catch (const PortGone &) {
        link.CaptureOn = false;
        qCInfo(zorSerial()) << "transfer stopped: the port" << link.portName() << "is gone";
        if (depth == 1)
            transfer.prompter_.message(LoadText(4004).arg(link.portName()), Prompter::Buttons::Ok,
                                       Prompter::Icon::Warning, Prompter::Answer::Ok);
    } catch (const std::exception &e) {
        // A fault inside a transfer must not unwind through the event loop.
        link.CaptureOn = false;
        qCInfo(zorSerial()) << "transfer stopped by an error:" << e.what();
    } catch (...) {
        link.CaptureOn = false;
        qCInfo(zorSerial()) << "transfer stopped by an unknown error";
    }
    transfer.ui_ = nullptr;
    return tag;
}
