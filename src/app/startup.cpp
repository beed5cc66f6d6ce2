/*
 * Derives the program's paths from the executable's folder, prepares the database folder and
 * options, and chooses the port to open at start-up. FixProcessValues sets the paths that
 * PrepareDatabaseAndOptions then reads, so it must run first.
 */
#include "app/startup.h"

#include "serial/port_names.h"
#include "storage/key_identifier.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

#include <QFileInfo>

QString AppDirFor(const QString &executableDir)
{
    // Adds the slash only when it is missing, so "a/b" and "a/b/" both give "a/b/".
    return executableDir.endsWith('/') ? executableDir : executableDir + '/';
}

void FixProcessValues(AppContext &ctx, const QString &executableDir)
{
    FillCrc8Table();
    ctx.AppDir = AppDirFor(executableDir);
    ctx.SettingsFile = ctx.AppDir + "ModulZOR.INI";
    ctx.AlarmFile = ctx.AppDir + "alarm";
    ctx.VoteTexts.clear();
    // Texts 3501 to 3504, four in all, in that order.
    for (int n = 3501; n <= 3504; ++n)
        ctx.VoteTexts << LoadText(n);
    ctx.DatabaseDir = ctx.AppDir + "DBZamkov";
}

void PrepareDatabaseAndOptions(AppContext &ctx)
{
    CreateFolderPath(ctx.DatabaseDir);
    // Copies left beside the program's own files by a save that a crash cut
    // short; the database folders clean up their lock files' copies themselves.
    const QString settings = QFileInfo(ctx.SettingsFile).fileName();
    const QString alarm = QFileInfo(ctx.AlarmFile).fileName();
    // The predicate compares bare names, which is why the settings and alarm paths are reduced to
    // their file names above.
    RemoveStaleSaveCopies(ctx.AppDir, [&](QStringView name) {
        return name == settings || name == alarm || name == u"doch.txt" || name == u"eeprom.txt" ||
               name == u"Archiv.tmp";
    });
    ctx.NoLockNameOnSend =
        IniReadBool(kSettingsSection, "ZakazanePoslatNazovZamkuPriPoslaniKlucov", ctx.SettingsFile, false);
    ctx.OverPoOdoslani = IniReadBool(kSettingsSection, "OverPoOdoslani", ctx.SettingsFile, false);
}

bool PortChosen(const QString &settingsFile)
{
    return !IniRead(kSettingsSection, "CommPort", settingsFile).trimmed().isEmpty();
}

QString PortForStartUp(const QString &settingsFile)
{
    QString port = IniRead(kSettingsSection, "CommPort", settingsFile).trimmed();
    if (port.isEmpty())
        port = "Com2";
    // Once the default is written, PortChosen reports a chosen port on every later start.
    IniWrite(kSettingsSection, "CommPort", port, settingsFile);
    return port;
}

QString FileFolder(const QString &path)
{
    const int slash = path.lastIndexOf('/');
    // Example: "a/b/c.ini" gives "a/b/"; a name without a slash gives an empty string.
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString ApplicationTitle()
{
    return QStringLiteral("Modul ZOR");
}

QString PortStartupFailureText(const QString &port, const QString &failure)
{
    const QString device = DevicePathForPortName(port);
    // The device path is shown when the name maps to one, otherwise the name as given; the failure
    // text follows on its own line after CR LF.
    return LoadText(4403).arg(device.isEmpty() ? port : device) + QStringLiteral("\r\n") + failure;
}

QString DesktopFileName()
{
    return QStringLiteral("modulzor-") + TextLanguage();
}

QString VersionText()
{
    return QString::number(ZOR_VERSION_MAJOR) + '.' + QString::number(ZOR_VERSION_MINOR);
}
