/*
 * Merges three versions of a lock file. Keys go through MergeKeyLists, and details go through
 * MergeFields over the fixed list from LockDetailNames. Stamp entries are then removed from the
 * detail conflicts and from takenFromThere. MergedLockEdit applies the operator's choices and
 * returns an edit that writes only what differs from the other program's version.
 */
#include "storage/lock_version_merge.h"

#include "storage/profile_file.h"

namespace {

const QString kSection = QString::fromLatin1(kLockSection);

// For these four names, a value set on both sides never reaches the operator.
bool IsStamp(const QString &name)
{
    return name == u"CasPoslednejZmenyVUdajoch" || name == u"CasPoslednejAktualizacie" || name == u"CasArchivovania" ||
           name == u"VerziaSuboru";
}

// One value per name, in LockDetailNames order, with a missing entry read as empty. MergedLockEdit
// compares values[i] with theirsDetails[i] by position.
NamedValues DetailsOf(const QByteArray &bytes)
{
    const ProfileSectionReader reader(bytes, kSection);
    NamedValues values;
    for (const QString &name : LockDetailNames())
        values.append({name, reader.read(name)});
    return values;
}

} // namespace

QStringList LockDetailNames()
{
    return {QStringLiteral("Popis"),
            QStringLiteral("KontaktnaOsoba"),
            QStringLiteral("UmiestnenieZOR"),
            QStringLiteral("VerziaZOR"),
            QStringLiteral("MenoProgramatoraZOR"),
            QStringLiteral("HlasovaciMod"),
            QStringLiteral("DatumInstalacie"),
            QStringLiteral("CasPoslednejZmenyVUdajoch"),
            QStringLiteral("CasPoslednejAktualizacie"),
            QStringLiteral("CasArchivovania"),
            QStringLiteral("VerziaSuboru")};
}

LockVersionMerge MergeLockVersions(const QByteArray &base, const QByteArray &mine, const QByteArray &theirs)
{
    LockVersionMerge merge;
    merge.theirsKeys = LoadLockBytes(theirs).keys;
    merge.keys = MergeKeyLists(LoadLockBytes(base).keys, LoadLockBytes(mine).keys, merge.theirsKeys);
    merge.theirsDetails = DetailsOf(theirs);
    merge.details = MergeFields(DetailsOf(base), DetailsOf(mine), merge.theirsDetails);
    // A stamp set on both sides keeps this program's, which MergeFields
    // already holds in values.
    merge.details.conflicts.removeIf([](const FieldConflict &c) { return IsStamp(c.name); });
    merge.details.takenFromThere.removeIf([](const QString &name) { return IsStamp(name); });
    return merge;
}

LockFileEdit MergedLockEdit(const LockVersionMerge &merge, const QVector<bool> &keepMineKeys,
                            const QVector<bool> &keepMineDetails, const QString &databaseDir)
{
    const KeyList keys = MergedKeys(merge.keys, keepMineKeys);
    NamedValues values = merge.details.values;
    for (qsizetype i = 0; i < merge.details.conflicts.size(); ++i) {
        // A choice missing from keepMineDetails counts as keeping this program's value. A false
        // choice replaces the value of that name with the other side's.
        if (keepMineDetails.value(i, true))
            continue;
        for (NamedValue &v : values)
            if (v.name == merge.details.conflicts[i].name)
                v.value = merge.details.conflicts[i].theirs;
    }
    return [keys, values, theirsKeys = merge.theirsKeys, theirsDetails = merge.theirsDetails,
            databaseDir](const QString &file, QString *failure) {
        ProfileBatch batch(file, databaseDir);
        bool ok = true;
        // Keys are rewritten only when the merged list differs from theirs. Then every key 1..n is
        // written and the count set to n; a list of size 4 (index 0 plus three keys) writes keys
        // 1–3 and count 3.
        if (keys != theirsKeys) {
            const int n = int(keys.size()) - 1;
            for (int i = 1; i <= n; ++i)
                ok = WriteKeyRecord(keys[i], i, kSection, file) && ok;
            ok = IniWrite(kSection, QStringLiteral("PocetKlucov"), QString::number(n), file) && ok;
        }
        // Only details whose merged value differs from theirs are written. value(i) gives an empty
        // value when theirsDetails has no entry i.
        for (qsizetype i = 0; i < values.size(); ++i)
            if (values[i].value != theirsDetails.value(i).value)
                ok = IniWrite(kSection, values[i].name, values[i].value, file) && ok;
        ok = batch.commit() && ok;
        if (!ok && failure)
            *failure = ProfileWriteError();
        return ok;
    };
}
