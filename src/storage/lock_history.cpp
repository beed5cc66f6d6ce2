/*
 * Turns the difference between two versions of a lock file into tab-separated history lines,
 * appends them to a file beside the lock, and reads those lines back. LockChanges pairs keys by
 * identifier and compares a fixed list of lock details. AppendLockHistory adds an optional merge
 * line and hands everything to AppendLockHistoryEntries, which gives all entries one time, host,
 * user and operation and appends them in a single synced write. The operation name is a per-thread
 * string that nested LockChangeOperation objects set and restore. FormatLockHistoryLine and
 * ParseLockHistoryLine are inverses through a backslash escaping that keeps tabs and line breaks
 * out of fields.
 */
#include "storage/lock_history.h"

#include "storage/exchange_into_place.h"

#include "core/log_categories.h"
#include "storage/lock_file.h"
#include "storage/lock_properties.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Both the writer and the parser use this count, so a line with any other number of tab-separated
// parts is rejected.
constexpr int kFields = 9;

// Whole seconds with a literal Z. ParseLockHistoryLine compares a parsed time against this exact
// text, so the pattern must stay identical for both directions.
QString utcText(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// Only backslash, tab, CR and LF are escaped. After this, no field holds a raw tab or line break,
// so splitting the file on LF and a line on tabs recovers the fields. For example, "a<tab>b"
// becomes the four characters a, backslash, t, b.
void appendEscaped(QString &out, const QString &field)
{
    for (const QChar c : field) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
}

// Reverses appendEscaped. A lone backslash at the end, or a backslash before anything other than
// backslash, t, r or n, makes the whole field unreadable. Only text appendEscaped could have
// produced is accepted.
std::optional<QString> unescaped(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i == field.size())
            return std::nullopt;
        switch (field[i].unicode()) {
        case u'\\':
            out += u'\\';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'n':
            out += u'\n';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Uses the password entry of the effective user and falls back to the USER variable when there is
// none. The result can be empty.
QString userName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString keyText(const KeyRecord &k)
{
    return HistoryKeyText(k.Owner, k.OrdinalNumber, k.Floor, k.ApartmentNumber, k.Note, k.VotingRight);
}

// Each thread has its own operation name. It is empty until a LockChangeOperation is made on that
// thread.
thread_local QString currentOperation;

// Writes all of bytes at the end of the file and forces it to the disk.
bool appendSynced(const QString &path, const QByteArray &bytes, QString *failure)
{
    // This is checked before the open, because O_CREAT makes the file exist. It decides whether
    // the folder needs syncing at the end.
    const bool existed = QFileInfo::exists(path);
    // A link put in the history's place is not followed out of the database.
    // Not O_APPEND: some SMB clients refuse it. The history is appended under
    // the lock's write lease, at the end as found here.
    auto fail = [failure](int error) {
        if (failure)
            *failure = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    // A share's client may fail to find the end for a moment; nothing is
    // written before it is found, so that is tried again.
    int fd = -1;
    // Up to five attempts, with waits of 20, 40, 60 and 80 ms between them (200 ms in all). The
    // retries happen only while PassingFileError accepts the error; any other error fails at once.
    for (int tries = 0;; ++tries) {
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Without O_APPEND, the write position is the end as found by this seek, so the bytes land
        // after the last existing line.
        if (fd >= 0 && ::lseek(fd, 0, SEEK_END) >= 0)
            break;
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!PassingFileError(error) || tries >= 4)
            return fail(error);
        QThread::msleep(20 * (tries + 1));
    }
    qsizetype done = 0;
    // write may take only part of the buffer, so the loop continues from done. EINTR is retried,
    // and a zero-length write is treated as EIO so the loop cannot spin.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(error);
        }
        done += n;
    }
    // fsync before close, so a true result means the lines reached the disk. An fsync error is
    // reported even though the bytes were handed over.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (::close(fd) != 0)
        return fail(errno);
    if (!existed) {
        // A new file is found again after a power cut only when its folder is synced too.
        const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
        // A failure to open or sync the folder does not change the result.
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

} // namespace

// Replaces the extension of the last path part only: a dot counts only if it comes after the last
// slash. "/db/Office 12.ZM" gives "/db/Office 12.hist", while "/db.v2/Office" (dot at 3, slash at
// 6) gives "/db.v2/Office.hist".
QString LockHistoryFileName(const QString &lockFile)
{
    const qsizetype dot = lockFile.lastIndexOf(u'.');
    const qsizetype slash = lockFile.lastIndexOf(u'/');
    return (dot > slash ? lockFile.left(dot) : lockFile) + QStringLiteral(".hist");
}

QString FormatLockHistoryLine(const LockHistoryEntry &entry)
{
    const QString fields[kFields] = {utcText(entry.utc), entry.local,   entry.host,   entry.user, entry.change,
                                     entry.operation,    entry.subject, entry.before, entry.after};
    QString line;
    for (int i = 0; i < kFields; ++i) {
        if (i > 0)
            line += u'\t';
        appendEscaped(line, fields[i]);
    }
    return line;
}

std::optional<LockHistoryEntry> ParseLockHistoryLine(QStringView line)
{
    // Raw tabs appear only as separators, because appendEscaped escapes tabs inside fields.
    const QList<QStringView> parts = line.split(u'\t');
    if (parts.size() != kFields)
        return std::nullopt;
    QString fields[kFields];
    for (int i = 0; i < kFields; ++i) {
        const std::optional<QString> field = unescaped(parts[i]);
        if (!field)
            return std::nullopt;
        fields[i] = *field;
    }
    LockHistoryEntry entry;
    // Read as UTC directly: a local reading could fall into a change of summer time.
    const QDate date = QDate::fromString(fields[0].left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(fields[0].mid(11, 8), QStringLiteral("HH:mm:ss"));
    entry.utc = QDateTime(date, time, QTimeZone::utc());
    // Only the form this program writes, so that a line reads back to itself.
    if (!entry.utc.isValid() || utcText(entry.utc) != fields[0])
        return std::nullopt;
    entry.local = fields[1];
    entry.host = fields[2];
    entry.user = fields[3];
    entry.change = fields[4];
    entry.operation = fields[5];
    entry.subject = fields[6];
    entry.before = fields[7];
    entry.after = fields[8];
    return entry;
}

// The ordinal is added after the owner with a space only when it is not empty. The five parts are
// joined by " | ", and empty parts keep their place. Owner "A", no ordinal, floor "2", apartment
// "5", no note and a voting right give "A | 2 | 5 |  | H".
QString HistoryKeyText(const QString &owner, const QString &ordinalNumber, const QString &floor,
                       const QString &apartmentNumber, const QString &note, bool votingRight)
{
    QString holder = owner;
    if (!ordinalNumber.isEmpty())
        holder += u' ' + ordinalNumber;
    return QStringList{holder, floor, apartmentNumber, note, votingRight ? QStringLiteral("H") : QString()}.join(
        QStringLiteral(" | "));
}

// Reports adds and edits in the new version's key order, then deletes in the old version's order,
// then changed details in the order of the table below.
QVector<LockHistoryEntry> LockChanges(const QByteArray &before, const QByteArray &after)
{
    QVector<LockHistoryEntry> changes;
    const LoadedLock old = LoadLockBytes(before);
    const LoadedLock now = LoadLockBytes(after);

    // The n-th key of an identifier in one version is the n-th in the other.
    QHash<QString, QVector<int>> oldPositions;
    // Keys start at index 1 in both versions; index 0 is never compared.
    for (int i = 1; i < old.keys.size(); ++i)
        oldPositions[old.keys[i].Identifier].append(i);
    QVector<bool> paired(old.keys.size(), false);
    QHash<QString, int> seen;
    for (int i = 1; i < now.keys.size(); ++i) {
        const KeyRecord &key = now.keys[i];
        // nth counts earlier occurrences of this identifier in the new version. If old has "X" at
        // 3 and 7, the first new "X" pairs with 3 and the second with 7. A third is an add.
        // Pairing uses the untrimmed identifier, so "X" and " X" do not pair.
        const int nth = seen[key.Identifier]++;
        const QVector<int> &positions = oldPositions[key.Identifier];
        LockHistoryEntry e;
        e.subject = key.Identifier.trimmed();
        e.after = keyText(key);
        if (nth >= positions.size()) {
            e.change = QStringLiteral("add");
        } else {
            paired[positions[nth]] = true;
            const KeyRecord &was = old.keys[positions[nth]];
            // An unchanged key produces no line but is already marked paired, so it is not
            // reported as deleted.
            if (was == key)
                continue;
            e.change = QStringLiteral("edit");
            e.before = keyText(was);
        }
        changes.append(e);
    }
    for (int i = 1; i < old.keys.size(); ++i) {
        if (paired[i])
            continue;
        LockHistoryEntry e;
        e.change = QStringLiteral("delete");
        e.subject = old.keys[i].Identifier.trimmed();
        e.before = keyText(old.keys[i]);
        changes.append(e);
    }

    const LockProperties a = LockPropertiesOf(before);
    const LockProperties b = LockPropertiesOf(after);
    // A voting-mode change is shown as TRUE or FALSE, the words IniWriteBool writes. Details
    // missing from this table never produce a line.
    const auto bools = [](bool v) { return v ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); };
    const std::pair<const char *, std::pair<QString, QString>> details[] = {
        {"Popis", {a.Popis, b.Popis}},
        {"UmiestnenieZOR", {a.UmiestnenieZOR, b.UmiestnenieZOR}},
        {"VerziaZOR", {a.VerziaZOR, b.VerziaZOR}},
        {"MenoProgramatoraZOR", {a.MenoProgramatoraZOR, b.MenoProgramatoraZOR}},
        {"KontaktnaOsoba", {a.KontaktnaOsoba, b.KontaktnaOsoba}},
        {"DatumInstalacie", {a.DatumInstalacie, b.DatumInstalacie}},
        {"HlasovaciMod", {bools(a.HlasovaciMod), bools(b.HlasovaciMod)}},
        {"CasPoslednejAktualizacie", {a.CasPoslednejAktualizacie, b.CasPoslednejAktualizacie}},
        {"CasArchivovania", {a.CasArchivovania, b.CasArchivovania}},
    };
    for (const auto &[name, values] : details) {
        if (values.first == values.second)
            continue;
        LockHistoryEntry e;
        e.change = QStringLiteral("details");
        e.subject = QLatin1String(name);
        e.before = values.first;
        e.after = values.second;
        changes.append(e);
    }
    return changes;
}

// The name that was current is saved here and put back by the destructor. Objects must therefore
// end on the same thread in reverse order of creation, as scoped objects do.
LockChangeOperation::LockChangeOperation(const QString &name) : outer_(currentOperation)
{
    currentOperation = name;
}

LockChangeOperation::~LockChangeOperation()
{
    currentOperation = outer_;
}

QString LockChangeOperation::current()
{
    return currentOperation;
}

bool AppendLockHistory(const QString &lockFile, const QByteArray &before, const QByteArray &after,
                       const QString &mergedLine, QString *failure)
{
    QVector<LockHistoryEntry> entries = LockChanges(before, after);
    // The merge line comes after all key and detail changes and has no subject or before value.
    if (!mergedLine.isEmpty()) {
        LockHistoryEntry merge;
        merge.change = QStringLiteral("merge");
        merge.after = mergedLine;
        entries.append(merge);
    }
    return AppendLockHistoryEntries(lockFile, entries, failure);
}

bool AppendLockHistoryEntries(const QString &lockFile, QVector<LockHistoryEntry> entries, QString *failure)
{
    // With nothing to record, the history file is neither opened nor created.
    if (entries.isEmpty())
        return true;
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Milliseconds are dropped so the stored time equals what ParseLockHistoryLine reads back;
    // 12:00:05.870 is stored as 12:00:05.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // The local time is pinned to the offset from UTC in force at that moment, so the ISO text
    // carries that offset.
    const QString local = now.toLocalTime().toOffsetFromUtc(now.toLocalTime().offsetFromUtc()).toString(Qt::ISODate);
    const QString host = QSysInfo::machineHostName();
    const QString user = userName();
    const QString operation = LockChangeOperation::current();
    QString text;
    for (LockHistoryEntry &e : entries) {
        e.utc = now;
        e.local = local;
        e.host = host;
        e.user = user;
        // An entry that already names an operation keeps it; the others take the innermost one
        // active on this thread.
        if (e.operation.isEmpty())
            e.operation = operation;
        text += FormatLockHistoryLine(e) + u'\n';
    }
    const QString path = LockHistoryFileName(lockFile);
    QString why;
    // One append covers every line of this write. On failure, the reason is logged and passed
    // back, and the lock file itself is not touched.
    if (appendSynced(path, text.toUtf8(), &why))
        return true;
    qCWarning(zorStorage) << "history of" << lockFile << "not written:" << why;
    if (failure)
        *failure = why;
    return false;
}

// A missing file gives an empty history that is still readable. A file that cannot be opened gives
// readable false with the reason.
LockHistory ReadLockHistory(const QString &lockFile)
{
    LockHistory history;
    QFile file(LockHistoryFileName(lockFile));
    if (!file.exists())
        return history;
    if (!file.open(QIODevice::ReadOnly)) {
        history.readable = false;
        history.error = file.errorString();
        return history;
    }
    const QString text = QString::fromUtf8(file.readAll());
    // Empty lines are skipped. A trailing CR is dropped, so a file saved with CRLF endings still
    // parses. CR inside a field is always escaped, so a raw CR can only be a line end.
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (const std::optional<LockHistoryEntry> e = ParseLockHistoryLine(line))
            history.entries.append(*e);
        else
            ++history.unreadable;
    }
    return history;
}
