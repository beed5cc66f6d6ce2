#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The names of files this program makes beside the ones it writes: the copy a
// save prepares, a lease moved aside. "<file>.zor-<host>-<pid>-<random>": no
// user keeps a file of that form, and the host and process in it tell whose
// it is, so that only copies of this PC's dead processes are ever removed.

// This PC's name as it goes into such names and into leases.
QString ThisHostName();

// A fresh name of that form beside file (full path in, full path out).
QString SaveCopyNameFor(const QString &file);

struct SaveCopyOwner {
    QString of; // the name of the file it is a copy of
    QString host;
    qint64 pid = 0;
};
// Whose copy a file name is; nothing for any other name.
std::optional<SaveCopyOwner> SaveCopyOwnerOf(QStringView fileName);

// True when the process runs on this PC (or cannot be told apart from one
// that does).
bool ProcessAlive(qint64 pid);
