#pragma once

#include "serial/transfer.h"
#include "transfers/medium_header.h"

#include <QStringList>

class TransferHost;
struct DownloadedKeys;

// "@T=3", "@N": the programmer reads the keys a lock copied onto the medium;
// they become the keys of the lock file, two to a line of the reply. The
// header inside the reply must be the one read before (`header`): a medium
// changed in between stops the transfer with nothing stored.
class MediumKeysTransfer : public Transfer {
public:
    MediumKeysTransfer(TransferHost &host, DownloadedKeys &stored, const PmHeader &header);
    Outcome attempt() override;
    QString retryQuestion() const override;

    // The percentage shown while the reply grows to `length` characters.
    static int ProgressPercent(qsizetype length, int keyCount);
    // The leading line and the two header lines stand where they must.
    static bool FrameOk(const QString &captured);

    struct ReadKeys {
        QStringList keys;
        bool ok = false;
    };
    // The keyCount identifiers after the frame, two to a line; the last line
    // of an odd count needs only its first half. Not ok when a line is
    // misplaced or holds no identifiers; keys then has those read before it.
    static ReadKeys KeysOfReply(const QString &captured, int keyCount);

private:
    DownloadedKeys &stored_;
    PmHeader header_;
    int keyCount_;
};
