#include "storage/current_lock.h"

#include "core/clock.h"
#include "storage/database_paths.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

void CurrentLock::load()
{
    LoadedLock loaded = LoadLockFile(NazovSuboruZamkov);
    popis = loaded.popis;
    keys = std::move(loaded.keys);
}

bool CurrentLock::save(const Clock &clock, const QString &databaseDir, QString *failure)
{
    if (LeadsOutOfDatabase(NazovSuboruZamkov, databaseDir)) {
        if (failure)
            *failure = LoadText(3711);
        return false;
    }
    return SaveLockFile(NazovSuboruZamkov, keys, clock.now(), failure);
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
