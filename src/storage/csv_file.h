#pragma once

#include "storage/atomic_file.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

// Separated text as spreadsheets read it without asking: UTF-8 with a
// byte-order mark, CRLF line ends, a field quoted when it holds the
// separator, a quote, a line break or blanks at its ends, quotes doubled
// inside. The separator is a comma, or a semicolon where the comma is the
// decimal separator (a spreadsheet there opens a comma file in one column).
QChar CsvSeparatorFor(const QLocale &locale);
// A field that starts with "=", "+", "-" or "@" and is no plain number gets
// an apostrophe in front, so that a spreadsheet shows it instead of running
// it as a formula (an owner named "=HYPERLINK(...)" would open as a link).
bool CsvNeedsFormulaGuard(QByteArrayView latinField);
QString CsvField(const QString &field, QChar separator = u',');
QByteArray CsvDocument(const QStringList &header, const QList<QStringList> &rows, QChar separator = u',');

// Writes the document atomically; false with the system's reason on failure.
bool WriteCsvFile(const QString &path, const QByteArray &document, QString *failure);

// Rows turned into the file's bytes a piece at a time, so that a table of any
// length is written in little memory.
class CsvStream {
public:
    CsvStream(QChar separator, const FileChunkSink &put);
    // False once writing has failed.
    bool addRow(const QStringList &fields);
    // A row already in the file's bytes: UTF-8 fields, CSV quoting, CR LF.
    bool addEncodedRow(QByteArrayView row);
    bool finish();

private:
    bool flush();

    QChar separator_;
    const FileChunkSink &put_;
    QString row_;
    QByteArray pending_;
    bool ok_ = true;
};

// Writes the header and whatever rows produce into path atomically, streamed;
// false with the reason on failure.
bool WriteCsvFileStreamed(const QString &path, const QStringList &header, QChar separator,
                          const std::function<bool(CsvStream &csv)> &rows, QString *failure);
