#pragma once

#include "serial/transfer.h"

class TransferHost;

// "@T=3", "@N": the programmer reads the keys a lock copied onto the medium;
// they become the keys of the lock file, two to a line of the reply.
class MediumKeysTransfer : public Transfer {
public:
    MediumKeysTransfer(TransferHost &host, const QString &lockFile, int keyCount);
    Outcome attempt() override;
    QString retryQuestion() const override;

    // The percentage shown while the reply grows to `length` characters.
    static int ProgressPercent(qsizetype length, int keyCount);
    // The leading line and the two header lines stand where they must.
    static bool FrameOk(const QString &captured);

private:
    void showMediumState(int textNumber);

    QString lockFile_;
    int keyCount_;
    int mediumState_ = 0;  // text now in lblLogPM
};
