#include "register/register_file.h"

#include "register/register_line.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The last line of the file without its line end: the text after the last
// CR LF, or, when the file ends with one, the line before it.
QByteArray lastLine(QFile &file, bool *ok)
{
    *ok = true;
    const qint64 size = file.size();
    qint64 chunk = 4096;
    for (;;) {
        const qint64 from = qMax<qint64>(0, size - chunk);
        if (!file.seek(from)) {
            *ok = false;
            return {};
        }
        QByteArray tail = file.read(size - from);
        if (tail.size() != size - from) {
            *ok = false;
            return {};
        }
        qsizetype end = tail.size();
        if (tail.endsWith("\r\n"))
            end -= 2;
        else if (tail.endsWith('\n'))
            end -= 1;
        const qsizetype lf = end > 0 ? tail.lastIndexOf('\n', end - 1) : -1;
        if (lf >= 0 || from == 0) {
            QByteArray line = tail.mid(lf + 1, end - lf - 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        chunk *= 4;
    }
}

} // namespace

QDateTime ZeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

NewestStored NewestStoredMoment(const QString &registerFile)
{
    NewestStored result;
    result.moment = ZeroDate();
    QFile file(registerFile);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.readable = false;
        result.error = file.errorString();
        return result;
    }
    bool ok = false;
    const QByteArray raw = lastLine(file, &ok);
    if (!ok) {
        result.readable = false;
        result.error = file.errorString();
        return result;
    }
    if (raw.isEmpty())
        return result;
    RegisterLine line;
    ParseRegisterLine(line, 0, Windows1250::decode(raw));
    const QDate date = DateFormats::parseShortDate(line.Date.trimmed());
    if (!date.isValid())
        return result;
    QTime time = DateFormats::parseTime(line.Time.trimmed());
    if (!time.isValid())
        time = QTime(0, 0);
    result.moment = QDateTime(date, QTime(time.hour(), time.minute()), Qt::UTC);
    return result;
}

bool AppendRegisterLines(const QString &registerFile, const QStringList &lines, QString *error)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += Windows1250::encode(line);
        bytes += "\r\n";
    }
    QFile file(registerFile);
    const bool existed = file.exists();
    // Unbuffered: the one write goes straight to the file, and nothing is left
    // in a buffer to be written after the file has been cut back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return false;
    }
    const qint64 oldSize = file.size();
    if (file.write(bytes) == bytes.size()) {
        file.close();
        return true;
    }
    *error = file.errorString();
    file.close();
    // Leave the file as it was: no half line, no partial run of events.
    if (existed)
        QFile::resize(registerFile, oldSize);
    else
        QFile::remove(registerFile);
    return false;
}
