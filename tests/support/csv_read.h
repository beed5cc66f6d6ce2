/*
 * Parses comma-separated text into rows of fields in one pass, tracking whether it is inside
 * quotes. Inside quotes, a doubled quote adds one quote, and everything else is kept, commas and
 * line breaks included. Outside quotes, a comma ends a field and CR LF ends a row.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reads comma-separated text back as a spreadsheet would (quoted fields with
// doubled quotes and line breaks inside).
inline QList<QStringList> ParseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            field.clear();
            rows << row;
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Rows are added only at CR LF, so the text must end with CR LF for its last row to appear; a
    // bare LF outside quotes stays in the field.
    return rows;
}
