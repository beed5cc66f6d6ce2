#pragma once

#include "transfers/unit_keys.h"

class TransferHost;
struct DownloadedKeys;
struct TransferSession;

// "@P": the connected unit lists its keys; they become the keys of the lock
// file, each with a placeholder owner, and "PocetKlucov" is written last.
class DownloadKeysTransfer : public UnitKeysTransfer {
public:
    DownloadKeysTransfer(TransferHost &host, const QString &lockFile, DownloadedKeys &stored);
    Outcome attempt() override;
    QString retryQuestion() const override;

private:
    QString lockFile_;
    DownloadedKeys &stored_;
};

// Fills the empty current lock with the keys of the connected unit (directly)
// or of the medium on the programmer's probe. True when every key was stored.
// The lock file is rewritten once, whatever the outcome, through the lock's
// checked write: keys another PC stored meanwhile stay.
bool DownloadKeys(TransferSession &session, bool ViaMedium);

// cmdNacitajKlucePriamo and cmdNacitajKluceZPM: download, then the closing
// message. The caller reloads the lock and its key list afterwards.
bool DownloadKeysButton(TransferSession &session, bool ViaMedium);
