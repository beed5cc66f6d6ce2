#include "transfers/download_keys.h"

#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"
#include "transfers/downloaded_key.h"
#include "transfers/medium_keys.h"
#include "transfers/transfer_session.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

bool ThreeDigits(QStringView text)
{
    if (text.size() != 3)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool Ask(Prompter &prompter, int textNumber)
{
    return prompter.message(LoadText(textNumber), Prompter::Buttons::YesNoCancel, Prompter::Icon::None,
                            Prompter::Answer::Yes)
        == Prompter::Answer::Yes;
}

} // namespace

DownloadKeysTransfer::DownloadKeysTransfer(TransferHost &host, const QString &lockFile)
    : Transfer(host.link, host.prompter, host.yield), lockFile_(lockFile)
{
}

int DownloadKeysTransfer::CompleteKeyLines(const QString &captured)
{
    // A count line of 3 + 2 characters, then 16 + 2 per key.
    return captured.size() < 5 ? 0 : int((captured.size() - 5) / 18);
}

std::optional<int> DownloadKeysTransfer::AnnouncedCount(const QString &captured)
{
    if (captured.indexOf(kLineEnd) != 3 || !ThreeDigits(QStringView(captured).left(3)))
        return std::nullopt;
    return captured.left(3).toInt();
}

QStringList DownloadKeysTransfer::ListedKeys(const QString &captured, int lines)
{
    QStringList keys;
    qsizetype start = 5;
    for (int i = 0; i < lines; ++i) {
        const qsizetype end = captured.indexOf(kLineEnd, start);
        if (end < 0)
            break;
        const QStringView line = QStringView(captured).mid(start, end - start);
        if (IsIdentifierText(line))
            keys << line.toString();
        start = end + 2;
    }
    return keys;
}

Transfer::Outcome DownloadKeysTransfer::attempt()
{
    link().CaptureBuffer.clear();
    link().CaptureOn = true;
    ui().setLog(LoadText(2401));
    SendCommand(QStringLiteral("P"));

    const QString &captured = link().CaptureBuffer;
    if (!WaitUntil(1.0f, [&captured] { return captured.contains(kLineEnd); }))
        return Outcome::Failed;
    const std::optional<int> count = AnnouncedCount(captured);
    if (!count)
        return Outcome::Failed;
    const QString countText = captured.left(3);
    const int announced = *count;
    ui().setLabel(QStringLiteral("lblPocetKlucov"), LoadText(2403) + QLatin1Char('=') + countText);

    // The keys follow at the unit's pace; two seconds without a new line ends the wait.
    int lines = CompleteKeyLines(captured);
    int last = lines;
    Deadline d = MakeDeadline(2.0f);
    while (lines != announced && !DeadlinePassed(d)) {
        KeepAlive();
        lines = CompleteKeyLines(captured);
        if (lines > last) {
            last = lines;
            d = MakeDeadline(2.0f);
        }
        ui().setLog(LoadText(2404) + QLatin1Char('=') + QString::number(lines));
    }
    if (lines != announced && !Ask(prompter(), 2405))
        return Outcome::GiveUp;

    // Lines beyond the announced count are not the unit's keys, and a line
    // that is not an identifier is skipped rather than stored.
    const int walked = qMin(lines, announced);
    int accepted = 0;
    for (const QString &key : ListedKeys(captured, walked))
        StoreDownloadedKey(key, ++accepted, lockFile_);
    const bool complete = accepted == walked;
    if (!complete && !Ask(prompter(), 2406))
        return Outcome::GiveUp;
    IniWrite(QString::fromLatin1(kLockSection), QStringLiteral("PocetKlucov"), QString::number(accepted), lockFile_);
    return complete ? Outcome::Success : Outcome::GiveUp;
}

QString DownloadKeysTransfer::retryQuestion() const { return LoadText(2402); }

namespace {

bool FromMedium(TransferSession &session)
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
    const QString code = LockCode(file);
    if (h.LockName != code) {
        const QString crlf = QStringLiteral("\r\n");
        const QString text = LoadText(1157) + crlf + LoadText(1158) + QStringLiteral(" \"") + code
            + QStringLiteral("\"") + crlf + LoadText(1159) + QStringLiteral(" \"") + h.LockName + QStringLiteral("\"")
            + crlf + LoadText(100);
        if (prompter.message(text, Prompter::Buttons::YesNoCancel, Prompter::Icon::Critical, Prompter::Answer::No)
            != Prompter::Answer::Yes)
            return false;
    }
    return session.host.show(TransferKind::NacitanieKlucovZPM,
                             std::make_unique<MediumKeysTransfer>(session.host, file, h.KeyCount));
}

} // namespace

bool DownloadKeys(TransferSession &session, bool ViaMedium)
{
    if (session.lock.keyCount() > 0) {
        session.prompter().message(LoadText(1154), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return false;
    }
    const QString &file = session.lock.NazovSuboruZamkov;
    // Every entry the download writes reaches the disk in one rewrite, on
    // every way out: success, refusal, Cancel or a failed walk.
    ProfileBatch batch(file);
    bool result = false;
    if (!ViaMedium)
        result = session.host.show(TransferKind::NacitajKluceZoZamku,
                                   std::make_unique<DownloadKeysTransfer>(session.host, file));
    else
        result = FromMedium(session);
    const bool written = batch.commit();
    return result && written;
}

bool DownloadKeysButton(TransferSession &session, bool ViaMedium)
{
    const bool result = DownloadKeys(session, ViaMedium);
    session.showWithPopis(result ? 1152 : 1153, result);
    return result;
}
