#pragma once

#include "storage/current_lock.h"
#include "transfers/medium_header.h"
#include "transfers/transfer_host.h"

class Clock;

// What the main window's transfer buttons work with: the host that shows the
// dialogs, the current lock, the clock for the stamps, and the header of the
// medium last read.
struct TransferSession {
    TransferSession(TransferHost &host, const Clock &clock, CurrentLock &lock, bool NoLockNameOnSend = false,
                    bool OverPoOdoslani = false)
        : host(host), clock(clock), lock(lock), NoLockNameOnSend(NoLockNameOnSend), OverPoOdoslani(OverPoOdoslani)
    {
    }

    TransferHost &host;
    const Clock &clock;
    CurrentLock &lock;
    bool NoLockNameOnSend = false;
    // After a successful direct send, read the keys back and compare.
    bool OverPoOdoslani = false;
    // The lock database's folder: what the transfers write into the lock
    // file never follows a link out of it. Empty: no such check.
    QString databaseDir;
    PmHeader pmHeader;

    Prompter &prompter() const { return host.prompter; }
    // "Popis" of the current lock file, as stored.
    QString popis() const;
    // A closing message: the text, a blank and the lock's "Popis" in double quotes.
    void showWithPopis(int textNumber, bool success) const;
};
