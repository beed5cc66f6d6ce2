#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QList>

// Comma-separated text as spreadsheets read it without asking: UTF-8 with a
// byte-order mark, CRLF line ends, a field quoted when it holds a comma, a
// quote, a line break or blanks at its ends, quotes doubled inside.
QString CsvField(const QString &field);
QByteArray CsvDocument(const QStringList &header, const QList<QStringList> &rows);

// Writes the document atomically; false with the system's reason on failure.
bool WriteCsvFile(const QString &path, const QByteArray &document, QString *failure);
