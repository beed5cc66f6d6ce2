// The "@P" reply of a unit: a three-digit count line, then one identifier a
// line. Whatever arrives, only identifiers that stood on a line of their own
// are taken, never more than the lines walked; and a reply made from any keys
// reads back as exactly those keys.
#include "fuzz_target.h"
#include "transfers/download_keys.h"
#include "transfers/downloaded_key.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void CheckAnyReply(const QString &captured)
{
    const std::optional<int> announced = DownloadKeysTransfer::AnnouncedCount(captured);
    if (!announced)
        return;
    FUZZ_CHECK(*announced >= 0 && *announced <= 999);
    const int lines = DownloadKeysTransfer::CompleteKeyLines(captured);
    FUZZ_CHECK(lines >= 0);
    const int walked = qMin(lines, *announced);
    const QStringList keys = DownloadKeysTransfer::ListedKeys(captured, walked);
    FUZZ_CHECK(keys.size() <= walked);
    qsizetype from = 3;
    for (const QString &key : keys) {
        FUZZ_CHECK(IsIdentifierText(key));
        const qsizetype at = captured.indexOf(kCrLf + key + kCrLf, from);
        FUZZ_CHECK(at >= from);
        from = at + 2 + key.size();
    }
}

// Identifiers made of the bytes: each byte gives two hexadecimal digits.
QStringList KeysFromBytes(const QByteArray &bytes)
{
    QStringList keys;
    for (qsizetype at = 0; at + 8 <= bytes.size() && keys.size() < 999; at += 8) {
        const QString hex = QString::fromLatin1(bytes.mid(at, 8).toHex());
        // Both spellings of the digits arrive from units in the field.
        keys << ((bytes[at] & 1) ? hex.toUpper() : hex);
    }
    return keys;
}

} // namespace

ZOR_FUZZ_TARGET(key_list_reply)
{
    const QByteArray bytes = FuzzBytes(data, size);
    CheckAnyReply(QString::fromLatin1(bytes));

    const QStringList keys = KeysFromBytes(bytes);
    QString reply = QStringLiteral("%1").arg(keys.size(), 3, 10, QLatin1Char('0')) + kCrLf;
    for (const QString &key : keys)
        reply += key + kCrLf;
    FUZZ_CHECK(DownloadKeysTransfer::AnnouncedCount(reply) == keys.size());
    FUZZ_CHECK(DownloadKeysTransfer::CompleteKeyLines(reply) == keys.size());
    FUZZ_CHECK(DownloadKeysTransfer::ListedKeys(reply, int(keys.size())) == keys);
}
