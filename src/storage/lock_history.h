#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

// Who changed what in a lock: every write of a lock file by this program adds
// one line per change to a file beside it ("Office 12.ZM" has
// "Office 12.hist"), UTF-8, only ever appended to. The Windows program lists
// only its own files and never sees it. The lock file stays the data: the
// history only tells how it came to be.

struct LockHistoryEntry {
    QDateTime utc;     // when, in UTC, to the second
    QString local;     // the same moment in the writing PC's local time, with its offset
    QString host;      // the PC
    QString user;      // the account on it
    QString change;    // "add", "delete", "edit" (a key), "details" (a lock entry), "merge", "remove" (the lock)
    QString operation; // what the program was doing: "import", "download", "restore", "paste", "rename",
                       // "send", "archive", "new", "compare"; empty for an edit
    QString subject;   // the key's identifier or the entry's name
    QString before;    // empty for an added key
    QString after;     // empty for a deleted key

    bool operator==(const LockHistoryEntry &) const = default;
};

// "<lock file without its extension>.hist", as the register file is named.
QString LockHistoryFileName(const QString &lockFile);

// One line without its line end: the fields in the order above, separated by
// tabs, with backslash, tab, CR and LF inside a field written as \\, \t, \r
// and \n. The times are ISO 8601 ("2026-12-14T02:16:03Z" and
// "2026-12-14T03:16:03+01:00").
QString FormatLockHistoryLine(const LockHistoryEntry &entry);
// Nothing when the line is not one FormatLockHistoryLine writes.
std::optional<LockHistoryEntry> ParseLockHistoryLine(QStringView line);

// The changes from one version of a lock file to the next: keys by identifier
// (added, deleted, edited), then the lock's details that changed. The stamp
// of the change time and the key count are not changes of their own.
QVector<LockHistoryEntry> LockChanges(const QByteArray &before, const QByteArray &after);
// How a key or a detail value is shown in the history.
QString HistoryKeyText(const QString &owner, const QString &ordinalNumber, const QString &floor,
                       const QString &apartmentNumber, const QString &note, bool votingRight);

// What the program is doing while it writes lock files, for their history:
// set for the length of an operation that writes a lock (an import, a key
// download, a restore). Operations nest; the innermost names the change.
class LockChangeOperation {
public:
    explicit LockChangeOperation(const QString &name);
    ~LockChangeOperation();
    LockChangeOperation(const LockChangeOperation &) = delete;
    LockChangeOperation &operator=(const LockChangeOperation &) = delete;
    static QString current();

private:
    QString outer_;
};

// Appends the changes that turned `before` into `after` (the version the write
// replaced and the one it put in its place), stamped with now, this PC and this
// user, in one write forced to the disk. mergedLine, when not empty, adds a
// "merge" line saying what was taken from another program's write. Called by
// the lock file's checked write right after the new version is in place. False
// with the system's reason when the history could not be written (the lock
// file is written all the same).
bool AppendLockHistory(const QString &lockFile, const QByteArray &before, const QByteArray &after,
                       const QString &mergedLine = QString(), QString *failure = nullptr);
// The same with entries already made (their time, host and user are set here).
bool AppendLockHistoryEntries(const QString &lockFile, QVector<LockHistoryEntry> entries, QString *failure = nullptr);

// The history as written, oldest first; lines that do not read are passed
// over and counted.
struct LockHistory {
    QVector<LockHistoryEntry> entries;
    int unreadable = 0;
    bool readable = true;
    QString error;
};
LockHistory ReadLockHistory(const QString &lockFile);
