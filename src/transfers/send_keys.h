#pragma once

#include "serial/transfer.h"
#include "storage/lock_file.h"

class TransferHost;
struct TransferSession;

// Clears the key memory of the connected unit (or of the programmer), names it
// with the lock code and stores every key of the list; through the programmer
// it then writes them onto the medium applied to its probe.
class SendKeysTransfer : public Transfer {
public:
    // What the last attempt left in the unit (or the programmer): whether
    // "@V" went out and was confirmed, and how many keys each got an "OK".
    struct UnitState {
        bool clearSent = false;
        bool cleared = false;
        bool certain = true;  // false when answers came that belonged to other commands
        bool pending = false; // the key after `stored` went out without its answer
        int stored = 0;
        int total = 0;
        // A line for the failure message; empty when nothing was sent.
        QString text() const;
    };

    SendKeysTransfer(TransferHost &host, const KeyList &keys, const QString &lockFile, bool NoLockNameOnSend,
                     bool CezPrenosoveMediumFlag, UnitState *unit = nullptr);
    Outcome attempt() override;
    QString retryQuestion() const override;

private:
    bool keysPass();
    bool writeMedium();

    const KeyList &keys_;
    QString lockFile_;
    bool noLockName_;
    bool viaMedium_;
    UnitState *unit_;
    UnitState scratch_;
};

// Runs frmPosliKluceNaZamok, reports the outcome and stamps
// "CasPoslednejAktualizacie" either way. True when every key went out. With
// OverPoOdoslani set, a direct send that succeeded reads the keys back and the
// message says whether the unit holds exactly the lock's keys.
bool SendKeys(TransferSession &session, bool ViaMedium);

// The buttons cmdPosliKlucePriamo (direct) and cmdPrenosKlucovNaPM (medium):
// ask, then send. True when the keys went out.
bool SendKeysButton(TransferSession &session, bool ViaMedium);
