#pragma once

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
    int PocetKlucov = 0;  // 0 when missing or not a number
    bool HlasovaciMod = false;
};

LockProperties ReadLockProperties(const QString &lockFile);

// Writes the four editable texts, the voting mode and the change time into the
// lock file, then the location and the version into the settings file, where
// they are only kept as the last ones entered (nothing reads them back). False
// when the lock file was not written, with the reason in failure; a lock file
// reached through a link out of the database is not written. The settings copy
// is a convenience and its failure is not reported.
bool WriteLockProperties(const QString &lockFile, const QString &settingsFile, const LockProperties &p,
                         const QDateTime &now, const QString &databaseDir = QString(), QString *failure = nullptr);
