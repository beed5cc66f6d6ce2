#include "transfers/download_keys.h"

#include "storage/key_identifier.h"
#include "storage/lock_file.h"
#include "storage/lock_history.h"
#include "texts/load_text.h"
#include "transfers/downloaded_key.h"
#include "transfers/medium_keys.h"
#include "transfers/transfer_session.h"

namespace {

bool Ask(Prompter &prompter, int textNumber)
{
    return prompter.message(LoadText(textNumber), Prompter::Buttons::YesNoCancel, Prompter::Icon::None,
                            Prompter::Answer::Yes) == Prompter::Answer::Yes;
}

} // namespace

DownloadKeysTransfer::DownloadKeysTransfer(TransferHost &host, const QString &lockFile, DownloadedKeys &stored)
    : UnitKeysTransfer(host.link, host.prompter, host.yield), lockFile_(lockFile), stored_(stored)
{
}

Transfer::Outcome DownloadKeysTransfer::attempt()
{
    // Keys of another lock's unit would fill this lock unnoticed: the unit
    // names itself first, and a different name is asked about as on the
    // medium route.
    QString unitName;
    Outcome stop = Outcome::Failed;
    ui().setLog(LoadText(2504));
    if (!DeviceIs(Device::Unit, &stop, &unitName))
        return stop;
    if (!AcceptDifferentCode(prompter(), 1157, LockCode(lockFile_), unitName))
        return Outcome::GiveUp;

    const std::optional<Reply> reply = ReadUnitKeys();
    if (!reply)
        return Outcome::Failed;
    // More key lines than announced: the count or the lines are wrong, and
    // the operator hears of it rather than losing the rest unseen.
    const bool surplus = reply->lines > reply->announced;
    if (surplus) {
        const QString question = LoadText(4007).arg(reply->lines).arg(reply->announced);
        if (prompter().message(question, Prompter::Buttons::YesNoCancel, Prompter::Icon::Warning,
                               Prompter::Answer::No) != Prompter::Answer::Yes)
            return Outcome::GiveUp;
    } else if (reply->lines != reply->announced && !Ask(prompter(), 2405)) {
        return Outcome::GiveUp;
    }

    // A line that is not an identifier, or whose check byte does not match
    // (a character garbled on the way), is skipped rather than stored.
    const int walked = qMin(reply->lines, reply->announced);
    const QStringList keys = ListedKeys(link().CaptureBuffer, walked);
    int accepted = 0;
    for (const QString &key : keys)
        if (CheckKeyIdentifier(key, false, nullptr))
            StoreDownloadedKey(key, ++accepted, stored_);
    const bool complete = accepted == walked && !surplus;
    if (accepted != walked && !Ask(prompter(), 2406))
        return Outcome::GiveUp;
    stored_.count = accepted;
    return complete ? Outcome::Success : Outcome::GiveUp;
}

QString DownloadKeysTransfer::retryQuestion() const
{
    return LoadText(2402);
}

namespace {

bool FromMedium(TransferSession &session, DownloadedKeys &stored)
{
    Prompter &prompter = session.prompter();
    const QString &file = session.lock.NazovSuboruZamkov;
    if (!ReadMediumHeader(session.host, session.pmHeader))
        return false;
    const PmHeader &h = session.pmHeader;
    if (h.MediumType != QLatin1Char('3')) {
        prompter.message(LoadText(1155), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return false;
    }
    if (!h.DataValid) {
        prompter.message(LoadText(1156), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return false;
    }
    if (!AcceptDifferentCode(prompter, 1157, LockCode(file), h.LockName))
        return false;
    return session.host.show(TransferKind::NacitanieKlucovZPM,
                             std::make_unique<MediumKeysTransfer>(session.host, stored, h));
}

} // namespace

bool DownloadKeys(TransferSession &session, bool ViaMedium)
{
    if (session.lock.keyCount() > 0) {
        session.prompter().message(LoadText(1154), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return false;
    }
    // Every entry the download stores reaches the disk in one rewrite, on
    // every way out: success, refusal, Cancel or a failed walk.
    DownloadedKeys stored;
    bool result = false;
    if (!ViaMedium)
        result = session.host.show(
            TransferKind::NacitajKluceZoZamku,
            std::make_unique<DownloadKeysTransfer>(session.host, session.lock.NazovSuboruZamkov, stored));
    else
        result = FromMedium(session, stored);
    if (stored.empty())
        return result;
    QString failure;
    const LockChangeOperation operation(QStringLiteral("download"));
    const LockWriteOutcome written =
        session.lock.write(stored.edit(session.databaseDir), session.databaseDir, &failure, true);
    if (written == LockWriteOutcome::Gone)
        session.prompter().message(LoadText(4312), Prompter::Buttons::Ok, Prompter::Icon::Warning);
    if (written == LockWriteOutcome::Failed)
        session.prompter().message(LockNotSavedText(session.lock.NazovSuboruZamkov, failure), Prompter::Buttons::Ok,
                                   Prompter::Icon::Critical);
    return result && written == LockWriteOutcome::Written;
}

bool DownloadKeysButton(TransferSession &session, bool ViaMedium)
{
    const bool result = DownloadKeys(session, ViaMedium);
    session.showWithPopis(result ? 1152 : 1153, result);
    return result;
}
