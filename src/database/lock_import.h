#pragma once

#include <QString>
#include <functional>

struct AppContext;

// Taking lock definitions from a file made elsewhere: a lock file of another
// database, an archive file, or a group file that describes several locks in
// the sections "1", "2", ... . Names come from the file and are not trusted:
// nothing is created, replaced or deleted outside the target folder.
struct ImportHooks {
    // Progress of the lock being written ("Import \"Office\":3/25"), before
    // the entries of each key.
    std::function<void(const QString &text, int key, int keyCount)> progress;
    // The busy pointer while a lock is written.
    std::function<void(bool on)> busy;
};

// The open dialog's filter for import files.
QString ImportFileFilter();

// True when a name from an import file (or typed for it) can be one file or
// folder directly inside the target folder and be written in the lock file.
bool IsSafeImportName(const QString &name);

class LockImport {
public:
    LockImport(AppContext &ctx, ImportHooks hooks = {});

    // Imports the chosen file into the group folder groupFolder (a full path),
    // asking and reporting through the context's prompter. True when every
    // lock of the file was imported.
    bool run(const QString &file, const QString &groupFolder);

    // Imports one lock section of the file into the folder. True when the
    // lock was written completely; false when the operator gave up on it, the
    // section was refused or the write failed.
    bool ImportLock(const QString &section, const QString &file, const QString &folder);

private:
    void refuseSection(const QString &file, const QString &section, const QString &what);

    AppContext &ctx_;
    ImportHooks hooks_;
};
