#pragma once

#include "storage/current_lock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The descriptive data of one lock as the properties dialog shows it. The
// texts are kept as read, untrimmed.
struct LockProperties {
    QString Popis;
    QString KontaktnaOsoba;
    QString UmiestnenieZOR;
    QString VerziaZOR;
    QString MenoProgramatoraZOR;
    QString DatumInstalacie;
    QString CasPoslednejZmenyVUdajoch;
    QString CasPoslednejAktualizacie;
    QString CasArchivovania;
    int PocetKlucov = 0; // 0 when missing or not a number
    bool HlasovaciMod = false;
};

LockProperties ReadLockProperties(const QString &lockFile);
// The same from the bytes of a lock file already read.
LockProperties LockPropertiesOf(const QByteArray &bytes);

// Writes the four editable texts, the voting mode and the change time into the
// lock file through the lock's checked write: what another PC wrote since
// the lock was read is merged in, the same detail changed on both sides goes
// to the lock's questions, a lock removed meanwhile is not written again.
// Once the lock file is written, the location and the version go into the
// settings file, where they are only kept as the last ones entered (nothing
// reads them back; a failure there is not reported). A lock file reached
// through a link out of the database is not written.
LockWriteOutcome WriteLockProperties(CurrentLock &lock, const QString &settingsFile, const LockProperties &p,
                                     const QDateTime &now, const QString &databaseDir = QString(),
                                     QString *failure = nullptr);
