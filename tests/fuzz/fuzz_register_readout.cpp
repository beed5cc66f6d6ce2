// A register read out over the line, straight from a unit ("@S" for its
// name, "@D") or from a medium ("@N"). Any text is judged without a crash,
// and an image is only made from 510 lines of 32 hexadecimal digits that
// spell exactly its bytes, with a header that decodes and a write index
// inside the ring. An image written out as lines, bare or in the medium's
// frame, reads back whole.
#include "fuzz_target.h"
#include "transfers/register_download.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString AsLines(const QByteArray &bytes)
{
    QString lines;
    for (qsizetype at = 0; at < bytes.size(); at += 16)
        lines += QString::fromLatin1(bytes.mid(at, 16).toHex().toUpper()) + kCrLf;
    return lines;
}

void CheckImage(const QString &lines, const std::optional<RegisterImage> &image, const PmHeader &header)
{
    FUZZ_CHECK(image->bytes.size() == RegisterImage::Size);
    FUZZ_CHECK(image->writeIndex() >= 0 && image->writeIndex() < RegisterImage::Records);
    FUZZ_CHECK(AsLines(image->bytes) == lines.toUpper());
    PmHeader again;
    FUZZ_CHECK(DecodeMediumHeader(QString::fromLatin1(image->bytes.left(32).toHex()), again) && again == header);
}

} // namespace

ZOR_FUZZ_TARGET(register_readout)
{
    if (size < 1)
        return;
    const QByteArray bytes = FuzzBytes(data + 1, size - 1);
    if (data[0] & 1) {
        // Text as it came: a bare read-out or a medium reply.
        const QString text = QString::fromLatin1(bytes);
        // Taken as the "@S" reply: the name is all before the first line end.
        const std::optional<QString> unitName = RegisterDownload::UnitNameInReply(text);
        FUZZ_CHECK(unitName.has_value() == text.contains(kCrLf));
        FUZZ_CHECK(!unitName || (!unitName->contains(kCrLf) && text.startsWith(*unitName + kCrLf)));
        const std::optional<QString> framed = RegisterDownload::MediumReadOutLines(text);
        FUZZ_CHECK(!framed || framed->size() == RegisterDownload::DirectReplyLength);
        const QString lines = framed.value_or(text);
        PmHeader header;
        const std::optional<RegisterImage> image = RegisterDownload::CheckReadOut(lines, header);
        if (image)
            CheckImage(lines, image, header);
        return;
    }
    // An image of the bytes, zeros after them.
    QByteArray imageBytes = bytes.left(RegisterImage::Size);
    imageBytes.append(QByteArray(RegisterImage::Size - imageBytes.size(), '\0'));
    const QString lines = AsLines(imageBytes);
    FUZZ_CHECK(lines.size() == RegisterDownload::DirectReplyLength);
    const QString reply = QStringLiteral("#") + kCrLf + lines + QStringLiteral("OK") + kCrLf;
    FUZZ_CHECK(RegisterDownload::MediumReadOutLines(reply) == lines);

    PmHeader header;
    const std::optional<RegisterImage> image = RegisterDownload::CheckReadOut(lines, header);
    RegisterImage plain;
    plain.bytes = imageBytes;
    PmHeader decoded;
    const bool headerOk = DecodeMediumHeader(QString::fromLatin1(imageBytes.left(32).toHex()), decoded);
    FUZZ_CHECK(image.has_value() == (headerOk && plain.writeIndex() < RegisterImage::Records));
    if (image) {
        FUZZ_CHECK(image->bytes == imageBytes);
        CheckImage(lines, image, header);
    }
}
