#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Comparing texts as a person reads them: without letter case and without
// diacritics, so that "novak" finds "Novák". A letter is put in upper case and
// stripped of its marks ("ľ" and "Ľ" become "L", "ß" becomes "SS"); letters
// that are not a base letter with marks (Ł, Đ) become the letter they are read
// as. Everything else is kept as it is.
QString FoldLetters(QStringView text);

// The same on the bytes of a Windows-1250 text: each byte becomes the
// Windows-1250 bytes of its folded character (one byte, two for "ß").
class Windows1250Folding {
public:
    Windows1250Folding();
    const QByteArray &of(char byte) const { return folded_[static_cast<uchar>(byte)]; }
    // Appends the folded bytes of text to out.
    void fold(QByteArrayView text, QByteArray &out) const;

private:
    QByteArray folded_[256];
};
