#include "storage/lock_properties.h"

#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"

LockProperties ReadLockProperties(const QString &lockFile)
{
    auto read = [&](const char *key) { return IniRead(kLockSection, key, lockFile); };
    LockProperties p;
    p.Popis = read("Popis");
    p.KontaktnaOsoba = read("KontaktnaOsoba");
    p.UmiestnenieZOR = read("UmiestnenieZOR");
    p.VerziaZOR = read("VerziaZOR");
    p.MenoProgramatoraZOR = read("MenoProgramatoraZOR");
    p.DatumInstalacie = read("DatumInstalacie");
    p.CasPoslednejZmenyVUdajoch = read("CasPoslednejZmenyVUdajoch");
    p.CasPoslednejAktualizacie = read("CasPoslednejAktualizacie");
    p.CasArchivovania = read("CasArchivovania");
    bool ok = false;
    const int count = read("PocetKlucov").trimmed().toInt(&ok);
    p.PocetKlucov = ok ? count : 0;
    p.HlasovaciMod = IniReadBool(kLockSection, "HlasovaciMod", lockFile, false);
    return p;
}

bool WriteLockProperties(const QString &lockFile, const QString &settingsFile, const LockProperties &p,
                         const QDateTime &now, const QString &databaseDir, QString *failure)
{
    bool ok = true;
    {
        ProfileBatch batch(lockFile, databaseDir);
        ok = IniWrite(kLockSection, "KontaktnaOsoba", p.KontaktnaOsoba, lockFile) && ok;
        ok = IniWrite(kLockSection, "UmiestnenieZOR", p.UmiestnenieZOR, lockFile) && ok;
        ok = IniWrite(kLockSection, "VerziaZOR", p.VerziaZOR, lockFile) && ok;
        ok = IniWrite(kLockSection, "MenoProgramatoraZOR", p.MenoProgramatoraZOR, lockFile) && ok;
        ok = IniWriteBool(kLockSection, "HlasovaciMod", p.HlasovaciMod, lockFile) && ok;
        ok = IniWrite(kLockSection, "CasPoslednejZmenyVUdajoch", DateFormats::formatGeneral(now), lockFile) && ok;
        ok = batch.commit() && ok;
        if (!ok && failure)
            *failure = ProfileWriteError();
    }
    ProfileBatch settings(settingsFile);
    IniWrite(kLockSection, "UmiestnenieZOR", p.UmiestnenieZOR, settingsFile);
    IniWrite(kLockSection, "VerziaZOR", p.VerziaZOR, settingsFile);
    settings.commit();
    return ok;
}
