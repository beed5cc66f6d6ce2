#pragma once

#include "core/prompter.h"
#include "serial/deadline.h"
#include "serial/receive_dispatcher.h"

#include <QString>
#include <functional>
#include <optional>

// What a transfer shows and reads while it runs: the dialog in the program, a
// recorder in tests.
class TransferUi {
public:
    virtual ~TransferUi() = default;
    // The progress label lblLog.
    virtual void setLog(const QString &text) = 0;
    // A further label of the dialog by its object name (lblLogPM, lblPocetKlucov).
    virtual void setLabel(const QString &objectName, const QString &text) = 0;
    // Background as a colour number: blue, green, red bytes from high to low (see TransferColour).
    virtual void setBackground(quint32 colourNumber) = 0;
    virtual void bell() = 0;
    // Set by the cancel button (or Esc); the dialog has hidden itself already.
    virtual bool cancelRequested() const = 0;
};

// The backgrounds of the transfer dialogs, as colour numbers (0x00BBGGRR).
namespace TransferColour {
inline constexpr quint32 Green = 0x0000FF00;
inline constexpr quint32 Yellow = 0x0000FFFF;
inline constexpr quint32 Purple = 0x00C000C0;
inline constexpr quint32 Cyan = 0x00FFFF00;
} // namespace TransferColour

// A colour number (0x00BBGGRR) as 0xRRGGBB.
constexpr quint32 ColourNumberToRgb(quint32 n)
{
    return ((n & 0xFF) << 16) | (n & 0xFF00) | ((n >> 16) & 0xFF);
}

// The six transfer dialogs and how each one looks.
enum class TransferKind {
    PosliKluceNaZamok,
    NacitajKluceZoZamku,
    NacitajLogger,
    NacitajFATzPM,
    PriprPM_NaPrenosLoggeraAleboNacKlucov,
    NacitanieKlucovZPM,
};

struct TransferLook {
    const char *dialogName; // the dialog's object name
    quint32 background;     // colour number
    int headingText;        // text number of the heading l(0)
    const char *extraLabel; // a further label, or null
};

const TransferLook &LookOf(TransferKind kind);

// One exchange with a control unit or the programmer, run by the transfer
// frame as a loop of attempts. A subclass writes its steps in attempt() as
// plain sequential code: send a command, wait, look at the reply. Every wait
// gives the rest of the program a turn and abandons the whole transfer at once
// when the operator cancels or the port goes away, so attempt() never has to
// check for either itself.
//
// Answers are counted against commands. An attempt that talks to a device
// starts by asking it who it is (IdentifyDevice): everything that arrives
// before that answer is discarded, so an answer to a command of an earlier
// attempt can never be counted in this one, however slow the device. From
// then on every line that is not a key report is an answer to the command
// sent before it; an answer that is not "OK" where "OK" is awaited, or one
// more answer than there were commands, fails the attempt.
class Transfer {
public:
    enum class Outcome {
        Success, // the frame sets Tag "True"
        Failed,  // the frame asks retryQuestion(): "Yes" runs another attempt
        GiveUp,  // ends with Tag "False" without a question
    };

    // How long the line must stay quiet before an attempt and before a step
    // that relies on all answers being in.
    static constexpr float kQuietSeconds = 0.06f;
    // Draining gives up waiting for quiet after this long (a chattering line);
    // the counting then catches what does not belong.
    static constexpr float kDrainLimitSeconds = 2.0f;
    // The device check waits this long after the last text that came; as
    // long as text keeps coming (the rest of a long read-out) it waits on,
    // up to the limit.
    static constexpr float kIdentifySeconds = 1.0f;
    // Before the first character of the answer: a slow device takes seconds
    // for a command before its answer starts.
    static constexpr float kIdentifyFirstSeconds = 5.0f;
    static constexpr float kIdentifyLimitSeconds = 30.0f;

    // Which device answered "@S".
    enum class Device { None, Unit, Programmer };
    // Where the answer to "@S" stands in captured text: a line of exactly 20
    // characters is a unit's name (complete once one more line, its status,
    // has ended), an "ERR" line the programmer's refusal; the last of them
    // counts. end is where what came after the answer begins.
    struct Identity {
        Device device = Device::None;
        QString unitName;
        qsizetype begin = 0; // where the answer begins
        qsizetype end = 0;
        bool complete = false;
    };
    // `expected`: an "ERR" ends the wait only when the programmer is expected;
    // otherwise a unit's name may still follow a late refusal.
    static Identity FindIdentity(const QString &captured, Device expected);
    // Whether captured text after "@A" holds the end of the write: only "*"
    // characters (at least one) before "OK" CR LF. No value while it may
    // still come; false for anything else.
    static std::optional<bool> MediumWriteDone(const QString &captured);

    Transfer(ReceiveDispatcher &link, Prompter &prompter, std::function<void()> yield);
    virtual ~Transfer() = default;
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // One attempt from a clean state (the frame has drained the line and
    // cleared ReplyOk).
    virtual Outcome attempt() = 0;
    // The question after a failed attempt (Yes / No / Cancel).
    virtual QString retryQuestion() const = 0;
    // What went wrong in the failed attempt, a line for under the question;
    // empty when there is nothing to add.
    virtual QString failureDetail() const;

protected:
    TransferUi &ui() const { return *ui_; }
    Prompter &prompter() const { return prompter_; }
    ReceiveDispatcher &link() const { return link_; }

    // Writes the command; a port that is gone ends the transfer at once.
    void SendCommand(const QString &command);
    // Sends "@S", waits for the answer of the device on the line and starts
    // counting answers afresh right after it; everything before it (a late
    // answer, the rest of an earlier read-out) is dropped. None when no
    // device answered (failureDetail says so).
    Identity IdentifyDevice(Device expected);
    // IdentifyDevice, true when `expected` answered. Otherwise *stop is how
    // the attempt ends: Failed when nothing answered, GiveUp once the
    // operator has been told which device is on the line (nothing has been
    // written to it then). unitName receives a unit's name.
    bool DeviceIs(Device expected, Outcome *stop, QString *unitName = nullptr);
    // Sends "@A" and waits for the programmer to write the applied medium: a
    // "*" per part written, then "OK" CR LF. Only that "OK" ends the write;
    // any other text fails it. With showProgress, lblLog says whether the
    // medium lies on the probe (texts 2706 and 2707, the bell while no "*"
    // has come for a second) and the wait ends 10 seconds after the last
    // text; without, 10 seconds after "@A".
    bool WaitForMediumWrite(bool showProgress);
    // Waits while the programmer reads the medium on its probe and sends what
    // it holds, until done() or 5 seconds pass without text. While nothing
    // has come for a second, text `lifted` shows in lblLogPM and the bell
    // sounds; text `flowing` once text comes again. onText is handed the
    // length captured whenever more has come.
    bool WaitForMediumReadOut(int lifted, int flowing, const std::function<bool()> &done,
                              const std::function<void(qsizetype)> &onText);
    // Waits up to `seconds` for the answer to the command just sent. True
    // when it came and was "OK", and every answer of this attempt so far
    // belongs to a command of it; false otherwise (failureDetail says why).
    bool WaitForReply(float seconds);
    // The line must stay quiet for a moment without bringing any answer
    // beyond those awaited: checked before success and before a step that
    // collects raw text, where a late answer would otherwise be taken for
    // the device's.
    bool LineSettled();
    // Waits up to `seconds` for done(); true when it came true in time.
    bool WaitUntil(float seconds, const std::function<bool()> &done);
    // Waits until nothing has arrived for `quiet` seconds, at most `limit`
    // seconds; true when the line went quiet.
    bool LineQuietFor(float quiet, float limit);
    // One turn of a waiting loop written by hand: abandons the transfer when
    // cancelled or when the port has gone, lets the program run once, and
    // checks again.
    void KeepAlive();
    Deadline MakeDeadline(float seconds) const { return link_.MakeDeadline(seconds); }
    bool DeadlinePassed(Deadline d) const { return link_.DeadlinePassed(d); }

    // Why the last OK-awaited step failed.
    enum class Miss { None, NoAnswer, NotOk, Unexpected, NoDevice };
    Miss miss() const { return miss_; }
    // Whether the answer of the last NotOk miss was a plain refusal ("ERR").
    bool RefusedAnswer() const { return missLine_ == QLatin1String("ERR"); }

private:
    friend bool runTransfer(Transfer &, TransferUi &);
    [[noreturn]] void abandon();
    [[noreturn]] void portGone();
    bool cancelled() const { return ui_ && ui_->cancelRequested(); }
    void checkPort();
    void beginAttempt();
    quint64 answers() const;
    void noteMiss(Miss miss);

    ReceiveDispatcher &link_;
    Prompter &prompter_;
    std::function<void()> yield_;
    TransferUi *ui_ = nullptr;
    QString step_; // the progress text of the step under way

    quint64 okBase_ = 0;
    quint64 otherBase_ = 0;
    quint64 awaited_ = 0;
    quint64 lossBase_ = 0;
    Miss miss_ = Miss::None;
    QString missStep_;
    QString missLine_;
};

// The frame around a transfer: attempts until one succeeds, asking the retry
// question after each failure; Cancel abandons it at once without a question.
// A port that goes away ends it at once with a message naming the port.
// Capture mode is off whenever it returns. The result is the dialog's Tag.
bool runTransfer(Transfer &transfer, TransferUi &ui);
