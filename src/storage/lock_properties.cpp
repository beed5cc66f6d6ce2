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

void WriteLockProperties(const QString &lockFile, const QString &settingsFile, const LockProperties &p,
                         const QDateTime &now)
{
    {
        ProfileBatch batch(lockFile);
        IniWrite(kLockSection, "KontaktnaOsoba", p.KontaktnaOsoba, lockFile);
        IniWrite(kLockSection, "UmiestnenieZOR", p.UmiestnenieZOR, lockFile);
        IniWrite(kLockSection, "VerziaZOR", p.VerziaZOR, lockFile);
        IniWrite(kLockSection, "MenoProgramatoraZOR", p.MenoProgramatoraZOR, lockFile);
        IniWriteBool(kLockSection, "HlasovaciMod", p.HlasovaciMod, lockFile);
        IniWrite(kLockSection, "CasPoslednejZmenyVUdajoch", DateFormats::formatGeneral(now), lockFile);
        batch.commit();
    }
    ProfileBatch settings(settingsFile);
    IniWrite(kLockSection, "UmiestnenieZOR", p.UmiestnenieZOR, settingsFile);
    IniWrite(kLockSection, "VerziaZOR", p.VerziaZOR, settingsFile);
    settings.commit();
}
