/*
 * Merges three versions of a lock's named values by walking this program's entries and looking
 * each name up in base and theirs.
 */
#include "storage/field_merge.h"

namespace {

// A name missing from a side reads as an empty string, so a missing entry compares equal to an
// emptied one.
QString ValueOf(const NamedValues &values, const QString &name)
{
    for (const NamedValue &v : values)
        if (v.name == name)
            return v.value;
    return QString();
}

} // namespace

FieldMerge MergeFields(const NamedValues &base, const NamedValues &mine, const NamedValues &theirs)
{
    FieldMerge merge;
    merge.values = mine;
    for (NamedValue &entry : merge.values) {
        const QString b = ValueOf(base, entry.name), t = ValueOf(theirs, entry.name);
        // Mine stands when theirs is unchanged from base or already agrees with mine; with base a,
        // mine b and theirs a, b is kept.
        if (t == b || t == entry.value)
            continue;
        if (entry.value == b) {
            entry.value = t;
            merge.takenFromThere.append(entry.name);
        } else {
            merge.conflicts.append({entry.name, entry.value, t});
        }
    }
    return merge;
}
