#include "storage/current_lock.h"

#include "core/clock.h"
#include "storage/windows1250.h"

void CurrentLock::load()
{
    LoadedLock loaded = LoadLockFile(NazovSuboruZamkov);
    popis = loaded.popis;
    keys = std::move(loaded.keys);
}

bool CurrentLock::save(const Clock &clock, const QString &databaseDir, QString *failure)
{
    return SaveLockFile(NazovSuboruZamkov, keys, clock.now(), failure, databaseDir);
}

QString StoredLockPath(const QString &lockFile, const QString &appDir)
{
    if (Windows1250::charactersOutside(lockFile).isEmpty() || appDir.isEmpty() || !lockFile.startsWith(appDir))
        return lockFile;
    return lockFile.mid(appDir.size());
}

QString LockPathFromStored(const QString &stored, const QString &appDir)
{
    if (stored.isEmpty() || stored.startsWith(u'/'))
        return stored;
    return appDir + stored;
}
