#include "storage/new_lock_file.h"

#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"

bool WriteNewLockFile(const QString &path, const QString &name, const QDate &installed, const QString &databaseDir,
                      QString *failure)
{
    const QString section = QString::fromLatin1(kLockSection);
    ProfileBatch batch(path, databaseDir);
    IniWrite(section, "Popis", name, path);
    IniWrite(section, "PocetKlucov", "0", path);
    IniWrite(section, "DatumInstalacie", DateFormats::formatShortDate(installed), path);
    IniWrite(section, "UmiestnenieZOR", QString(), path);
    IniWrite(section, "VerziaZOR", QString(), path);
    IniWriteBool(section, "HlasovaciMod", false, path);
    IniWrite(section, "MenoProgramatoraZOR", QString(), path);
    IniWrite(section, "KontaktnaOsoba", QString(), path);
    IniWrite(section, "CasArchivovania", QString(), path);
    IniWrite(section, "CasPoslednejAktualizacie", QString(), path);
    IniWrite(section, "CasPoslednejZmenyVUdajoch", QString(), path);
    if (batch.commit())
        return true;
    if (failure)
        *failure = ProfileWriteError();
    return false;
}
