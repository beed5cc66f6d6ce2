#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// One key that may open a lock.
struct KeyRecord {
    QString Identifier; // exactly 16 characters
    QString Owner;
    QString Note;
    bool VotingRight = false;
    QString OrdinalNumber;
    QString Floor;
    QString ApartmentNumber;

    bool operator==(const KeyRecord &) const = default;
};

// Keys at positions 1..n; position 0 exists and holds nothing.
using KeyList = QVector<KeyRecord>;

inline constexpr const char *kLockSection = "Inicializacia";

// More keys than any unit holds: a count beyond it is a damaged file, and
// trusting it would allocate without bound.
inline constexpr int kMaxKeyCount = 100000;

// "PocetKlucov" as the lock is loaded: 0 when it is missing, not a whole
// number, negative or beyond kMaxKeyCount.
int StoredKeyCount(const QString &text);

// Identifier filled with blanks or cut to exactly 16 characters.
QString FixedIdentifier(const QString &identifier);

// Reads a lock file: its "Popis" as read and its keys.
struct LoadedLock {
    QString popis;
    KeyList keys; // size n + 1
};
LoadedLock LoadLockFile(const QString &lockFile);
// The same from the bytes of a lock file already read.
LoadedLock LoadLockBytes(const QByteArray &bytes);

// Writes every key, "PocetKlucov", "CasPoslednejZmenyVUdajoch" = now and
// "VerziaSuboru" into the lock file with one rewrite. False when the file could
// not be written; then failure holds the system's reason. Given the database
// folder, a lock whose path leads through a link out of it is not written.
bool SaveLockFile(const QString &lockFile, const KeyList &keys, const QDateTime &now, QString *failure = nullptr,
                  const QString &databaseDir = QString());

// The message after a failed save: what was not saved, the file and why.
QString LockNotSavedText(const QString &lockFile, const QString &failure);

// The six entries of key number i.
bool WriteKeyRecord(const KeyRecord &record, int i, const QString &section, const QString &file);

// Stable sort of positions 1..n by Owner, ignoring case.
void SortKeysByOwner(KeyList &keys);

// The line of a key in key lists; the identifier is always its last 16 characters.
QString KeyLine(const KeyRecord &record);

// "Number of keys: 12"
QString KeyCountText(int count);

// The register file beside a lock file: extension replaced by ".log".
QString RegisterFileName(const QString &lockFile);

// The lock's name as the control unit knows it: trimmed "Popis", exactly 20 characters.
QString LockCode(const QString &lockFile);
