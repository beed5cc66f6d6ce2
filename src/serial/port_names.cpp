/*
 * Maps the settings' port names to device paths and lists the serial devices present under a
 * device root. Placeholder ttyS entries are recognised through their sysfs type file, so no device
 * is opened. The listed paths are sorted by stem and then by number, and are followed by the by-id
 * links that resolve to one of them.
 */
#include "serial/port_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

QString DevicePathForPortName(const QString &name)
{
    // An absolute path is returned unchanged, whether or not the device exists.
    if (name.startsWith(u'/'))
        return name;
    static const QRegularExpression comN(QStringLiteral("^com([0-9]{1,4})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comN.match(name);
    if (!m.hasMatch())
        return {};
    // "COM3" gives 3 and so /dev/ttyS2; "Com0" matches the pattern but is refused here.
    const int n = m.captured(1).toInt();
    if (n < 1)
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

namespace {

// The kernel creates ttyS placeholders whether or not a UART is behind them;
// serial_core reports such a port's type as 0 (unknown). Asking sysfs avoids
// opening the device, which would raise DTR on a real port.
bool IsPlaceholderUart(const QString &ttyClassRoot, const QString &deviceName)
{
    QFile type(ttyClassRoot + QStringLiteral("/%1/type").arg(deviceName));
    // A type file that cannot be read counts as a real port, so the device stays listed.
    if (!type.open(QIODevice::ReadOnly))
        return false;
    return type.readAll().trimmed() == "0";
}

} // namespace

QStringList AvailableSerialPorts(const QString &devRoot, const QString &ttyClassRoot)
{
    const QDir dev(devRoot);
    const QStringList names =
        dev.entryList({QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                      QDir::System | QDir::NoDotAndDotDot);
    QStringList paths;
    for (const QString &name : names) {
        if (name.startsWith(QLatin1String("ttyS")) && IsPlaceholderUart(ttyClassRoot, name))
            continue;
        paths << dev.filePath(name);
    }
    // ttyS2 before ttyS10: compare the stem, then the number.
    static const QRegularExpression stemAndNumber(QStringLiteral("^(.*?)([0-9]*)$"));
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        const auto ma = stemAndNumber.match(a);
        const auto mb = stemAndNumber.match(b);
        if (ma.captured(1) != mb.captured(1))
            return ma.captured(1) < mb.captured(1);
        // The lazy stem keeps every digit for the number: "ttyS10" gives "ttyS" and 10, so ttyS2
        // sorts first. A name without a number gives 0.
        return ma.captured(2).toLongLong() < mb.captured(2).toLongLong();
    });

    const QDir byId(dev.filePath(QStringLiteral("serial/by-id")));
    QStringList stable;
    for (const QFileInfo &link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!link.isSymLink())
            continue;
        // Links are matched on the target's file name alone, so a by-id link to a skipped
        // placeholder is not listed.
        const QString target = QFileInfo(link.symLinkTarget()).fileName();
        for (const QString &path : std::as_const(paths))
            if (QFileInfo(path).fileName() == target)
                stable << link.filePath();
    }
    return paths + stable;
}
