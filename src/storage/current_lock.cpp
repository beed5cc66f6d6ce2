#include "storage/current_lock.h"

#include "core/clock.h"

void CurrentLock::load()
{
    LoadedLock loaded = LoadLockFile(NazovSuboruZamkov);
    popis = loaded.popis;
    keys = std::move(loaded.keys);
}

bool CurrentLock::save(const Clock &clock)
{
    return SaveLockFile(NazovSuboruZamkov, keys, clock.now());
}
