// The "@N" reply of the programmer for a medium of keys: the frame, then two
// identifiers a line. Whatever arrives, the keys read are identifiers, never
// more than the count, and all of them when the reply is whole; a reply made
// from any keys reads back as exactly those keys.
#include "fuzz_target.h"
#include "transfers/downloaded_key.h"
#include "transfers/medium_keys.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Hex(const QByteArray &bytes, bool upper)
{
    const QString hex = QString::fromLatin1(bytes.toHex());
    return upper ? hex.toUpper() : hex;
}

} // namespace

ZOR_FUZZ_TARGET(medium_keys)
{
    if (size < 1)
        return;
    // The count comes from the medium's header, a signed 16-bit number.
    const int keyCount = data[0] < 200 ? data[0] : -int(data[0] - 200);
    const QByteArray bytes = FuzzBytes(data + 1, size - 1);

    const QString captured = QString::fromLatin1(bytes);
    (void)MediumKeysTransfer::FrameOk(captured);
    const MediumKeysTransfer::ReadKeys read = MediumKeysTransfer::KeysOfReply(captured, keyCount);
    FUZZ_CHECK(read.keys.size() <= qMax(keyCount, 0));
    FUZZ_CHECK(!read.ok || read.keys.size() == qMax(keyCount, 0));
    for (const QString &key : read.keys)
        FUZZ_CHECK(IsIdentifierText(key) && captured.contains(key));

    // A reply made of the bytes: 8 bytes give one key; an odd count's last
    // line carries whatever the medium holds behind it.
    QStringList keys;
    for (qsizetype at = 0; at + 8 <= bytes.size(); at += 8)
        keys << Hex(bytes.mid(at, 8), bytes[at] & 1);
    QString reply =
        QStringLiteral("#") + kCrLf + QString(32, QLatin1Char('0')) + kCrLf + QString(32, QLatin1Char('0')) + kCrLf;
    for (qsizetype i = 0; i < keys.size(); i += 2)
        reply += keys[i] + (i + 1 < keys.size() ? keys[i + 1] : QStringLiteral("FFFFFFFFFFFFFFFF")) + kCrLf;
    reply += QStringLiteral("OK") + kCrLf;
    FUZZ_CHECK(MediumKeysTransfer::FrameOk(reply));
    const MediumKeysTransfer::ReadKeys back = MediumKeysTransfer::KeysOfReply(reply, int(keys.size()));
    FUZZ_CHECK(back.ok && back.keys == keys);
}
