#pragma once

#include "transfers/key_comparison.h"
#include "transfers/unit_keys.h"

#include <QStringList>
#include <optional>

class Clock;
class CurrentLock;
class Prompter;
class TransferHost;
struct TransferSession;

// Reads the keys of the connected unit ("@P") and changes nothing, neither
// in the unit nor in the lock file. Only a complete, well-formed list counts.
class CompareKeysTransfer : public UnitKeysTransfer {
public:
    CompareKeysTransfer(TransferHost &host, QStringList &unitKeys);
    Outcome attempt() override;
    QString retryQuestion() const override;

private:
    QStringList &unitKeys_;
};

// The keys of the connected unit, read in the key download's dialog; no value
// when they could not be read completely or the operator gave up.
std::optional<QStringList> ReadConnectedUnitKeys(TransferSession &session);

// The comparison button: the unit's keys, or no value after the failure has
// been reported.
std::optional<QStringList> CompareWithLockButton(TransferSession &session);

// Adds the keys only the unit holds to the current lock, as a download would
// store them, and saves the lock. On a failed save the lock is read back and
// the reason shown; false then.
bool AdoptUnitKeys(CurrentLock &lock, const QStringList &unitOnly, const Clock &clock, const QString &databaseDir,
                   Prompter &prompter);

// What a check after sending found, as the line that ends the success message:
// the unit holds exactly the lock's keys, or how it differs, or that the keys
// could not be read back.
QString VerificationText(const std::optional<KeyComparison> &comparison);
