#include "transfers/medium_keys.h"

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

MediumKeysTransfer::MediumKeysTransfer(TransferHost &host, DownloadedKeys &stored, int keyCount)
    : Transfer(host.link, host.prompter, host.yield), stored_(stored), keyCount_(keyCount)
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

void MediumKeysTransfer::showMediumState(int textNumber)
{
    if (mediumState_ == textNumber)
        return;
    mediumState_ = textNumber;
    ui().setLabel(kMediumLabel, LoadText(textNumber));
}

Transfer::Outcome MediumKeysTransfer::attempt()
{
    link().CaptureOn = false;
    ui().setLog(QString());
    ui().setLabel(kMediumLabel, QString());
    mediumState_ = 0;
    link().ReplyOk = false;
    ui().setLog(LoadText(2601));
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
    Deadline d = MakeDeadline(5.0f);
    Deadline medium = MakeDeadline(1.0f);
    qsizetype seen = 0;
    while (!DeadlinePassed(d) && !link().ReplyOk) {
        KeepAlive();
        if (DeadlinePassed(medium)) {
            showMediumState(2603);
            ui().bell();
        }
        const qsizetype n = captured.size();
        if (n != seen) {
            seen = n;
            medium = MakeDeadline(1.0f);
            showMediumState(2604);
            if (n > 72 && keyCount_ > 0)
                ui().setLog(QString::number(ProgressPercent(n, keyCount_)) + QLatin1Char('%'));
            d = MakeDeadline(5.0f);
        }
        if (captured.contains(QStringLiteral("OK\r\n")))
            link().ReplyOk = true;
    }
    if (!link().ReplyOk)
        return Outcome::Failed;
    link().ReplyOk = false;
    if (!FrameOk(captured))
        return Outcome::Failed;

    // Keys stored before a bad line stay in the file under the old count.
    const ReadKeys read = KeysOfReply(captured, keyCount_);
    for (int i = 0; i < read.keys.size(); ++i)
        StoreDownloadedKey(read.keys[i], i + 1, stored_);
    if (!read.ok)
        return Outcome::Failed;
    stored_.count = keyCount_;
    return Outcome::Success;
}

QString MediumKeysTransfer::retryQuestion() const
{
    return LoadText(2605);
}
