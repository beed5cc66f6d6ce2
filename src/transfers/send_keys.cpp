#include "transfers/send_keys.h"

#include "core/clock.h"
#include "core/log_categories.h"
#include "storage/date_formats.h"
#include "storage/key_identifier.h"
#include "storage/lock_history.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"
#include "transfers/compare_keys.h"
#include "transfers/transfer_session.h"

SendKeysTransfer::SendKeysTransfer(TransferHost &host, const KeyList &keys, const QString &lockFile,
                                   bool NoLockNameOnSend, bool CezPrenosoveMediumFlag, UnitState *unit)
    : Transfer(host.link, host.prompter, host.yield), keys_(keys), lockFile_(lockFile), noLockName_(NoLockNameOnSend),
      viaMedium_(CezPrenosoveMediumFlag), unit_(unit)
{
}

// Every identifier is checked before anything goes out; the first bad one is
// shown with its reason and its holder, and nothing is sent.
bool SendKeysTransfer::keysPass()
{
    for (qsizetype i = 1; i < keys_.size(); ++i) {
        const KeyRecord &k = keys_.at(i);
        if (CheckKeyIdentifier(k.Identifier, true, &prompter()))
            continue;
        const QString crlf = QStringLiteral("\r\n");
        prompter().message(k.Owner + crlf + k.OrdinalNumber + crlf + k.Floor + crlf + k.ApartmentNumber + crlf + k.Note,
                           Prompter::Buttons::Ok, Prompter::Icon::None, Prompter::Answer::Ok);
        return false;
    }
    return true;
}

Transfer::Outcome SendKeysTransfer::attempt()
{
    ui().setBackground(TransferColour::Green);
    ui().setLog(QString());
    link().ReplyOk = false;
    ui().setLog(LoadText(2709));
    if (!keysPass())
        return Outcome::GiveUp;

    // Nothing goes out before the right device has answered for itself; its
    // answer also parts this attempt from whatever an earlier one left on
    // the line.
    Outcome stop = Outcome::Failed;
    if (!DeviceIs(viaMedium_ ? Device::Programmer : Device::Unit, &stop))
        return stop;

    ui().setLog(LoadText(2701));
    UnitState &unit = unit_ ? *unit_ : scratch_;
    unit = UnitState{true, false, true, false, 0, int(keys_.size() - 1)};
    SendCommand(QStringLiteral("V"));
    if (!WaitForReply(1.0f))
        return Outcome::Failed;
    link().ReplyOk = false;
    unit.cleared = true;

    if (!noLockName_) {
        const QString code = LockCode(lockFile_);
        ui().setLog(LoadText(2702) + QLatin1Char('"') + code + QLatin1Char('"'));
        SendCommand(QStringLiteral("O=") + code);
        if (!WaitForReply(10.0f))
            return Outcome::Failed;
        link().ReplyOk = false;
    }

    const qsizetype n = keys_.size() - 1;
    for (qsizetype i = 1; i <= n; ++i) {
        ui().setLog(LoadText(2703) + QString::number(i) + QLatin1Char('/') + QString::number(n));
        // Units take identifiers in lower case; the list keeps its stored form.
        unit.pending = true;
        SendCommand(QStringLiteral("Z=") + keys_.at(i).Identifier.toLower());
        if (!WaitForReply(10.0f)) {
            unit.certain = miss() != Miss::Unexpected;
            // Only a clear refusal says the key is not stored; after no
            // answer, or one that cannot be read, it may be.
            unit.pending = !(miss() == Miss::NotOk && RefusedAnswer());
            return Outcome::Failed;
        }
        link().ReplyOk = false;
        unit.stored = int(i);
        unit.pending = false;
    }

    if (viaMedium_)
        return writeMedium() ? Outcome::Success : Outcome::Failed;
    // Only a line that stays quiet proves that each "OK" was the answer to
    // its own command and none is still on its way.
    if (LineSettled())
        return Outcome::Success;
    // Some "OK" belonged to another command: the count is not to be trusted.
    unit.certain = false;
    return Outcome::Failed;
}

// The programmer writes the keys onto the medium once it is on the probe,
// sending a "*" for each part written and "OK" at the end.
bool SendKeysTransfer::writeMedium()
{
    ui().setLog(LoadText(2704));
    SendCommand(QStringLiteral("T=1"));
    if (!WaitForReply(1.0f) || !LineSettled())
        return false;
    link().ReplyOk = false;

    ui().setBackground(TransferColour::Yellow);
    ui().setLog(LoadText(2705));
    return WaitForMediumWrite(true);
}

QString SendKeysTransfer::retryQuestion() const
{
    return LoadText(2708);
}

QString SendKeysTransfer::UnitState::text() const
{
    if (!clearSent)
        return {};
    if (!cleared || !certain)
        return LoadText(4006);
    if (pending)
        return LoadText(4010).arg(stored).arg(stored + 1).arg(total);
    return LoadText(4005).arg(stored).arg(total);
}

namespace {

QStringList Identifiers(const KeyList &keys)
{
    QStringList ids;
    for (qsizetype i = 1; i < keys.size(); ++i)
        ids << keys.at(i).Identifier.toUpper();
    return ids;
}

// Entries of the lock's section for a checked write of the lock file.
LockFileEdit LockEntriesEdit(const QList<QPair<QString, QString>> &entries, const QString &databaseDir)
{
    return [=](const QString &file, QString *failure) {
        const QString section = QString::fromLatin1(kLockSection);
        ProfileBatch batch(file, databaseDir);
        bool ok = true;
        for (const auto &[key, value] : entries)
            ok = IniWrite(section, key, value, file) && ok;
        ok = batch.commit() && ok;
        if (!ok && failure)
            *failure = ProfileWriteError();
        return ok;
    };
}

} // namespace

bool SendKeys(TransferSession &session, bool ViaMedium)
{
    SendKeysTransfer::UnitState unit;
    const QStringList sentIds = Identifiers(session.lock.keys);
    const QDateTime started = session.clock.now();
    bool result = session.host.show(TransferKind::PosliKluceNaZamok,
                                    std::make_unique<SendKeysTransfer>(session.host, session.lock.keys,
                                                                       session.lock.NazovSuboruZamkov,
                                                                       session.NoLockNameOnSend, ViaMedium, &unit));
    const QDateTime ended = session.clock.now();
    QString stamp = DateFormats::formatGeneral(ended);
    const QString crlf = QStringLiteral("\r\n");
    if (result) {
        QString text = LoadText(ViaMedium ? 1167 : 1168);
        Prompter::Icon icon = Prompter::Icon::Information;
        if (!ViaMedium && session.OverPoOdoslani) {
            const std::optional<QStringList> unitKeys = ReadConnectedUnitKeys(session);
            const std::optional<KeyComparison> comparison =
                unitKeys ? std::optional(CompareKeys(*unitKeys, session.lock.keys)) : std::nullopt;
            if (!comparison || !comparison->identical()) {
                // The unit does not hold the lock's keys, or could not show
                // them: the lock is not up to date, whatever the send said.
                text = LoadText(4015);
                icon = Prompter::Icon::Warning;
                result = false;
            }
            text += crlf + VerificationText(comparison);
        }
        session.prompter().message(text, Prompter::Buttons::Ok, icon);
    } else {
        // Direct to the unit: say what it was left holding, so that nobody
        // walks away from a half-filled lock.
        QString text = LoadText(1170);
        const QString state = ViaMedium ? QString() : unit.text();
        if (!state.isEmpty())
            text += crlf + state;
        session.prompter().message(text, Prompter::Buttons::Ok, Prompter::Icon::Warning);
    }
    if (!result)
        stamp += QStringLiteral(" - ") + LoadText(1169);
    // Checked like every write of the lock: a lock another PC changed
    // meanwhile keeps its changes, one it removed is not made again.
    QString failure;
    const LockChangeOperation operation(QStringLiteral("send"));
    LockWriteOutcome written =
        session.lock.write(LockEntriesEdit({{QStringLiteral("CasPoslednejAktualizacie"), stamp}}, session.databaseDir),
                           session.databaseDir, &failure);
    if (written == LockWriteOutcome::Written && result && Identifiers(session.lock.keys) != sentIds) {
        // Another PC's change came in with the merge: the unit holds the keys
        // as they were when the send began, and the lock changed after that.
        const QDateTime theirs = DateFormats::parseGeneral(IniRead(QString::fromLatin1(kLockSection),
                                                                   QStringLiteral("CasPoslednejZmenyVUdajoch"),
                                                                   session.lock.NazovSuboruZamkov));
        const QString changedAt = DateFormats::formatGeneral(theirs.isValid() && theirs > ended ? theirs : ended);
        QDateTime sentAt = started;
        // Both times have whole seconds: the change must read as the later one.
        if (DateFormats::formatGeneral(sentAt) == changedAt)
            sentAt = sentAt.addSecs(-1);
        qCInfo(zorStorage()) << "the lock changed elsewhere during the send; stamped as sent at the start";
        written = session.lock.write(
            LockEntriesEdit({{QStringLiteral("CasPoslednejAktualizacie"), DateFormats::formatGeneral(sentAt)},
                             {QStringLiteral("CasPoslednejZmenyVUdajoch"), changedAt}},
                            session.databaseDir),
            session.databaseDir, &failure);
    }
    if (written == LockWriteOutcome::Failed)
        session.prompter().message(LockNotSavedText(session.lock.NazovSuboruZamkov, failure), Prompter::Buttons::Ok,
                                   Prompter::Icon::Critical);
    return result;
}

bool SendKeysButton(TransferSession &session, bool ViaMedium)
{
    const QString question =
        ViaMedium ? LoadText(1166)
                  : LoadText(1164) + QStringLiteral(" \"") + session.popis() + QStringLiteral("\"? ") + LoadText(1165);
    if (session.prompter().message(question, Prompter::Buttons::YesNoCancel, Prompter::Icon::Question,
                                   Prompter::Answer::No) != Prompter::Answer::Yes)
        return false;
    return SendKeys(session, ViaMedium);
}
