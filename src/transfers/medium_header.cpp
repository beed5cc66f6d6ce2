#include "transfers/medium_header.h"

#include "texts/load_text.h"
#include "transfers/transfer_host.h"

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

const QString kLineEnd = QStringLiteral("\r\n");

} // namespace

bool DecodeMediumHeader(const QString &hex, PmHeader &header)
{
    if (hex.size() != 64)
        return false;
    QByteArray bytes(32, '\0');
    for (int i = 0; i < 32; ++i) {
        const int high = HexDigit(hex.at(2 * i));
        const int low = HexDigit(hex.at(2 * i + 1));
        if (high < 0 || low < 0)
            return false;
        bytes[i] = char(high * 16 + low);
    }
    auto byte = [&bytes](int oneBased) { return quint8(bytes.at(oneBased - 1)); };
    // Both numbers are signed 16-bit values on the device side.
    if (byte(22) >= 128 || byte(24) >= 128)
        return false;

    PmHeader h;
    h.LockName = DecodeLineText(bytes.left(20));
    h.MediumType = DecodeLineText(bytes.mid(20, 1)).at(0);
    h.KeyCount = byte(22) * 256 + byte(23);
    h.RegisterIndex = byte(24) * 256 + byte(25);
    h.DataValid = byte(26) == 1;
    h.ClockBytes = bytes.mid(26, 5);
    header = h;
    return true;
}

ReadMediumHeaderTransfer::ReadMediumHeaderTransfer(TransferHost &host, PmHeader &header)
    : Transfer(host.link, host.prompter, host.yield), header_(header)
{
}

bool ReadMediumHeaderTransfer::ReplyComplete(const QString &captured)
{
    return !HeaderDigits(captured).isEmpty();
}

namespace {

// 32 hexadecimal digits followed by CR LF, at `at`.
bool HeaderLineAt(const QString &text, qsizetype at)
{
    if (at + 34 > text.size() || QStringView(text).mid(at + 32, 2) != kLineEnd)
        return false;
    for (qsizetype i = at; i < at + 32; ++i)
        if (HexDigit(text.at(i)) < 0)
            return false;
    return true;
}

} // namespace

QString ReadMediumHeaderTransfer::HeaderDigits(const QString &captured)
{
    // The leading lines carry nothing the program uses, and programmers cut
    // them differently: the header is wherever, after the first or the second
    // line, two lines of 32 hexadecimal digits stand. What follows them (an
    // "OK", the next piece from an adapter) is not looked at.
    qsizetype from = 0;
    for (int leadingLines = 1; leadingLines <= 2; ++leadingLines) {
        const qsizetype end = captured.indexOf(kLineEnd, from);
        if (end < 0)
            return {};
        from = end + 2;
        if (HeaderLineAt(captured, from) && HeaderLineAt(captured, from + 34))
            return captured.mid(from, 32) + captured.mid(from + 34, 32);
    }
    return {};
}

Transfer::Outcome ReadMediumHeaderTransfer::attempt()
{
    link().CaptureOn = false;
    ui().setLog(QString());
    link().ReplyOk = false;
    ui().setLog(LoadText(2301));
    link().CaptureOn = true;
    link().CaptureBuffer.clear();
    SendCommand(QStringLiteral("F"));

    // The programmer answers once the medium is on its probe.
    if (!WaitUntil(5.0f, [this] { return ReplyComplete(link().CaptureBuffer); }))
        return Outcome::Failed;
    const QString digits = HeaderDigits(link().CaptureBuffer);
    if (digits.isEmpty() || !DecodeMediumHeader(digits, header_))
        return Outcome::Failed;
    return Outcome::Success;
}

QString ReadMediumHeaderTransfer::retryQuestion() const
{
    return LoadText(2302);
}

bool ReadMediumHeader(TransferHost &host, PmHeader &header)
{
    return host.show(TransferKind::NacitajFATzPM, std::make_unique<ReadMediumHeaderTransfer>(host, header));
}
