/*
 * Converts the stored port setting to the text of the port box and back, and applies the settings
 * dialog to the running context and the settings file.
 */
#include "app/configuration.h"

#include "app/startup.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

QString PortBoxTextFromSetting(const QString &commPort)
{
    const QString port = commPort.trimmed();
    // Paths such as /dev/... are kept whole; "COM3" becomes "3", and anything unparsable after the
    // first three characters becomes "0".
    if (port.startsWith('/'))
        return port;
    bool ok = false;
    const int number = port.mid(3).trimmed().toInt(&ok);
    return QString::number(ok ? number : 0);
}

QString PortNameFromBox(const QString &boxText)
{
    const QString text = boxText.trimmed();
    return text.startsWith('/') ? text : "Com" + text;
}

QString ApplyConfiguration(AppContext &ctx, const QString &boxText, bool noLockNameOnSend)
{
    const QString newPort = PortNameFromBox(boxText);
    const QString stored = IniRead(kSettingsSection, "CommPort", ctx.SettingsFile).trimmed();
    // The port is reopened unless the same name, ignoring case, is stored and the link is open.
    const bool unchanged =
        stored.compare(newPort, Qt::CaseInsensitive) == 0 && ctx.SerialLink && ctx.SerialLink->Opened();
    if (!unchanged) {
        QString failure;
        std::unique_ptr<SerialPort> port = ctx.openPort ? ctx.openPort(newPort, &failure) : nullptr;
        if (!port) {
            // On failure the error text is returned, and neither the port setting nor the name
            // flag is stored.
            return LoadText(3600) + ' ' + newPort + " . CommPort=" + newPort + "\r\n" + failure;
        }
        // The new port is open before the old one goes, so a failure above
        // leaves the old one in use.
        ctx.replaceSerialLink(std::move(port));
        IniWrite(kSettingsSection, "CommPort", newPort, ctx.SettingsFile);
    }
    ctx.NoLockNameOnSend = noLockNameOnSend;
    IniWriteBool(kSettingsSection, "ZakazanePoslatNazovZamkuPriPoslaniKlucov", noLockNameOnSend, ctx.SettingsFile);
    return QString();
}

void ApplyVerifyAfterSend(AppContext &ctx, bool verify)
{
    ctx.OverPoOdoslani = verify;
    IniWriteBool(kSettingsSection, "OverPoOdoslani", verify, ctx.SettingsFile);
}
