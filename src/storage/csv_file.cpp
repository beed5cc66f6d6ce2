/*
 * Writes CSV in two ways: a whole document built in memory and replaced with
 * ReplaceFileAtomically, or a CsvStream that gathers encoded rows into chunks of about 64 KiB for
 * a ReplaceFileStreamed sink. Both start with the UTF-8 byte order mark, end every row with CRLF
 * and quote each field through CsvField. A field that begins with a formula sign gets a leading
 * apostrophe unless it reads as a plain number. CsvStream stops at the first failed put: ok_ stays
 * false and every later call returns false.
 */
#include "storage/csv_file.h"

namespace {

// Bytes gathered before they go to the file.
constexpr qsizetype kChunkBytes = 64 * 1024;

void appendRow(QString &text, const QStringList &fields, QChar separator)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += separator;
        text += CsvField(fields[i], separator);
    }
    text += QStringLiteral("\r\n");
}

} // namespace

QChar CsvSeparatorFor(const QLocale &locale)
{
    // A locale with a comma decimal point gets semicolons, so "3,5" stays one field.
    return locale.decimalPoint() == QStringLiteral(",") ? QChar(u';') : QChar(u',');
}

bool CsvNeedsFormulaGuard(QByteArrayView field)
{
    // A sign alone is no formula.
    if (field.size() < 2 ||
        (field.front() != '=' && field.front() != '+' && field.front() != '-' && field.front() != '@'))
        return false;
    // "-12" or "+3,5" is a number, and stays one.
    bool digit = false;
    // Examples: "-12" has only digits, so no guard. "--" and "-abc" get one at their second
    // character. "=12" and "@5" get one even though they hold digits, and "+.," gets one because
    // it has no digit.
    for (const char c : field.sliced(1)) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.' && c != ',')
            return true;
    }
    return !digit || field.front() == '=' || field.front() == '@';
}

QString CsvField(const QString &text, QChar separator)
{
    // The apostrophe is added before quoting is decided, so when the field is quoted it sits
    // inside the quotes.
    const QString field = CsvNeedsFormulaGuard(text.toLatin1()) ? u'\'' + text : text;
    const bool quote = field.contains(separator) || field.contains(u'"') || field.contains(u'\n') ||
                       field.contains(u'\r') ||
                       (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!quote)
        return field;
    QString out = field;
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QByteArray CsvDocument(const QStringList &header, const QList<QStringList> &rows, QChar separator)
{
    QString text;
    appendRow(text, header, separator);
    for (const QStringList &row : rows)
        appendRow(text, row, separator);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool WriteCsvFile(const QString &path, const QByteArray &document, QString *failure)
{
    const FileWriteResult written = ReplaceFileAtomically(path, document);
    if (!written.ok && failure)
        *failure = written.reason;
    return written.ok;
}

CsvStream::CsvStream(QChar separator, const FileChunkSink &put) : separator_(separator), put_(put)
{
    pending_.reserve(kChunkBytes + 1024);
    // The byte order mark goes out first; if that put fails, the stream is dead before any row.
    ok_ = put_(QByteArrayView("\xEF\xBB\xBF"));
}

bool CsvStream::addRow(const QStringList &fields)
{
    if (!ok_)
        return false;
    // row_ is reused across rows and keeps its capacity.
    row_.truncate(0);
    appendRow(row_, fields, separator_);
    return addEncodedRow(row_.toUtf8());
}

bool CsvStream::addEncodedRow(QByteArrayView row)
{
    if (!ok_)
        return false;
    pending_ += row;
    // A row that crosses the mark is flushed with the rest, so a chunk can exceed kChunkBytes by
    // up to one row.
    return pending_.size() < kChunkBytes || flush();
}

bool CsvStream::finish()
{
    // Without finish, the last partial chunk never reaches the file.
    return ok_ && flush();
}

bool CsvStream::flush()
{
    if (!pending_.isEmpty()) {
        // pending_ is emptied even when the put fails.
        ok_ = put_(QByteArrayView(pending_));
        pending_.truncate(0);
    }
    return ok_;
}

bool WriteCsvFileStreamed(const QString &path, const QStringList &header, QChar separator,
                          const std::function<bool(CsvStream &csv)> &rows, QString *failure)
{
    // Each step runs only if the one before it succeeded. A false result abandons the write, so
    // the old file stays, and this source never sets the reason.
    const FileWriteResult written = ReplaceFileStreamed(path, [&](const FileChunkSink &put, QString *) {
        CsvStream csv(separator, put);
        return csv.addRow(header) && rows(csv) && csv.finish();
    });
    // failure is left untouched on success.
    if (!written.ok && failure)
        *failure = written.reason;
    return written.ok;
}
