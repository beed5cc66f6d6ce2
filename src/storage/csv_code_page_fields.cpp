/*
 * Writes Windows-1250 fields into CSV rows as UTF-8 through a 256-entry table, built once for each
 * separator, that holds each byte's UTF-8 form and its quoting flags. append first decides whether
 * to quote, from a blank byte at either end or any byte that forces quotes. It then reserves room
 * for the worst case, copies the field byte by byte through the table, and cuts the buffer back to
 * what was written.
 */
#include "storage/csv_code_page_fields.h"

#include "storage/csv_file.h"
#include "storage/windows1250.h"

#include <QString>
#include <cstring>

Windows1250CsvFields::Windows1250CsvFields(QChar separator)
{
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const QString text = Windows1250::decode(&byte, 1);
        const QByteArray utf8 = text.toUtf8();
        Byte &entry = bytes_[b];
        std::memset(entry.utf8, 0, sizeof entry.utf8);
        // One byte decodes to one UTF-16 unit, at most three UTF-8 bytes.
        entry.size = static_cast<quint8>(std::min<qsizetype>(utf8.size(), sizeof entry.utf8));
        std::memcpy(entry.utf8, utf8.constData(), entry.size);
        // A byte that decodes to no text gets a null QChar and so none of the flags.
        const QChar c = text.isEmpty() ? QChar() : text.front();
        entry.quote = c == u'"';
        entry.forcesQuotes = c == separator || entry.quote || c == u'\n' || c == u'\r';
        entry.blank = c.isSpace();
    }
}

void Windows1250CsvFields::append(QByteArray &out, QByteArrayView field) const
{
    bool quoted = !field.isEmpty() &&
                  (bytes_[static_cast<uchar>(field.front())].blank || bytes_[static_cast<uchar>(field.back())].blank);
    for (qsizetype i = 0; i < field.size() && !quoted; ++i)
        quoted = bytes_[static_cast<uchar>(field[i])].forcesQuotes;

    // The guard test reads the raw bytes; it looks only at signs, digits, points and commas, which
    // Windows-1250 keeps as in ASCII.
    const bool guard = CsvNeedsFormulaGuard(field);
    const qsizetype had = out.size();
    // At most three bytes a character, a doubled quote six, the quotes around
    // and the formula guard.
    out.resize(had + 6 * field.size() + 3);
    char *at = out.data() + had;
    if (quoted)
        *at++ = '"';
    if (guard)
        *at++ = '\'';
    for (const char c : field) {
        const uchar b = static_cast<uchar>(c);
        // ASCII bytes other than the quote are the same in UTF-8 and are copied as they are.
        if (b < 0x80 && !bytes_[b].quote) {
            *at++ = c;
            continue;
        }
        const Byte &entry = bytes_[b];
        // A quote always makes the field quoted, so a doubled quote always ends up inside quotes.
        for (int copy = entry.quote ? 2 : 1; copy > 0; --copy) {
            std::memcpy(at, entry.utf8, entry.size);
            at += entry.size;
        }
    }
    if (quoted)
        *at++ = '"';
    out.truncate(at - out.constData());
}
