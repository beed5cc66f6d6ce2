/*
 * Turns the bytes a spreadsheet saved into rows. DecodeSpreadsheetText picks the encoding from a
 * byte-order mark, or from whether the bytes decode as UTF-8 without error. DetectCsvSeparator
 * then counts separators in the first record that is not empty, and ParseCsvRecords splits the
 * whole text with the winner. ReadCsvTable runs the three in that order and stores the encoding
 * and separator beside the rows.
 */
#include "storage/csv_reading.h"

#include "storage/windows1250.h"

#include <QStringDecoder>

QString DecodeSpreadsheetText(const QByteArray &bytes, CsvEncoding *encoding)
{
    // The encoding is stored only when the caller asked for it, so a null pointer is allowed.
    auto result = [encoding](CsvEncoding e, QString text) {
        if (encoding)
            *encoding = e;
        return text;
    };
    // Each mark is cut off here, so it never shows up as a character of the first field.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return result(CsvEncoding::Utf8WithBom, QString::fromUtf8(bytes.mid(3)));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return result(CsvEncoding::Utf16, utf16(bytes.mid(2)));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Plain ASCII is valid UTF-8, so it is reported as Utf8; Windows-1250 is used only when UTF-8
    // decoding fails.
    if (!utf8.hasError())
        return result(CsvEncoding::Utf8, text);
    return result(CsvEncoding::Windows1250, Windows1250::decode(bytes));
}

QChar DetectCsvSeparator(QStringView text)
{
    const QChar candidates[] = {u'\t', u';', u','};
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    bool content = false; // empty lines before the first record are passed over
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A doubled quote flips the state twice and leaves it as it was. Line breaks inside quotes
        // do not end the first record.
        if (c == u'"') {
            quoted = !quoted;
            content = true;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\r' || c == u'\n') {
            if (content)
                break;
            continue;
        }
        content = content || !c.isSpace();
        for (int k = 0; k < 3; ++k) {
            if (c == candidates[k])
                ++counts[k];
        }
    }
    // The comma starts as the choice and loses only to a strictly higher count, so "a;b,c" (one
    // each) gives a comma, and no candidates at all gives a comma too.
    int best = 2;
    for (int k = 0; k < 3; ++k) {
        if (counts[k] > counts[best])
            best = k;
    }
    return candidates[best];
}

QList<QStringList> ParseCsvRecords(QStringView text, QChar separator)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false; // a quote opens a quoted field only at its start
    auto endField = [&] {
        row << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        rows << row;
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // A quote that is not doubled closes the field. Text after it up to the separator
                // is still appended, so "ab"c reads as abc.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote after the field has begun is kept as a plain character: a"b stays a"b.
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is one break, and a lone CR or LF ends a record too. An empty line gives a row
            // with one empty field, so "a\n\nb" gives three rows and row numbers stay in step with
            // the file.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // A last record without a line break is kept, "a," ending the text gives ["a", ""], and a text
    // ending in a line break adds no trailing row; empty text gives no rows.
    if (fieldStarted || !row.isEmpty())
        endRow();
    return rows;
}

CsvTable ReadCsvTable(const QByteArray &bytes)
{
    CsvTable table;
    const QString text = DecodeSpreadsheetText(bytes, &table.encoding);
    table.separator = DetectCsvSeparator(text);
    table.rows = ParseCsvRecords(text, table.separator);
    return table;
}
