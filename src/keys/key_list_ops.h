#pragma once

#include "storage/lock_file.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The key list on screen shows one line per key (KeyLine) and keeps the lines
// sorted; the order of KeyList is the file order. These helpers translate
// between the two and hold the rules of adding, editing and deleting keys.

// Leads from a key line to the keys that have it. Built once per operation so
// that a lock with thousands of keys is not scanned once per line.
class KeyLineIndex {
public:
    explicit KeyLineIndex(const KeyList &keys);
    // The first position (1..n) whose line equals `line` exactly; 0 when none.
    int positionOf(const QString &line) const;
    // Every position with that line, in KeyList order.
    QVector<int> positionsOf(const QString &line) const;

private:
    QHash<QString, QVector<int>> positions_;
};

// Order of the lines in the key list and the owner picker: alphabetical,
// ignoring case; lines that differ only in case keep a fixed order.
bool ListLineLessThan(const QString &a, const QString &b);
void SortListLines(QStringList &lines);
// The lines of keys 1..n in the order the list shows them.
QStringList SortedKeyLines(const KeyList &keys);

// A line of the list as it stands on screen.
struct ListLine {
    QString text;
    bool selected = false;
};

// Delete keys: the keys of the unselected lines, top to bottom. Two lines with
// the same text (only possible for keys with the same identifier and data)
// lead to two different keys, so that nothing is duplicated or lost.
KeyList KeysKeptAfterDelete(const KeyList &keys, const QVector<ListLine> &lines);

// Which lines show these keys (each key marks one line with its text, so that
// two equal keys mark two lines); a key no longer on the list marks none.
QVector<bool> LinesShowingKeys(const QStringList &lines, const QVector<KeyRecord> &keys);

// Copy: the keys of the selected lines, top to bottom; for each line every key
// that has it, in KeyList order.
QVector<KeyRecord> KeysOfSelectedLines(const KeyList &keys, const QVector<ListLine> &lines);

// What the key-properties dialog holds in its boxes.
struct KeyEntries {
    QString identifier;
    QString owner;
    QString ordinalNumber;
    QString floor;
    QString apartmentNumber;
    QString note;
    bool votingRight = false;

    bool operator==(const KeyEntries &) const = default;
};

// Identifier put into 16 characters, the other texts without blanks at either end.
KeyRecord KeyFromEntries(const KeyEntries &entries);
KeyEntries EntriesFromKey(const KeyRecord &key);

// The first position (1..n) holding exactly this 16-character identifier; 0 when none.
int FindIdentifier(const KeyList &keys, const QString &identifier);

// Text 1173 with the owner (and ordinal number) of the key already on the lock.
QString DuplicateKeyText(const KeyRecord &existing);
// Text 1182 asked before one key is deleted.
QString DeleteOneKeyQuestion(const KeyRecord &key);

// A whole number as typed (blanks around it and a sign allowed); none otherwise.
std::optional<qlonglong> WholeNumber(const QString &text);
// The ordinal number offered after a key was added: that number plus one, when
// it is a whole number.
std::optional<QString> NextOrdinalNumber(const QString &ordinalNumber);
