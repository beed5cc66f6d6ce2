#pragma once

#include "serial/transfer.h"

#include <QStringList>
#include <optional>

class TransferHost;
struct TransferSession;

// "@P": the connected unit lists its keys; they become the keys of the lock
// file, each with a placeholder owner, and "PocetKlucov" is written last.
class DownloadKeysTransfer : public Transfer {
public:
    DownloadKeysTransfer(TransferHost &host, const QString &lockFile);
    Outcome attempt() override;
    QString retryQuestion() const override;

    // Complete key lines in a captured reply so far.
    static int CompleteKeyLines(const QString &captured);
    // The count of keys the reply announces on its first line: three digits
    // and CR LF. No value when the line is not that.
    static std::optional<int> AnnouncedCount(const QString &captured);
    // The identifiers among the first `lines` key lines of the reply, in
    // order; a line that is not an identifier is left out, and the walk stops
    // where the lines run out.
    static QStringList ListedKeys(const QString &captured, int lines);

private:
    QString lockFile_;
};

// Fills the empty current lock with the keys of the connected unit (directly)
// or of the medium on the programmer's probe. True when every key was stored.
// The lock file is rewritten once, whatever the outcome.
bool DownloadKeys(TransferSession &session, bool ViaMedium);

// cmdNacitajKlucePriamo and cmdNacitajKluceZPM: download, then the closing
// message. The caller reloads the lock and its key list afterwards.
bool DownloadKeysButton(TransferSession &session, bool ViaMedium);
