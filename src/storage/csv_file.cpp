#include "storage/csv_file.h"

#include "storage/atomic_file.h"

QString CsvField(const QString &field)
{
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                       field.contains(u'\r') || (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!quote)
        return field;
    QString out = field;
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QByteArray CsvDocument(const QStringList &header, const QList<QStringList> &rows)
{
    QString text;
    auto addRow = [&text](const QStringList &fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += u',';
            text += CsvField(fields[i]);
        }
        text += QStringLiteral("\r\n");
    };
    addRow(header);
    for (const QStringList &row : rows)
        addRow(row);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool WriteCsvFile(const QString &path, const QByteArray &document, QString *failure)
{
    const FileWriteResult written = ReplaceFileAtomically(path, document);
    if (!written.ok && failure)
        *failure = written.reason;
    return written.ok;
}
