/*
 * Reads the descriptive entries of a lock's section from a lock file on disk or from bytes already
 * read, through one shared template. The editable entries are written back through the lock's
 * checked write. Only once that write reports Written are the location and version copied into the
 * separate settings file.
 */
#include "storage/lock_properties.h"

#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"

namespace {

// read returns an entry's text, and readBool a Boolean with its default. The key count is trimmed
// before parsing: " 12 " gives 12, while "12a" or a missing entry gives 0.
template <class Read, class ReadBool> LockProperties PropertiesRead(const Read &read, const ReadBool &readBool)
{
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
    p.HlasovaciMod = readBool("HlasovaciMod");
    return p;
}

} // namespace

LockProperties ReadLockProperties(const QString &lockFile)
{
    // HlasovaciMod falls back to false when it is missing or not one of the profile Boolean words.
    return PropertiesRead([&](const char *key) { return IniRead(kLockSection, key, lockFile); },
                          [&](const char *key) { return IniReadBool(kLockSection, key, lockFile, false); });
}

LockProperties LockPropertiesOf(const QByteArray &bytes)
{
    const ProfileSectionReader reader(bytes, QString::fromLatin1(kLockSection));
    return PropertiesRead([&](const char *key) { return reader.read(QString::fromLatin1(key)); },
                          [&](const char *key) { return reader.readBool(QString::fromLatin1(key), false); });
}

LockWriteOutcome WriteLockProperties(CurrentLock &lock, const QString &settingsFile, const LockProperties &p,
                                     const QDateTime &now, const QString &databaseDir, QString *failure)
{
    // Every IniWrite is attempted even after an earlier one failed, because ok stands on the
    // right. The batch turns them into one replacement of the file at commit, with the change time
    // stamped alongside the details.
    const LockFileEdit edit = [p, now, databaseDir](const QString &lockFile, QString *why) {
        ProfileBatch batch(lockFile, databaseDir);
        bool ok = IniWrite(kLockSection, "KontaktnaOsoba", p.KontaktnaOsoba, lockFile);
        ok = IniWrite(kLockSection, "UmiestnenieZOR", p.UmiestnenieZOR, lockFile) && ok;
        ok = IniWrite(kLockSection, "VerziaZOR", p.VerziaZOR, lockFile) && ok;
        ok = IniWrite(kLockSection, "MenoProgramatoraZOR", p.MenoProgramatoraZOR, lockFile) && ok;
        ok = IniWriteBool(kLockSection, "HlasovaciMod", p.HlasovaciMod, lockFile) && ok;
        ok = IniWrite(kLockSection, "CasPoslednejZmenyVUdajoch", DateFormats::formatGeneral(now), lockFile) && ok;
        ok = batch.commit() && ok;
        if (!ok && why)
            *why = ProfileWriteError();
        return ok;
    };
    const LockWriteOutcome outcome = lock.write(edit, databaseDir, failure);
    if (outcome != LockWriteOutcome::Written)
        return outcome;
    // The results of these writes are ignored; the outcome of the lock write is returned either
    // way.
    ProfileBatch settings(settingsFile);
    IniWrite(kLockSection, "UmiestnenieZOR", p.UmiestnenieZOR, settingsFile);
    IniWrite(kLockSection, "VerziaZOR", p.VerziaZOR, settingsFile);
    settings.commit();
    return outcome;
}
