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
// lock file, then the location and the version into the settings file as the
// values the next new lock's details start from. Failures are not reported.
void WriteLockProperties(const QString &lockFile, const QString &settingsFile, const LockProperties &p,
                         const QDateTime &now);
