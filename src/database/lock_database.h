#pragma once

#include <QString>
#include <QVector>
#include <optional>

struct AppContext;

// The lock database is the directory tree under DatabaseDir: a folder is a
// group, a file with the extension "ZM" (any case) is a lock. There is no index.

// A name typed for a new name must begin with a plain letter or digit.
bool KontrolujNazovZamkuAleboSkupiny(const QString &name);

// True when a name can stand as one level below a group without leaving it:
// not empty, no separator ("/" or "\"), not "." or "..", no NUL.
bool IsSafeLevelName(const QString &name);

// Splits a typed group path at "\" and "/" into levels; empty when any level is
// unsafe (empty, ".", "..", a leading separator).
QStringList SplitGroupLevels(const QString &typed);

// Creates every level of a directory path; 0 on success (an existing directory
// counts as success), otherwise the errno of creating the whole path.
int VytvorAdresar(const QString &path);

// Deletes a file, or a directory with everything below it. Symbolic links are
// removed as links and never followed. Stops at the first failure.
struct DeleteResult {
    bool ok = true;
    int error = 0;
};
DeleteResult DeleteTree(const QString &path);

// The platform's description of an errno.
QString ErrorDescription(int error);

// One line of the group list.
struct GroupEntry {
    enum class Kind { Lock, Group, Parent };
    Kind kind = Kind::Lock;
    QString text;         // as shown: lock name, "\" + group name, "\" + parent text
    QString fileName;     // name on disk (lock file with its extension, group folder); empty for the parent
    QString name() const; // lock or group name, without the leading backslash
};

// "<Superior group>"
QString ParentEntryText();

// Browses the tree one group at a time and carries out the operations of the
// database window. Every question goes through the context's Prompter.
class LockDatabase {
public:
    explicit LockDatabase(AppContext &ctx);

    // Path of the shown group relative to DatabaseDir: empty for the root,
    // otherwise "/" before every level and none at the end.
    QString RelativnyAdresarAktualnejSkupiny;

    const QVector<GroupEntry> &entries() const { return entries_; }
    QString groupDir() const;                  // full path of the shown group
    QString pathOf(const GroupEntry &e) const; // full path of a lock or group entry

    // Lists the shown group: the parent entry (below the root), groups, locks.
    void FillGroupList();

    // Lists the shown group again; true when the list changed (another PC
    // added, removed or renamed something).
    bool RefreshIfChanged();

    // Index of the first entry whose trimmed text equals the trimmed text,
    // ignoring case; -1 when there is none.
    int findEntry(const QString &text) const;

    // Shows the group of a lock path when it lies in the database, else the
    // root. Returns the index of the lock's entry, -1 when none is selected.
    int openOn(const QString &currentLockPath);

    // Show the group or the lock: goes down, up, or returns the chosen lock's
    // path. A lock whose file is gone meanwhile is not opened: the operator is
    // told and the list is made anew.
    std::optional<QString> show(const GroupEntry &entry);

    // New lock: asks for a name, writes the new lock file. Returns the entry
    // text to select (the lock's name) when the lock exists afterwards.
    std::optional<QString> newLock();

    // New group: asks for a name, creates the folders. True when created.
    bool newGroup();

    // Rename one entry. Returns the entry text to select after a rename.
    std::optional<QString> rename(const GroupEntry &entry);

    // Delete the selected entries after both questions; refills the list and
    // returns true when the operator said Yes to both.
    bool remove(const QVector<GroupEntry> &selected);

private:
    // Tells the operator about characters of a typed name that the files
    // cannot store; true when there are any.
    bool refuseUnstorable(const QString &name);
    std::optional<QString> askRename(const GroupEntry &entry, const QString &oldName, const QString &defaultText);

    AppContext &ctx_;
    QVector<GroupEntry> entries_;
};
