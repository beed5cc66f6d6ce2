#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// Separated text as spreadsheet programs save it, read back: the encoding and
// the separator are found from the bytes themselves, since the same table
// comes saved in UTF-8 (with or without a byte-order mark), in the Windows
// code page, or as "Unicode text" (UTF-16 with tabs).

enum class CsvEncoding { Utf8WithBom, Utf8, Windows1250, Utf16 };

struct CsvTable {
    CsvEncoding encoding = CsvEncoding::Utf8;
    QChar separator = u',';
    QList<QStringList> rows; // every record of the file, empty ones too, so that row numbers match
};

// UTF-16 with its mark and UTF-8 with its mark are what they say; text that
// is valid UTF-8 is UTF-8; anything else is Windows-1250, which every byte
// decodes in.
QString DecodeSpreadsheetText(const QByteArray &bytes, CsvEncoding *encoding);

// The separator of the first line that is not empty: whichever of tab, semicolon and comma
// occurs most often outside quotes; a comma when none does.
QChar DetectCsvSeparator(QStringView text);

// Records split as spreadsheets write them: a field in quotes may hold the
// separator, doubled quotes and line breaks; CR LF, LF or CR end a record.
QList<QStringList> ParseCsvRecords(QStringView text, QChar separator);

CsvTable ReadCsvTable(const QByteArray &bytes);
