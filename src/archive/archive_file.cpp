#include "archive/archive_file.h"

#include "storage/database_paths.h"
#include "storage/date_formats.h"
#include "storage/profile_file.h"
#include "storage/system_error_text.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

const QString kSection = QString::fromLatin1(kLockSection);

// Writable by its mode bits as well as by access rights: root may write
// anything, but a folder or file marked read-only stays untouched here too,
// as the profile files do it.
bool markedWritable(const QFileInfo &info)
{
    return info.isWritable() && (info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

// Why file cannot be written, before anything is tried; empty when it can.
QString writeRefusal(const QString &file)
{
    const QFileInfo info(file);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return SystemErrorText(ENOENT);
    if (!folder.isDir())
        return SystemErrorText(ENOTDIR);
    if (!markedWritable(folder))
        return SystemErrorText(EACCES);
    if (info.isDir())
        return SystemErrorText(EISDIR);
    if (info.exists() && !markedWritable(info))
        return SystemErrorText(EACCES);
    return QString();
}

// A number of keys no lock can have. Negative and non-numeric counts are not
// damage in this sense: they read as no keys, as in a lock file.
bool absurdKeyCount(const QString &text)
{
    QStringView digits = QStringView(text).trimmed();
    if (digits.startsWith(u'+'))
        digits = digits.sliced(1);
    if (digits.isEmpty())
        return false;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    return !ok || n > kMaxKeyCount;
}

} // namespace

QStringList ArchivedLockEntries()
{
    return {"KontaktnaOsoba",          "UmiestnenieZOR", "VerziaZOR",
            "MenoProgramatoraZOR",     "HlasovaciMod",   "CasPoslednejZmenyVUdajoch",
            "CasPoslednejAktualizacie"};
}

QString FileNameTimeStamp(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy_MM_dd_HH_mm"));
}

QString FolderOfFile(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

FileWriteResult WriteArchiveFile(const QString &lockFile, const KeyList &keys, const QDateTime &when,
                                 const QString &workFile, const QString &archiveFile)
{
    QFile::remove(workFile);
    bool ok = true;
    {
        const ProfileSectionReader lock(lockFile, kSection);
        // The entries go into the parsed work file and reach the disk in one write.
        ProfileBatch batch(workFile);
        const int n = std::max(0, int(keys.size()) - 1);
        auto put = [&](const QString &key, const QString &value) {
            ok = ok && IniWrite(kSection, key, value, workFile);
        };
        put(QStringLiteral("VerziaSuboru"), QString::fromLatin1(kArchiveVersion));
        put(QStringLiteral("CasArchivovania"),
            DateFormats::formatShortDate(when.date()) + u' ' + DateFormats::formatShortTime(when.time()));
        put(QStringLiteral("Popis"), lock.read(u"Popis"));
        put(QStringLiteral("PocetKlucov"), QString::number(n));
        for (const QString &entry : ArchivedLockEntries()) {
            if (entry == u"HlasovaciMod")
                ok = ok && IniWriteBool(kSection, entry, lock.readBool(entry, false), workFile);
            else
                put(entry, lock.read(entry));
        }
        for (int i = 1; ok && i <= n; ++i)
            ok = WriteKeyRecord(keys[i], i, kSection, workFile);
        ok = ok && batch.commit();
    }
    if (!ok) {
        const QString reason = writeRefusal(workFile);
        return {false, reason.isEmpty() ? ProfileWriteError() : reason};
    }
    QFile work(workFile);
    if (!work.open(QIODevice::ReadOnly))
        return {false, work.errorString()};
    const QByteArray bytes = work.readAll();
    if (work.error() != QFileDevice::NoError)
        return {false, work.errorString()};
    return ReplaceFileAtomically(archiveFile, bytes);
}

ArchiveContents ReadArchiveFile(const QString &archiveFile)
{
    ArchiveContents contents;
    // One parse of the file for the reads here and the keys below.
    const ProfileSectionReader archive(archiveFile, kSection);
    contents.version = archive.read(u"VerziaSuboru");
    contents.popis = archive.read(u"Popis");
    contents.keyCountText = archive.read(u"PocetKlucov");
    if (absurdKeyCount(contents.keyCountText)) {
        contents.keyCountUsable = false;
        return contents;
    }
    contents.keys = LoadLockFile(archiveFile).keys;
    return contents;
}

FileWriteResult RestoreArchiveIntoLockFile(const QString &archiveFile, const KeyList &keys, const QString &lockFile,
                                           const QDateTime &now, const QString &databaseDir)
{
    if (lockFile.isEmpty())
        return {false, SystemErrorText(ENOENT)};
    const ProfileSectionReader archive(archiveFile, kSection);
    // Everything below reaches the lock file in one atomic rewrite: a failure
    // leaves the old lock whole, never half restored.
    ProfileBatch batch(lockFile, databaseDir);
    bool ok = true;
    QStringList entries = ArchivedLockEntries();
    entries << QStringLiteral("CasArchivovania");
    for (const QString &entry : std::as_const(entries)) {
        if (entry == u"HlasovaciMod")
            ok = IniWriteBool(kSection, entry, archive.readBool(entry, false), lockFile) && ok;
        else
            ok = IniWrite(kSection, entry, archive.read(entry), lockFile) && ok;
    }
    ok = SaveLockFile(lockFile, keys, now, nullptr, databaseDir) && ok;
    if (batch.commit() && ok)
        return {true, QString()};
    // A link out of the database is the reason, whatever lies behind it.
    if (LeadsOutOfDatabase(lockFile, databaseDir))
        return {false, ProfileWriteError()};
    const QString reason = writeRefusal(lockFile);
    return {false, reason.isEmpty() ? ProfileWriteError() : reason};
}
