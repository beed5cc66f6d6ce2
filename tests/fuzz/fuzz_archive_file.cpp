// An archive from another machine: any file is read without a crash, an
// absurd key count reads no keys, and restoring what was read onto a lock
// puts exactly those keys and details into the lock file (a line break inside
// a value is written as a blank, so that the entry stays on its line, and
// enclosing quotation marks go as on any read).
#include "archive/archive_file.h"
#include "fuzz_target.h"
#include "storage/profile_file.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString BreaksAsBlanks(QString value)
{
    return value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// A value as the lock file gives it back after the restore: values are
// stored without quoting, so a value that is itself enclosed in quotation
// marks loses that pair when it is read again.
QString AsWritten(const QString &value)
{
    const QString v = TrimBlanks(BreaksAsBlanks(value));
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
        return v.sliced(1, v.size() - 2);
    return v;
}

KeyList AsWritten(KeyList keys)
{
    for (KeyRecord &k : keys) {
        // The identifier keeps its 16 characters, blanks included, and the
        // owner sharing its entry keeps any quotation marks.
        k.Identifier = BreaksAsBlanks(k.Identifier);
        k.Owner = TrimBlanks(BreaksAsBlanks(k.Owner));
        for (QString *field : {&k.Note, &k.OrdinalNumber, &k.Floor, &k.ApartmentNumber})
            *field = AsWritten(*field);
    }
    return keys;
}

} // namespace

ZOR_FUZZ_TARGET(archive_file)
{
    static QTemporaryDir dir;
    const QString archiveFile = dir.filePath(QStringLiteral("lock.az"));
    const QString lockFile = dir.filePath(QStringLiteral("lock.ZM"));
    if (!WriteFile(archiveFile, FuzzBytes(data, size)) ||
        !WriteFile(lockFile, QByteArrayLiteral("[Inicializacia]\r\nPopis=Oak street 5\r\nPocetKlucov=0\r\n")))
        return;

    const ArchiveContents contents = ReadArchiveFile(archiveFile);
    FUZZ_CHECK(!contents.keys.isEmpty() && contents.keys[0] == KeyRecord{});
    FUZZ_CHECK(contents.keys.size() - 1 <= kMaxKeyCount);
    if (!contents.keyCountUsable) {
        FUZZ_CHECK(contents.keys.size() == 1);
        return;
    }

    // A count of tens of thousands restores as many keys, mostly empty: the
    // same work over and over, many seconds under the fuzzer's
    // instrumentation. The tests and benchmarks time large restores.
    if (contents.keys.size() > 2001)
        return;

    const QDateTime now(QDate(2026, 3, 14), QTime(10, 30));
    if (!RestoreArchiveIntoLockFile(archiveFile, contents.keys, lockFile, now).ok)
        return;
    FUZZ_CHECK(LoadLockFile(lockFile).keys == AsWritten(contents.keys));
    const QString section = QString::fromLatin1(kLockSection);
    FUZZ_CHECK(IniRead(section, QStringLiteral("Popis"), lockFile) == QStringLiteral("Oak street 5"));
    for (const QString &entry : ArchivedLockEntries()) {
        if (entry == u"CasPoslednejZmenyVUdajoch")
            continue; // the restore is itself a change
        if (entry == u"HlasovaciMod")
            FUZZ_CHECK(IniReadBool(section, entry, lockFile, false) == IniReadBool(section, entry, archiveFile, false));
        else
            FUZZ_CHECK(IniRead(section, entry, lockFile) == AsWritten(IniRead(section, entry, archiveFile)));
    }
}
