#include "storage/lock_file.h"

#include "storage/date_formats.h"
#include "storage/name_order.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const QString kSection = QString::fromLatin1(kLockSection);

} // namespace

int StoredKeyCount(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n > 0 && n <= kMaxKeyCount ? n : 0;
}

QString FixedIdentifier(const QString &identifier)
{
    return identifier.leftJustified(16, u' ', true);
}

namespace {

// A key's identifier and owner share one entry: the identifier in its first
// 16 characters, the owner after a blank.
void SplitKeyEntry(const QString &entry, KeyRecord &key)
{
    key.Identifier = FixedIdentifier(entry);
    key.Owner = entry.size() > 17 ? TrimBlanks(entry.mid(17)) : QString();
}

// The entry of a key as written. A read trims the blanks around an entry and
// takes off enclosing quotation marks, which moves the place of the split
// when the identifier starts with a blank or a quotation mark (never one a
// unit accepts, but an archive or a pasted list may hold it); such an entry
// is written in quotation marks, which the read takes off again.
QString KeyEntry(const KeyRecord &record)
{
    const QString entry = FixedIdentifier(record.Identifier) + u' ' + TrimBlanks(record.Owner);
    KeyRecord plain, quoted;
    SplitKeyEntry(ProfileValueAsRead(entry), plain);
    const QString quotedEntry = u'"' + entry + u'"';
    SplitKeyEntry(ProfileValueAsRead(quotedEntry), quoted);
    return plain.Identifier == quoted.Identifier && plain.Owner == quoted.Owner ? entry : quotedEntry;
}

} // namespace

namespace {

LoadedLock ReadLock(const ProfileSectionReader &reader)
{
    LoadedLock lock;
    lock.popis = reader.read(u"Popis");
    const int n = StoredKeyCount(reader.read(u"PocetKlucov"));
    lock.keys.resize(n + 1);
    char16_t name[24];
    auto entryName = [&name](const char16_t *prefix, QStringView number) {
        qsizetype length = 0;
        while (prefix[length])
            name[length] = prefix[length], ++length;
        for (QChar c : number)
            name[length++] = c.unicode();
        return QStringView(name, length);
    };
    for (int i = 1; i <= n; ++i) {
        const QString number = QString::number(i);
        KeyRecord &key = lock.keys[i];
        SplitKeyEntry(reader.read(number), key);
        key.Note = TrimBlanks(reader.read(entryName(u"_P", number)));
        key.VotingRight = reader.readBool(entryName(u"_H", number), false);
        key.OrdinalNumber = reader.read(entryName(u"_PCK", number));
        key.Floor = reader.read(entryName(u"_PO", number));
        key.ApartmentNumber = reader.read(entryName(u"_CB", number));
    }
    return lock;
}

} // namespace

LoadedLock LoadLockFile(const QString &lockFile)
{
    if (lockFile.isEmpty())
        return LoadedLock{QString(), KeyList{KeyRecord{}}};
    // One parse of the file; every read is a look-up in memory.
    return ReadLock(ProfileSectionReader(lockFile, kSection));
}

LoadedLock LoadLockBytes(const QByteArray &bytes)
{
    return ReadLock(ProfileSectionReader(bytes, kSection));
}

bool SaveLockFile(const QString &lockFile, const KeyList &keys, const QDateTime &now, QString *failure,
                  const QString &databaseDir)
{
    if (lockFile.isEmpty()) {
        if (failure)
            *failure = QString::fromLocal8Bit(std::strerror(ENOENT));
        return false;
    }
    ProfileBatch batch(lockFile, databaseDir);
    const int n = std::max(0, int(keys.size()) - 1);
    bool ok = true;
    for (int i = 1; i <= n; ++i)
        ok = WriteKeyRecord(keys[i], i, kSection, lockFile) && ok;
    ok = IniWrite(kSection, QStringLiteral("PocetKlucov"), QString::number(n), lockFile) && ok;
    ok = IniWrite(kSection, QStringLiteral("CasPoslednejZmenyVUdajoch"), DateFormats::formatGeneral(now), lockFile) &&
         ok;
    ok = IniWrite(kSection, QStringLiteral("VerziaSuboru"), QStringLiteral("Zamok v3.0"), lockFile) && ok;
    ok = batch.commit() && ok;
    if (!ok && failure)
        *failure = ProfileWriteError();
    return ok;
}

QString LockNotSavedText(const QString &lockFile, const QString &failure)
{
    return LoadText(3710) + QStringLiteral("\n\"") + lockFile + QStringLiteral("\"\n") + failure;
}

bool WriteKeyRecord(const KeyRecord &record, int i, const QString &section, const QString &file)
{
    const QString number = QString::number(i);
    // A batch makes the six entries one rewrite; inside a caller's batch it
    // simply joins it.
    ProfileBatch batch(file);
    bool ok = IniWrite(section, number, KeyEntry(record), file);
    ok = IniWrite(section, QStringLiteral("_P") + number, TrimBlanks(record.Note), file) && ok;
    ok = IniWriteBool(section, QStringLiteral("_H") + number, record.VotingRight, file) && ok;
    ok = IniWrite(section, QStringLiteral("_PCK") + number, TrimBlanks(record.OrdinalNumber), file) && ok;
    ok = IniWrite(section, QStringLiteral("_PO") + number, TrimBlanks(record.Floor), file) && ok;
    ok = IniWrite(section, QStringLiteral("_CB") + number, TrimBlanks(record.ApartmentNumber), file) && ok;
    return batch.commit() && ok;
}

void SortKeysByOwner(KeyList &keys)
{
    if (keys.size() < 3)
        return;
    // Equal owners keep their order.
    const QCollator collator = NameCollator();
    std::stable_sort(keys.begin() + 1, keys.end(), [&collator](const KeyRecord &a, const KeyRecord &b) {
        return collator.compare(a.Owner, b.Owner) < 0;
    });
}

QString KeyLine(const KeyRecord &record)
{
    QString line = (record.Owner + u' ' + record.OrdinalNumber).leftJustified(30, u' ', true);
    line += record.VotingRight ? u" H" : u"  ";
    if (!record.Floor.isEmpty())
        line += u' ' + record.Floor;
    if (!record.ApartmentNumber.isEmpty())
        line += u' ' + record.ApartmentNumber;
    line += u' ' + record.Note;
    line += QString(30, u' ') + FixedIdentifier(record.Identifier);
    return line;
}

QString KeyCountText(int count)
{
    return LoadText(1151) + QStringLiteral(": ") + QString::number(count);
}

QString RegisterFileName(const QString &lockFile)
{
    const qsizetype dot = lockFile.lastIndexOf(u'.');
    return (dot >= 0 ? lockFile.left(dot) : lockFile) + QStringLiteral(".log");
}

QString LockCode(const QString &lockFile)
{
    return TrimBlanks(IniRead(kSection, QStringLiteral("Popis"), lockFile)).leftJustified(20, u' ', true);
}
