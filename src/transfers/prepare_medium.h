#pragma once

#include "serial/transfer.h"

class TransferHost;
struct TransferSession;

// Writes the lock code and the kind of transfer into the medium on the
// programmer's probe, so that the lock fills it with its keys (3) or its
// register (2).
class PrepareMediumTransfer : public Transfer {
public:
    PrepareMediumTransfer(TransferHost &host, QString lockCode, int HodnotaT);
    Outcome attempt() override;
    QString retryQuestion() const override;

private:
    QString lockCode_;
    int HodnotaT_;
};

// Shows frmPriprPM_NaPrenosLoggeraAleboNacKlucov; true when the medium was written.
bool PrepareMedium(TransferHost &host, const QString &lockFile, int HodnotaT);

// The two buttons: ask, prepare, report. T = 3 for keys, 2 for the register.
void PrepareMediumButton(TransferSession &session, int HodnotaT);
