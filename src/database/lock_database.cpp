#include "database/lock_database.h"

#include "core/app_context.h"
#include "core/log_categories.h"
#include "storage/checked_lock_write.h"
#include "storage/database_paths.h"
#include "storage/date_formats.h"
#include "storage/lock_entry_edit.h"
#include "storage/lock_file.h"
#include "storage/lock_history.h"
#include "storage/new_lock_file.h"
#include "storage/profile_file.h"
#include "storage/windows1250.h"
#include "storage/write_lease.h"
#include "texts/load_text.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kLockExtension = "ZM";

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Name of a lock file without its extension, or no value when the file is not a lock.
std::optional<QString> lockNameOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return std::nullopt;
    if (fileName.mid(dot + 1).compare(QLatin1String(kLockExtension), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return fileName.left(dot);
}

// Every name in a folder but "." and "..", as the file system holds it; takes
// over the descriptor.
QList<QByteArray> namesIn(int fd)
{
    QList<QByteArray> names;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return names;
}

bool lessByName(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// Renames inside one open folder without ever replacing something that is
// already there: POSIX rename silently replaces a file or an empty folder, and
// the database folders of older installations were case-insensitive, so a name
// that differs only in case from another entry of the folder counts as taken too.
int renameWithoutReplacing(int folder, const QString &oldFileName, const QString &newFileName)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return errno;
    for (const QByteArray &native : namesIn(listing)) {
        const QString other = QFile::decodeName(native);
        if (other != oldFileName && other.compare(newFileName, Qt::CaseInsensitive) == 0)
            return EEXIST;
    }
    const QByteArray from = nativePath(oldFileName);
    const QByteArray to = nativePath(newFileName);
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot refuse replacing by itself; the check above stands in.
    struct stat st {};
    if (::fstatat(folder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folder, from.constData(), folder, to.constData()) == 0 ? 0 : errno;
}

// Deletes one entry of an open folder: a file or a link goes as it is (never
// what a link points to), a folder with everything below it, each level opened
// through the one above without following links.
DeleteResult deleteEntryAt(int folder, const QByteArray &name)
{
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {false, errno};
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(folder, name.constData(), 0) == 0 ? DeleteResult{} : DeleteResult{false, errno};

    // Should the folder have been swapped for a link since, this open fails
    // instead of following it.
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {false, errno};
    const int children = ::dup(fd);
    const QList<QByteArray> names = children >= 0 ? namesIn(children) : QList<QByteArray>();
    DeleteResult r;
    for (const QByteArray &child : names) {
        r = deleteEntryAt(fd, child);
        if (!r.ok)
            break;
    }
    ::close(fd);
    if (!r.ok)
        return r;
    return ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 ? DeleteResult{} : DeleteResult{false, errno};
}

} // namespace

bool KontrolujNazovZamkuAleboSkupiny(const QString &name)
{
    if (name.isEmpty())
        return false;
    const char16_t c = name.at(0).unicode();
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool IsSafeLevelName(const QString &name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A leading dot would make a hidden entry that the list never shows.
    if (name.startsWith(u'.'))
        return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

QStringList SplitGroupLevels(const QString &typed)
{
    QString unified = typed;
    unified.replace(u'\\', u'/');
    const QStringList levels = unified.split(u'/');
    for (const QString &level : levels) {
        if (!IsSafeLevelName(level))
            return {};
    }
    return levels;
}

int VytvorAdresar(const QString &path)
{
    // The same as the start-up's folder creation; whether a level is looked at
    // before it is created makes no difference to the result.
    return CreateFolderPath(path);
}

DeleteResult DeleteTree(const QString &path)
{
    const QFileInfo info(path);
    const int folder = ::open(nativePath(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return {false, errno};
    const DeleteResult r = deleteEntryAt(folder, nativePath(info.fileName()));
    ::close(folder);
    return r;
}

QString ErrorDescription(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString GroupEntry::name() const
{
    return kind == Kind::Lock ? text : text.mid(1);
}

QString ParentEntryText()
{
    return u'<' + LoadText(1643) + u'>';
}

LockDatabase::LockDatabase(AppContext &ctx) : ctx_(ctx) {}

QString LockDatabase::groupDir() const
{
    return ctx_.DatabaseDir + RelativnyAdresarAktualnejSkupiny;
}

QString LockDatabase::pathOf(const GroupEntry &e) const
{
    return groupDir() + u'/' + e.fileName;
}

void LockDatabase::FillGroupList()
{
    entries_.clear();
    // Copies left by a save that a crash interrupted would pile up otherwise.
    if (!LeadsOutOfDatabase(groupDir() + QStringLiteral("/-"), ctx_.DatabaseDir))
        RemoveStaleSaveCopies(groupDir(), [](QStringView name) { return lockNameOf(name.toString()).has_value(); });
    QDir dir(groupDir());
    QVector<GroupEntry> groups;
    QVector<GroupEntry> locks;
    // Hidden entries, special files and symbolic links are not part of the
    // database: a link could lead out of it.
    const QFileInfoList found = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &fi : found) {
        const QString fileName = fi.fileName();
        if (fi.isDir()) {
            groups.push_back({GroupEntry::Kind::Group, u'\\' + fileName, fileName});
        } else if (auto name = lockNameOf(fileName)) {
            locks.push_back({GroupEntry::Kind::Lock, *name, fileName});
        }
    }
    auto byText = [](const GroupEntry &a, const GroupEntry &b) { return lessByName(a.text, b.text); };
    std::sort(groups.begin(), groups.end(), byText);
    std::sort(locks.begin(), locks.end(), byText);
    // Below the root the way up is always offered, even when the folder itself
    // has vanished meanwhile, so that the window never gets stuck.
    if (!RelativnyAdresarAktualnejSkupiny.isEmpty())
        entries_.push_back({GroupEntry::Kind::Parent, u'\\' + ParentEntryText(), QString()});
    entries_ += groups;
    entries_ += locks;
}

bool LockDatabase::RefreshIfChanged()
{
    const QVector<GroupEntry> before = entries_;
    FillGroupList();
    return !std::equal(before.begin(), before.end(), entries_.begin(), entries_.end(),
                       [](const GroupEntry &a, const GroupEntry &b) {
                           return a.kind == b.kind && a.text == b.text && a.fileName == b.fileName;
                       });
}

int LockDatabase::findEntry(const QString &text) const
{
    const QString wanted = text.trimmed();
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_[i].text.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int LockDatabase::openOn(const QString &currentLockPath)
{
    RelativnyAdresarAktualnejSkupiny.clear();
    const QFileInfo lock(currentLockPath);
    QString name;
    if (!currentLockPath.isEmpty() && lock.isFile()) {
        const QString root = QDir::cleanPath(ctx_.DatabaseDir) + u'/';
        const QString clean = QDir::cleanPath(lock.absoluteFilePath());
        // The folder must really lie inside the database, not be reached through a link.
        const QString realRoot = QFileInfo(ctx_.DatabaseDir).canonicalFilePath() + u'/';
        const QString realFolder = QFileInfo(lock.absolutePath()).canonicalFilePath() + u'/';
        if (clean.startsWith(root) && realFolder.startsWith(realRoot)) {
            const QString rest = clean.mid(root.size());
            const qsizetype slash = rest.lastIndexOf(u'/');
            if (slash >= 0)
                RelativnyAdresarAktualnejSkupiny = u'/' + rest.left(slash);
            name = rest.mid(slash + 1);
            const qsizetype dot = name.lastIndexOf(u'.');
            if (dot >= 0)
                name.truncate(dot);
        }
    }
    FillGroupList();
    if (name.isEmpty())
        return -1;
    const int i = findEntry(name);
    return i >= 0 && entries_[i].kind == GroupEntry::Kind::Lock ? i : -1;
}

std::optional<QString> LockDatabase::show(const GroupEntry &entry)
{
    switch (entry.kind) {
    case GroupEntry::Kind::Lock:
        if (QFileInfo(pathOf(entry)).isFile())
            return pathOf(entry);
        // Deleted or renamed on another PC since the list was made.
        ctx_.prompter->message(LoadText(4312), Prompter::Buttons::Ok, Prompter::Icon::Information);
        break;
    case GroupEntry::Kind::Parent: {
        const qsizetype slash = RelativnyAdresarAktualnejSkupiny.lastIndexOf(u'/');
        RelativnyAdresarAktualnejSkupiny.truncate(std::max<qsizetype>(slash, 0));
        break;
    }
    case GroupEntry::Kind::Group:
        RelativnyAdresarAktualnejSkupiny += u'/' + entry.fileName;
        break;
    }
    FillGroupList();
    return std::nullopt;
}

bool LockDatabase::refuseUnstorable(const QString &name)
{
    // The name is also written into the lock file, whose code page must hold it.
    const QString outside = Windows1250::charactersOutside(name);
    if (outside.isEmpty())
        return false;
    ctx_.prompter->message(LoadText(3712) + QStringLiteral(" ") + outside, Prompter::Buttons::Ok,
                           Prompter::Icon::Warning);
    return true;
}

std::optional<QString> LockDatabase::newLock()
{
    QString lastName;
    QString name;
    for (;;) {
        const auto answer = ctx_.prompter->inputWithTitle(LoadText(1624), LoadText(1623), lastName);
        if (!answer)
            return std::nullopt;
        name = answer->trimmed();
        if (name.isEmpty())
            return std::nullopt;
        lastName = name;
        if (refuseUnstorable(name))
            continue;
        // The name is the lock file's name: "Flat 3/4" would name a folder.
        if (!IsSafeLevelName(name)) {
            ctx_.prompter->message(LoadText(4768).arg(name), Prompter::Buttons::Ok, Prompter::Icon::Warning);
            continue;
        }
        FillGroupList(); // compare with what is on disk now, not with an older listing
        const bool taken = std::any_of(entries_.begin(), entries_.end(), [&](const GroupEntry &e) {
            return e.kind == GroupEntry::Kind::Lock && e.text.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!taken)
            break;
        ctx_.prompter->message(name + u' ' + LoadText(1625));
    }

    // A name that cannot be one file of this group creates nothing, as a name
    // the file system refuses does.
    if (IsSafeLevelName(name)) {
        const QString path = groupDir() + u'/' + name + u'.' + QLatin1String(kLockExtension);
        // A link (or anything else that is not a file) goes first, so that
        // nothing is written through it. A lock another PC created under
        // this name since the list was read stays: the new one is merged
        // with it, not written over it.
        const QFileInfo existing(path);
        if (existing.isSymLink() || (existing.exists() && !existing.isDir() && !existing.isFile()))
            ::unlink(nativePath(path).constData());
        if (LeadsOutOfDatabase(path, ctx_.DatabaseDir)) {
            ctx_.prompter->message(LockNotSavedText(path, LoadText(3711)), Prompter::Buttons::Ok,
                                   Prompter::Icon::Critical);
            FillGroupList();
            return std::nullopt;
        }
        QString failure;
        if (!WriteNewLockFile(path, name, ctx_.clock->now().date(), ctx_.DatabaseDir, &failure))
            ctx_.prompter->message(LockNotSavedText(path, failure), Prompter::Buttons::Ok, Prompter::Icon::Critical);
    }
    FillGroupList();
    const int i = findEntry(name);
    if (i < 0 || entries_[i].kind != GroupEntry::Kind::Lock)
        return std::nullopt;
    return entries_[i].text;
}

bool LockDatabase::newGroup()
{
    QString lastName;
    for (;;) {
        const auto answer = ctx_.prompter->inputWithTitle(LoadText(1641), LoadText(1640), lastName);
        if (!answer)
            return false;
        const QString name = answer->trimmed();
        if (name.isEmpty())
            return false;
        lastName = name;
        if (refuseUnstorable(name))
            continue;

        int error = 0;
        const QStringList levels = SplitGroupLevels(name);
        if (levels.isEmpty()) {
            error = EINVAL;
        } else {
            // A level that already exists as a link would carry the new folders
            // out of the database.
            QString path = groupDir();
            for (const QString &level : levels) {
                path += u'/' + level;
                if (QFileInfo(path).isSymLink()) {
                    error = ENOTDIR;
                    break;
                }
            }
            if (error == 0)
                error = VytvorAdresar(path);
        }
        if (error == 0) {
            FillGroupList();
            return true;
        }
        ctx_.prompter->message(LoadText(1642) + u' ' + u'\n' + name + u'\n' + ErrorDescription(error));
    }
}

std::optional<QString> LockDatabase::askRename(const GroupEntry &entry, const QString &oldName,
                                               const QString &defaultText)
{
    const bool lock = entry.kind == GroupEntry::Kind::Lock;
    const QString prompt = lock ? LoadText(1628) + QStringLiteral("\n\n") + LoadText(1629) + u'\n' + LoadText(1630) +
                                      u'\n' + LoadText(1631)
                                : LoadText(1627);
    QString last = defaultText;
    for (;;) {
        const auto answer = ctx_.prompter->input(prompt, last);
        if (!answer)
            return std::nullopt;
        const QString newName = answer->trimmed();
        if (newName.isEmpty() || newName == oldName)
            return std::nullopt;
        last = newName;
        if (!KontrolujNazovZamkuAleboSkupiny(newName) || !IsSafeLevelName(newName)) {
            ctx_.prompter->message(LoadText(1632), Prompter::Buttons::Ok, Prompter::Icon::Warning);
            continue;
        }
        if (refuseUnstorable(newName))
            continue;
        if (!lock)
            return newName;
        const auto sure = ctx_.prompter->message(
            LoadText(1633) + QStringLiteral(" \"") + oldName + QStringLiteral("\" ") + LoadText(1634) +
                QStringLiteral(" \"") + newName + QStringLiteral("\"?\n") + LoadText(4766),
            Prompter::Buttons::YesNoCancel, Prompter::Icon::Question, Prompter::Answer::No);
        if (sure == Prompter::Answer::Yes)
            return newName;
        if (sure != Prompter::Answer::No)
            return std::nullopt;
    }
}

std::optional<QString> LockDatabase::rename(const GroupEntry &entry)
{
    if (entry.kind == GroupEntry::Kind::Parent) {
        ctx_.prompter->message(LoadText(1626), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return std::nullopt;
    }
    const bool lock = entry.kind == GroupEntry::Kind::Lock;
    const QString oldName = entry.name();
    const auto newName = askRename(entry, oldName, oldName);
    if (!newName)
        return std::nullopt;

    const QString newFileName = lock ? *newName + u'.' + QLatin1String(kLockExtension) : *newName;
    auto failed = [&](const QString &why) {
        ctx_.prompter->message(LoadText(1635) + QStringLiteral(" \"") + oldName + QStringLiteral("\" ") +
                               LoadText(1634) + QStringLiteral(" \"") + *newName + QStringLiteral("\"\n") + why);
        return std::nullopt;
    };
    // The shown group is opened level by level and the entry looked at in it,
    // so that a link swapped in for either is refused, never followed.
    const FolderHandle folder(OpenDatabaseFolder(ctx_.DatabaseDir, RelativnyAdresarAktualnejSkupiny));
    if (!folder.ok())
        return failed(errno == ELOOP || errno == ENOTDIR ? LoadText(3711) : ErrorDescription(errno));
    struct stat st {};
    if (::fstatat(folder.fd(), nativePath(entry.fileName).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
        return failed(LoadText(3711));
    // A lock is renamed only between saves of other PCs: a save going on
    // ends as "deleted elsewhere", never writes the old name back.
    WriteLease lease(groupDir() + u'/' + entry.fileName);
    if (lock && !lease.acquire())
        return failed(lease.heldText());
    // The history goes with its lock, moved first under the same lease so
    // that no save under the new name can start a history of its own in
    // between; one left under the new name by an earlier lock is not
    // written over.
    const QString oldHistory = LockHistoryFileName(entry.fileName);
    const QString newHistory = LockHistoryFileName(newFileName);
    const int historyMoved = lock ? renameWithoutReplacing(folder.fd(), oldHistory, newHistory) : ENOENT;
    if (historyMoved != 0 && historyMoved != ENOENT)
        qCWarning(zorStorage) << "history of" << entry.fileName << "not renamed:" << ErrorDescription(historyMoved);
    const int error = renameWithoutReplacing(folder.fd(), entry.fileName, newFileName);
    if (error != 0 && historyMoved == 0)
        renameWithoutReplacing(folder.fd(), newHistory, oldHistory);
    lease.release();
    if (error != 0)
        return failed(ErrorDescription(error));
    if (lock) {
        const LockChangeOperation operation(QStringLiteral("rename"));
        // The new name goes into the file as another PC may be writing it:
        // checked and merged like every write of a lock.
        const QString renamed = groupDir() + u'/' + newFileName;
        LockFileAsRead asRead;
        asRead.from = ReadFileFingerprint(renamed, &asRead.bytes);
        WriteLockChecked(renamed, asRead, LockEntryEdit(QStringLiteral("Popis"), *newName, ctx_.DatabaseDir), nullptr,
                         ctx_.DatabaseDir, nullptr);
        // The register belongs to the lock: left behind under the old name
        // the viewer would find nothing.
        const QString oldLog = RegisterFileName(entry.fileName);
        const QString newLog = RegisterFileName(newFileName);
        if (::fstatat(folder.fd(), nativePath(oldLog).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode)) {
            if (const int logError = renameWithoutReplacing(folder.fd(), oldLog, newLog))
                ctx_.prompter->message(LoadText(4767).arg(oldLog, newLog) + u'\n' + ErrorDescription(logError),
                                       Prompter::Buttons::Ok, Prompter::Icon::Warning);
        }
    }
    FillGroupList();
    return lock ? *newName : u'\\' + *newName;
}

bool LockDatabase::remove(const QVector<GroupEntry> &selected)
{
    if (selected.isEmpty())
        return false;
    for (int question : {1636, 1637}) {
        if (ctx_.prompter->message(LoadText(question), Prompter::Buttons::YesNoCancel, Prompter::Icon::Question,
                                   Prompter::Answer::No) != Prompter::Answer::Yes)
            return false;
    }
    for (const GroupEntry &e : selected) {
        if (e.kind == GroupEntry::Kind::Parent) {
            ctx_.prompter->message(LoadText(1638), Prompter::Buttons::Ok, Prompter::Icon::Warning);
            continue;
        }
        if (!IsSafeLevelName(e.fileName))
            continue; // never reach beyond the shown group
        for (;;) {
            DeleteResult r;
            QString leaseText;
            // Everything is done through the open folder of the shown group,
            // so a link swapped in on the way is removed as a link or refused.
            const FolderHandle folder(OpenDatabaseFolder(ctx_.DatabaseDir, RelativnyAdresarAktualnejSkupiny));
            if (!folder.ok()) {
                r = {false, errno};
            } else if (e.kind == GroupEntry::Kind::Lock) {
                // Not while another PC saves it: its save ends as "deleted
                // elsewhere" instead of bringing it back.
                WriteLease lease(groupDir() + u'/' + e.fileName);
                if (!lease.acquire()) {
                    r = {false, EBUSY};
                    leaseText = lease.heldText();
                } else if (::unlinkat(folder.fd(), nativePath(e.fileName).constData(), 0) != 0) {
                    // Only the lock file goes: should a folder have taken its
                    // name meanwhile, it is not deleted as a lock.
                    r = {false, errno};
                } else {
                    // The history stays beside the register, as the register
                    // does, and says who removed the lock: a lock made later
                    // under this name starts after that line.
                    LockHistoryEntry removed;
                    removed.change = QStringLiteral("remove");
                    removed.subject = e.name();
                    AppendLockHistoryEntries(groupDir() + u'/' + e.fileName, {removed});
                }
            } else {
                r = deleteEntryAt(folder.fd(), nativePath(e.fileName));
            }
            if (r.ok)
                break;
            const auto again = ctx_.prompter->message(
                LoadText(1639) + u' ' + e.name() + u'\n' +
                    (leaseText.isEmpty() ? ErrorDescription(r.error) : leaseText) + u'\n' + LoadText(104),
                Prompter::Buttons::YesNoCancel, Prompter::Icon::Question, Prompter::Answer::Yes);
            if (again != Prompter::Answer::Yes)
                break;
        }
    }
    FillGroupList();
    return true;
}
