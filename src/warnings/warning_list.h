#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class Prompter;

// One warned key.
struct WarningRecord {
    // Touched since the alarm window was last confirmed; never saved.
    bool Active = false;
    // The last touch as the warnings file keeps it: days since 30 December
    // 1899, the fraction being the time of day; 0 for a new warning.
    double LastSeen = 0;
    QString Identifier; // 16 characters, upper case
    QString Note;

    bool operator==(const WarningRecord &) const = default;
};

// The warnings in the order they were added.
using WarningList = QVector<WarningRecord>;

// The warnings of this PC (one list for all locks) with the alarm sound, and
// the two files they live in. One instance is loaded at start-up and lives
// until the program ends; every change of the list is saved at once.
class Warnings {
public:
    Warnings(const QString &settingsFile, const QString &alarmFile, Prompter *prompter);

    WarningList list;
    QString WarningSound; // "ZvukovaSignalizacia": the wave file of the alarm

    // Reads the sound and the list: every complete warning the file holds,
    // whatever the count in the settings says. False, with a message saying
    // what was read, when the file and the count disagree or the file is
    // damaged; a damaged file is first kept aside under a dated name (the
    // message says which), then the list read is saved so that file and
    // count agree again.
    bool LoadWarnings();
    // Replaces the warnings file atomically, then writes "PocetAlarmov". When
    // the file cannot be written the old file and count stay as they were, the
    // list stays in memory, and the operator is told once (again only after a
    // save has succeeded in between).
    bool SaveWarnings();
    // Saves the list when it differs from the file (the last-seen times of
    // touched keys change only in memory); true when nothing needed saving.
    bool saveIfChanged();
    // Where LoadWarnings kept the damaged file; empty when it kept none.
    const QString &damagedFileAside() const { return damagedFileAside_; }

    // Position in list of the warning for an identifier in any letter case, or -1.
    int find(const QString &identifier) const;
    // Appends a new, inactive warning that was never seen.
    void add(const QString &identifier, const QString &note);

    // The sound field: kept here and written to the settings at once.
    void setWarningSound(const QString &path);
    // The file to play for an alarm: the chosen one, or the program's own
    // while none is chosen or the chosen one is not a readable file here.
    QString alarmSoundFile() const;

    // The warnings as the editing steps know their lines, in list order:
    // identifier, blank, note.
    QStringList listLines() const;
    // The active warnings as text: each as last seen, blank,
    // identifier, blank, note; in the order last seen. With holderOf, the holder of the
    // key on the current lock stands before the note, in parentheses, unless
    // the note already starts with it.
    QStringList activeAlarmLines(const std::function<QString(const QString &identifier)> &holderOf = {}) const;
    // The alarm window was confirmed: no warning is active any more.
    void confirmAlarms();

    const QString &settingsFile() const { return settingsFile_; }
    const QString &alarmFile() const { return alarmFile_; }

private:
    QString settingsFile_;
    QString alarmFile_;
    Prompter *prompter_;
    bool saveFailureReported_ = false;
    QByteArray savedFile_; // the list as the file holds it
    QString damagedFileAside_;
    bool keepFile_ = false; // a damaged file that could not be put aside
    QString asideFailure_;

    void report(const QString &text);
    QString keepDamagedFileAside();
    bool mustKeepFile();
};

// Composes a key's owner data for the note of a warning set from the key list:
// the owner, then a blank and each of ordinal number, floor and apartment that
// is not empty, then always a blank and the key's note.
struct KeyRecord;
QString ComposeWarningNote(const KeyRecord &key);
