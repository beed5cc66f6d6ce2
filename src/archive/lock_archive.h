#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class Clock;
class CurrentLock;
class Prompter;

// What archiving and restoring the current lock work with.
struct LockArchiveContext {
    Prompter &prompter;
    const Clock &clock;
    QString settingsFile; // holds the archive folder, "ZamokArchivAdresar"
    QString workFile;     // AppDir + "Archiv.tmp"
    CurrentLock &lock;
    // The hourglass while files are written; may be empty.
    std::function<void(bool)> setBusy;
    // Told when a restore has changed the lock's keys and details, before the
    // closing message, or when noting the archiving time took keys another PC
    // saved meanwhile, so that the main window shows them; may be empty.
    std::function<void()> lockChanged;
    // The lock database's folder: a lock reached through a link out of it is
    // not written (not restored, its archiving time not noted).
    QString databaseDir = QString();
};

// The archive folder as stored: ends with "/" or is empty.
QString ArchiveFolder(const QString &settingsFile);

// "<folder><lock> 2024_01_31_14_05.az"
QString SuggestedArchiveName(const QString &folder, const QString &popis, const QDateTime &when);

// Asks for a file and archives the current lock into it, offering a retry
// after a failure. True when an archive was written.
bool ArchiveCurrentLock(LockArchiveContext &context);

// Asks for an archive of this lock and, after the questions, puts its details
// and keys on the current lock. True when the lock was restored.
bool RestoreCurrentLock(LockArchiveContext &context);
