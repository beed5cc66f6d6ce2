#include "transfers/compare_keys.h"

#include "core/prompter.h"
#include "storage/current_lock.h"
#include "storage/key_identifier.h"
#include "storage/lock_history.h"
#include "texts/load_text.h"
#include "transfers/transfer_session.h"

CompareKeysTransfer::CompareKeysTransfer(TransferHost &host, QStringList &unitKeys)
    : UnitKeysTransfer(host.link, host.prompter, host.yield), unitKeys_(unitKeys)
{
}

Transfer::Outcome CompareKeysTransfer::attempt()
{
    unitKeys_.clear();
    // The programmer on the line has no keys to list: the operator hears
    // which device is there rather than a failed read.
    Outcome stop = Outcome::Failed;
    if (!DeviceIs(Device::Unit, &stop))
        return stop;
    const std::optional<Reply> reply = ReadUnitKeys();
    // Half a list would show keys as missing that the unit does hold.
    if (!reply || reply->lines < reply->announced)
        return Outcome::Failed;
    const QStringList keys = ListedKeys(link().CaptureBuffer, reply->announced);
    if (keys.size() != reply->announced)
        return Outcome::Failed;
    // A key whose check byte does not match was changed on the way: adopted,
    // it would be a key nobody holds.
    for (const QString &key : keys)
        if (!CheckKeyIdentifier(key, false, nullptr))
            return Outcome::Failed;
    unitKeys_ = keys;
    return Outcome::Success;
}

QString CompareKeysTransfer::retryQuestion() const
{
    return LoadText(3848);
}

std::optional<QStringList> ReadConnectedUnitKeys(TransferSession &session)
{
    QStringList keys;
    if (!session.host.show(TransferKind::NacitajKluceZoZamku,
                           std::make_unique<CompareKeysTransfer>(session.host, keys)))
        return std::nullopt;
    return keys;
}

std::optional<QStringList> CompareWithLockButton(TransferSession &session)
{
    std::optional<QStringList> keys = ReadConnectedUnitKeys(session);
    if (!keys)
        session.showWithPopis(3849, false);
    return keys;
}

bool AdoptUnitKeys(CurrentLock &lock, const QStringList &unitOnly, const Clock &clock, const QString &databaseDir,
                   Prompter &prompter)
{
    if (AddUnitKeys(lock.keys, unitOnly) == 0)
        return true;
    QString failure;
    const LockChangeOperation operation(QStringLiteral("compare"));
    if (lock.save(clock, databaseDir, &failure))
        return true;
    if (failure.isEmpty())
        return false; // the operator chose to write nothing; the lock holds what the file holds
    // The list must not show keys that are not on disk.
    lock.load();
    prompter.message(LockNotSavedText(lock.NazovSuboruZamkov, failure), Prompter::Buttons::Ok,
                     Prompter::Icon::Critical);
    return false;
}

QString VerificationText(const std::optional<KeyComparison> &comparison)
{
    if (!comparison)
        return LoadText(3853);
    if (comparison->identical())
        return LoadText(3851);
    const QString crlf = QStringLiteral("\r\n");
    // A long list would push the buttons off the screen; the comparison
    // window shows all of it.
    constexpr qsizetype shown = 8;
    auto listed = [&](const QStringList &items) {
        QString text;
        for (qsizetype i = 0; i < items.size() && i < shown; ++i)
            text += crlf + QStringLiteral("  ") + items.at(i);
        if (items.size() > shown)
            text += crlf + QStringLiteral("  ...");
        return text;
    };
    QString text = LoadText(3852);
    if (!comparison->unitOnly.isEmpty())
        text += crlf + LoadText(3842) + QStringLiteral(" ") + QString::number(comparison->unitOnly.size()) +
                listed(comparison->unitOnly);
    if (!comparison->lockOnly.isEmpty()) {
        QStringList owners;
        for (const KeyRecord &k : comparison->lockOnly)
            owners << k.Owner + QStringLiteral(" (") + k.Identifier + QLatin1Char(')');
        text += crlf + LoadText(3843) + QStringLiteral(" ") + QString::number(owners.size()) + listed(owners);
    }
    return text;
}
