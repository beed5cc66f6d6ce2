#pragma once

#include "core/prompter.h"
#include "serial/deadline.h"
#include "serial/receive_dispatcher.h"

#include <QString>
#include <functional>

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
    const char *dialogName;  // the dialog's object name
    quint32 background;      // colour number
    int headingText;         // text number of the heading l(0)
    bool cancelCaptionFromTable;  // false: cmdCancel keeps its design caption
    const char *extraLabel;  // a further label, or null
};

const TransferLook &LookOf(TransferKind kind);

// One exchange with a control unit or the programmer, run by the transfer
// frame as a loop of attempts. A subclass writes its steps in attempt() as
// plain sequential code: send a command, wait, look at the reply. Every wait
// gives the rest of the program a turn and abandons the whole transfer at once
// when the operator cancels, so attempt() never has to check for that itself.
class Transfer {
public:
    enum class Outcome {
        Success,  // the frame sets Tag "True"
        Failed,   // the frame asks retryQuestion(): "Yes" runs another attempt
        GiveUp,   // ends with Tag "False" without a question
    };

    Transfer(ReceiveDispatcher &link, Prompter &prompter, std::function<void()> yield);
    virtual ~Transfer() = default;
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // One attempt from a clean state (the frame has cleared ReplyOk).
    virtual Outcome attempt() = 0;
    // The question after a failed attempt (Yes / No / Cancel).
    virtual QString retryQuestion() const = 0;

protected:
    TransferUi &ui() const { return *ui_; }
    Prompter &prompter() const { return prompter_; }
    ReceiveDispatcher &link() const { return link_; }

    void SendCommand(const QString &command) { link_.SendCommand(command); }
    // Waits up to `seconds` for ReplyOk; its value.
    bool WaitForReply(float seconds);
    // Waits up to `seconds` for done(); true when it came true in time.
    bool WaitUntil(float seconds, const std::function<bool()> &done);
    // One turn of a waiting loop written by hand: abandons the transfer when
    // cancelled, lets the program run once, and checks again.
    void KeepAlive();
    Deadline MakeDeadline(float seconds) const { return link_.MakeDeadline(seconds); }
    bool DeadlinePassed(Deadline d) const { return link_.DeadlinePassed(d); }

private:
    friend bool runTransfer(Transfer &, TransferUi &);
    [[noreturn]] void abandon();
    bool cancelled() const { return ui_ && ui_->cancelRequested(); }

    ReceiveDispatcher &link_;
    Prompter &prompter_;
    std::function<void()> yield_;
    TransferUi *ui_ = nullptr;
};

// The frame around a transfer: attempts until one succeeds, asking the retry
// question after each failure; Cancel abandons it at once without a question.
// Capture mode is off whenever it returns. The result is the dialog's Tag.
bool runTransfer(Transfer &transfer, TransferUi &ui);
