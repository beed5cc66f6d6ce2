#include "transfers/medium_keys.h"

#include "storage/key_identifier.h"
#include "storage/lock_file.h"
#include "texts/load_text.h"
#include "transfers/downloaded_key.h"
#include "transfers/transfer_host.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kMediumLabel = QStringLiteral("lblLogPM");
// The leading line (1 + 2) and the two header lines (2 x 34) come first.
constexpr qsizetype kKeysStart = 71;

} // namespace

MediumKeysTransfer::MediumKeysTransfer(TransferHost &host, DownloadedKeys &stored, const PmHeader &header)
    : Transfer(host.link, host.prompter, host.yield), stored_(stored), header_(header), keyCount_(header.KeyCount)
{
}

int MediumKeysTransfer::ProgressPercent(qsizetype length, int keyCount)
{
    const double lines = double(length - 72) / 34.0;
    const int percent = int(lines / (keyCount / 2.0) * 100.0);
    // The line ends and the closing "OK" would carry it past the whole.
    return qBound(0, percent, 100);
}

bool MediumKeysTransfer::FrameOk(const QString &captured)
{
    return captured.indexOf(kLineEnd) == 1 && captured.indexOf(kLineEnd, 3) == 35 &&
           captured.indexOf(kLineEnd, 37) == 69;
}

MediumKeysTransfer::ReadKeys MediumKeysTransfer::KeysOfReply(const QString &captured, int keyCount)
{
    // Two identifiers to a line; an odd count leaves the last half unused.
    ReadKeys read;
    qsizetype start = kKeysStart;
    while (read.keys.size() < keyCount) {
        const qsizetype end = captured.indexOf(kLineEnd, start);
        if (end - start != 32)
            return read;
        const QStringView line = QStringView(captured).mid(start, 32);
        const bool lastHalfUsed = read.keys.size() + 1 < keyCount;
        if (!IsIdentifierText(line.left(16)) || (lastHalfUsed && !IsIdentifierText(line.mid(16))))
            return read;
        read.keys << line.left(16).toString();
        if (lastHalfUsed)
            read.keys << line.mid(16).toString();
        start = end + 2;
    }
    read.ok = true;
    return read;
}

Transfer::Outcome MediumKeysTransfer::attempt()
{
    link().CaptureOn = false;
    ui().setLog(QString());
    ui().setLabel(kMediumLabel, QString());
    link().ReplyOk = false;
    ui().setLog(LoadText(2601));
    // The programmer's answer also drops what the header read left on the line.
    Outcome stop = Outcome::Failed;
    if (!DeviceIs(Device::Programmer, &stop))
        return stop;
    SendCommand(QStringLiteral("T=3"));
    if (!WaitForReply(1.0f) || !LineSettled())
        return Outcome::Failed;

    link().ReplyOk = false;
    ui().setLog(LoadText(2602));
    link().CaptureOn = true;
    link().CaptureBuffer.clear();
    SendCommand(QStringLiteral("N"));

    // The programmer reads the medium while it lies on the probe; a pause in
    // the data means it was lifted off.
    const QString &captured = link().CaptureBuffer;
    const bool ended = WaitForMediumReadOut(
        2603, 2604, [&captured] { return captured.contains(QStringLiteral("OK\r\n")); },
        [this](qsizetype n) {
            if (n > 72 && keyCount_ > 0)
                ui().setLog(QString::number(ProgressPercent(n, keyCount_)) + QLatin1Char('%'));
        });
    if (!ended)
        return Outcome::Failed;
    link().ReplyOk = false;
    if (!FrameOk(captured))
        return Outcome::Failed;
    // Another medium put on the probe after the header was read.
    PmHeader inReply;
    if (!DecodeMediumHeader(captured.mid(3, 32) + captured.mid(37, 32), inReply))
        return Outcome::Failed;
    if (!(inReply == header_)) {
        prompter().message(LoadText(4014).arg(header_.LockName.trimmed(), inReply.LockName.trimmed()),
                           Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return Outcome::GiveUp;
    }

    // Keys stored before a bad line stay in the file under the old count. A
    // key whose check byte does not match was changed on the way: a bad line.
    const ReadKeys read = KeysOfReply(captured, keyCount_);
    for (int i = 0; i < read.keys.size(); ++i) {
        if (!CheckKeyIdentifier(read.keys[i], false, nullptr))
            return Outcome::Failed;
        StoreDownloadedKey(read.keys[i], i + 1, stored_);
    }
    if (!read.ok)
        return Outcome::Failed;
    stored_.count = keyCount_;
    return Outcome::Success;
}

QString MediumKeysTransfer::retryQuestion() const
{
    return LoadText(2605);
}
