#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Three-way merge of a lock's details, entry by entry: the values as read
// (base), as this program would write them (mine) and as the file holds them
// now (theirs). An entry changed on one side takes that change; one changed
// on both sides to different values is a conflict.

struct NamedValue {
    QString name;
    QString value;
};
using NamedValues = QVector<NamedValue>; // one per entry, in the same order on all three sides

struct FieldConflict {
    QString name;
    QString mine;
    QString theirs;
};

struct FieldMerge {
    NamedValues values; // the merged values; a conflict's entry holds this program's value
    QVector<FieldConflict> conflicts;
    QStringList takenFromThere; // entries only the other program changed
};

FieldMerge MergeFields(const NamedValues &base, const NamedValues &mine, const NamedValues &theirs);
