#pragma once

#include <QByteArray>
#include <QString>

// Windows-1250, the code page of every text file the program shares with the
// Windows version. Decoding maps each byte to exactly one UTF-16 unit (the five
// bytes the code page leaves undefined become U+0081, U+0083, ...), so decoding
// and encoding again gives back the same bytes. A character outside the code
// page is written as "?".
namespace Windows1250 {

QString decode(const QByteArray &bytes);
QString decode(const char *data, qsizetype size);
QByteArray encode(QStringView text);
// Writes the encoded text at out, which has room for text.size() bytes;
// returns the end of what was written.
char *encodeTo(QStringView text, char *out);

// The characters of text that the code page cannot hold, each once, in the
// order they first appear; empty when the whole text can be stored.
QString charactersOutside(QStringView text);

} // namespace Windows1250
