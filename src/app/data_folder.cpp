/*
 * Chooses the folder for settings and data: the executable's own folder when it already holds the
 * data, or when it carries the portable marker and is writable; otherwise a per-user folder under
 * the XDG data home or ~/.local/share, which is created when missing. Each rejection goes through
 * failed(), which leaves the folder empty, sets installed and fills the operator's message from
 * text 3810 with the folder and a reason text.
 */
#include "app/data_folder.h"

#include "texts/load_text.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString withSlash(const QString &folder)
{
    // Callers append file names directly, so "/opt/zor" becomes "/opt/zor/" and "/opt/zor/" stays
    // unchanged.
    return folder.endsWith('/') ? folder : folder + '/';
}

bool holdsData(const QDir &dir)
{
    return QFileInfo::exists(dir.filePath(QStringLiteral("ModulZOR.INI"))) ||
           QFileInfo(dir.filePath(QStringLiteral("DBZamkov"))).isDir();
}

// Writable by access rights and by its mode bits. System folders never count,
// so that even root running an installed program does not fill /usr/bin.
bool writableFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || !info.isWritable())
        return false;
    // The mode bits are checked as well as access(), so a folder whose mode grants no write bit at
    // all is refused even when access() says yes.
    if (!(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))
        return false;
    const QString canonical = info.canonicalFilePath();
    // The canonical path resolves symlinks into /usr. Matching "/usr/" rather than "/usr" as a
    // prefix leaves a folder such as "/usrdata" allowed. Only an effective root is refused there.
    return !(geteuid() == 0 && (canonical == QLatin1String("/usr") || canonical.startsWith(QLatin1String("/usr/"))));
}

DataFolderChoice failed(const QString &folder, const QString &reason)
{
    DataFolderChoice c;
    // On failure installed is true, folder stays empty and failure carries the message.
    c.installed = true;
    c.failure = LoadText(3810).arg(folder, reason);
    return c;
}

} // namespace

DataFolderChoice ChooseDataFolder(const QString &executableDir, const QString &xdgDataHome, const QString &home)
{
    const QDir exeDir(executableDir);
    // The marker file alone is not enough: the folder must also pass writableFolder.
    if (holdsData(exeDir) ||
        (QFileInfo::exists(exeDir.filePath(QLatin1String(kPortableMarker))) && writableFolder(executableDir)))
        return {withSlash(executableDir), false, {}};

    // Relative values are to be ignored, as the base directory rules say.
    QString base = xdgDataHome;
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = home.isEmpty() ? QString() : home + QStringLiteral("/.local/share");
    // Neither a usable XDG value nor a home is set, so the message names the default path
    // literally.
    if (base.isEmpty())
        return failed(QStringLiteral("~/.local/share/ModulZOR"), LoadText(3811));
    // cleanPath folds a trailing or doubled slash: "/home/a/data/" gives "/home/a/data/ModulZOR".
    const QString folder = QDir::cleanPath(base + QStringLiteral("/ModulZOR"));

    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return failed(folder, LoadText(3812));
    if (!info.exists() && !QDir().mkpath(folder))
        return failed(folder, LoadText(3813));
    if (!writableFolder(folder))
        return failed(folder, LoadText(3814));
    const QFileInfo settings(folder + QStringLiteral("/ModulZOR.INI"));
    // An existing settings file must be writable both by access and by its owner bit. Otherwise
    // the same reason text is used as for the folder.
    if (settings.exists() && !(settings.isWritable() && (settings.permissions() & QFile::WriteOwner)))
        return failed(settings.filePath(), LoadText(3814));
    return {withSlash(folder), true, {}};
}
