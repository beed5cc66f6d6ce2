/*
 * Spots folder settings written by the Windows program, so that they are not used as paths here.
 */
#include "storage/windows_path.h"

#include "storage/profile_file.h"

bool IsWindowsPath(const QString &path)
{
    const QString p = path.trimmed();
    // Only an ASCII letter before the colon counts as a drive: "C:" alone is one, "é:" is not.
    const bool drive = p.size() >= 2 && p.at(0).isLetter() && p.at(0).unicode() < 128 && p.at(1) == u':';
    return drive || p.contains(u'\\');
}

QString PathSetting(const QString &stored)
{
    return IsWindowsPath(stored) ? QString() : stored;
}

QStringList WindowsPathSettings(const QString &settingsFile)
{
    QStringList found;
    for (const char *key : {"AktualnyZamokSubor", "ZamokArchivAdresar", "ZvukovaSignalizacia"}) {
        const QString value = IniRead(QStringLiteral("Inicializacia"), QLatin1String(key), settingsFile);
        if (IsWindowsPath(value))
            found << QLatin1String(key) + u'=' + value;
    }
    return found;
}
