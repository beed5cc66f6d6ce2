// Profile files: whatever a file holds, writing one entry leaves every other
// entry reading as it did, and the written entry reads back.
#include "fuzz_target.h"
#include "storage/profile_file.h"
#include "storage/windows1250.h"

#include <QFile>
#include <QTemporaryDir>

#include <utility>
#include <vector>

ZOR_FUZZ_TARGET(profile_file)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(FuzzBytes(data, size));
    }

    // The names the file seems to hold, found the simple way.
    std::vector<std::pair<QString, QString>> entries;
    QString section;
    const QString text = Windows1250::decode(FuzzBytes(data, size));
    for (const QString &line : text.split(QStringLiteral("\n"))) {
        const QString l = line.trimmed();
        if (l.startsWith(u'[') && l.contains(u']'))
            section = l.mid(1, l.indexOf(u']') - 1);
        else if (l.contains(u'=') && entries.size() < 64)
            entries.emplace_back(section, l.left(l.indexOf(u'=')));
    }
    const QString writeSection = section.isEmpty() ? QStringLiteral("Inicializacia") : section;
    const QString writeKey = QStringLiteral("FuzzWritten");

    std::vector<QString> before;
    for (const auto &[s, k] : entries)
        before.push_back(IniRead(s, k, file));
    if (!IniWrite(writeSection, writeKey, QStringLiteral("value 1"), file))
        return;
    FUZZ_CHECK(IniRead(writeSection, writeKey, file) == QStringLiteral("value 1"));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto &[s, k] = entries[i];
        if (s.compare(writeSection, Qt::CaseInsensitive) == 0 &&
            k.trimmed().compare(writeKey, Qt::CaseInsensitive) == 0)
            continue;
        FUZZ_CHECK(IniRead(s, k, file) == before[i]);
    }
}
