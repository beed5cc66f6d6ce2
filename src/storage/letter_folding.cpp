#include "storage/letter_folding.h"

#include "storage/windows1250.h"

namespace {

// Letters with no decomposition into a base letter and marks.
QChar Unmarked(QChar c)
{
    switch (c.unicode()) {
    case 0x0141: // Ł
        return QLatin1Char('L');
    case 0x0110: // Đ
        return QLatin1Char('D');
    default:
        return c;
    }
}

} // namespace

QString FoldLetters(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        // Signs that count as letters (µ) stay as they are; letters of other
        // scripts only lose their case.
        if (!c.isLetter() || c.script() == QChar::Script_Common) {
            folded.append(c);
            continue;
        }
        const QString upper = QString(c).toUpper(); // "ß" becomes "SS"
        if (c.script() != QChar::Script_Latin) {
            folded.append(upper);
            continue;
        }
        for (const QChar part : upper.normalized(QString::NormalizationForm_KD))
            if (part.category() != QChar::Mark_NonSpacing && part.category() != QChar::Mark_SpacingCombining &&
                part.category() != QChar::Mark_Enclosing)
                folded.append(Unmarked(part));
    }
    return folded;
}

Windows1250Folding::Windows1250Folding()
{
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const QString folded = FoldLetters(Windows1250::decode(&byte, 1));
        const QByteArray encoded = Windows1250::encode(folded);
        // A character whose folded form the code page cannot hold stays as it is.
        folded_[b] = Windows1250::decode(encoded) == folded ? encoded : QByteArray(1, byte);
    }
}

void Windows1250Folding::fold(QByteArrayView text, QByteArray &out) const
{
    for (const char byte : text)
        out += folded_[static_cast<uchar>(byte)];
}
