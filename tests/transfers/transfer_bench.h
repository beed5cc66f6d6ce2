#pragma once

// The transfers run against the simulated devices in-process: a fake clock,
// the simulator behind an in-memory port, a scripted prompter and a host that
// runs each transfer's frame with a recorder instead of a dialog.

#include "serial/receive_dispatcher.h"
#include "sim/sim_line.h"
#include "storage/current_lock.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "support/fake_clock.h"
#include "support/qstring_print.h"
#include "support/scripted_prompter.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"
#include "support/transfer_recorder.h"
#include "transfers/transfer_host.h"
#include "transfers/transfer_session.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <deque>
#include <ostream>

// Runs each transfer with a recorder in place of its dialog.
class RecordingHost : public TransferHost {
public:
    using TransferHost::TransferHost;

    std::deque<RecordedRun> runs;
    // Looked at on every turn of a wait; true presses Cancel in that dialog.
    std::function<bool(const RecordedRun &)> cancelWhen;

    bool show(TransferKind kind, std::unique_ptr<Transfer> transfer) override
    {
        runs.push_back(RecordedRun{});
        RecordedRun &run = runs.back();
        run.kind = kind;
        TransferRecorder ui(run, [this](const RecordedRun &r) { return cancelWhen && cancelWhen(r); });
        run.result = runTransfer(*transfer, ui);
        return run.result;
    }
};

// A scripted operator who takes a while to answer: meanwhile the program runs
// on (the receive path drops what comes in outside a transfer's capture).
class OperatorPrompter : public ScriptedPrompter {
public:
    std::function<void()> whileAnswering;
    Answer message(const QString &text, Buttons buttons, Icon icon, Answer defaultButton) override
    {
        const Answer a = ScriptedPrompter::message(text, buttons, icon, defaultButton);
        if (whileAnswering)
            whileAnswering();
        return a;
    }
};

struct TransferBench {
    FakeClock clock;
    SimPort port;
    ReceiveDispatcher link{clock};
    OperatorPrompter prompter;
    TempDir dir;
    int turns = 0;
    // Runs after every turn of a wait (move the medium, arm a fault, ...).
    std::function<void()> onTurn;
    RecordingHost host{link, prompter, [this] {
                           ++turns;
                           clock.advanceMs(1);
                           link.DispatchReceived();
                           if (onTurn)
                               onTurn();
                       }};

    CurrentLock lock;
    TransferSession session{host, clock, lock};

    TransferBench()
    {
        port.bindClock(&clock);
        link.setPort(&port);
        lock.NazovSuboruZamkov = dir.file("Oak street 5.ZM");
    }
    // A lock file with this "Popis" and these keys (positions 1..n), loaded as the current lock.
    void makeLock(const QString &popis, const QList<KeyRecord> &keys = {})
    {
        KeyList list{KeyRecord{}};
        list += keys;
        SaveLockFile(lock.NazovSuboruZamkov, list, clock.now());
        IniWrite(kLockSection, "Popis", popis, lock.NazovSuboruZamkov);
        lock.load();
    }
    QString lockEntry(const QString &key) const { return IniRead(kLockSection, key, lock.NazovSuboruZamkov); }
    QByteArray lockBytes() const
    {
        QFile f(lock.NazovSuboruZamkov);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    sim::SimLine &line() { return port.line(); }

    // The commands the devices received, as sent.
    QStringList commands() const
    {
        QStringList out;
        for (const QByteArray &c : const_cast<SimPort &>(port).line().commandLog())
            out << QString::fromLatin1(c);
        return out;
    }
    // Every message box stays up for ms of the fake clock.
    void operatorTakes(int ms)
    {
        prompter.whileAnswering = [this, ms] {
            for (int i = 0; i < ms; ++i) {
                clock.advanceMs(1);
                link.DispatchReceived();
            }
        };
    }
    // Seconds the fake clock has moved.
    double elapsedSeconds(double since) const { return clock.monotonicSeconds() - since; }
};
