#include "database/lock_database.h"

#include "core/app_context.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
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

bool lessByName(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// Renames without ever replacing something that is already there: POSIX rename
// silently replaces a file or an empty folder, and the database folders of
// older installations were case-insensitive, so a name that differs only in
// case from another entry of the folder counts as taken too.
int renameWithoutReplacing(const QString &folder, const QString &oldFileName, const QString &newFileName)
{
    QDir dir(folder);
    const QStringList all = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &other : all) {
        if (other != oldFileName && other.compare(newFileName, Qt::CaseInsensitive) == 0)
            return EEXIST;
    }
    const QByteArray from = nativePath(folder + u'/' + oldFileName);
    const QByteArray to = nativePath(folder + u'/' + newFileName);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot refuse replacing by itself; the check above stands in.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

}  // namespace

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
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return {false, errno};
    if (!S_ISDIR(st.st_mode))  // a file or a symbolic link: the link goes, never its target
        return ::unlink(native.constData()) == 0 ? DeleteResult{} : DeleteResult{false, errno};

    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return {false, errno};
    QStringList children;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            children << name;
    }
    ::closedir(dir);
    for (const QString &child : children) {
        const DeleteResult r = DeleteTree(path + u'/' + child);
        if (!r.ok)
            return r;
    }
    return ::rmdir(native.constData()) == 0 ? DeleteResult{} : DeleteResult{false, errno};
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
        return pathOf(entry);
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
        FillGroupList();  // compare with what is on disk now, not with an older listing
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
        const QFileInfo existing(path);
        if (existing.isSymLink() || (existing.exists() && !existing.isDir()))
            ::unlink(nativePath(path).constData());
        ProfileBatch batch(path);
        IniWrite(kLockSection, "Popis", name, path);
        IniWrite(kLockSection, "PocetKlucov", "0", path);
        IniWrite(kLockSection, "DatumInstalacie", DateFormats::formatShortDate(ctx_.clock->now().date()), path);
        IniWrite(kLockSection, "UmiestnenieZOR", QString(), path);
        IniWrite(kLockSection, "VerziaZOR", QString(), path);
        IniWriteBool(kLockSection, "HlasovaciMod", false, path);
        IniWrite(kLockSection, "MenoProgramatoraZOR", QString(), path);
        IniWrite(kLockSection, "KontaktnaOsoba", QString(), path);
        IniWrite(kLockSection, "CasArchivovania", QString(), path);
        IniWrite(kLockSection, "CasPoslednejAktualizacie", QString(), path);
        IniWrite(kLockSection, "CasPoslednejZmenyVUdajoch", QString(), path);
        batch.commit();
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
    const QString prompt = lock ? LoadText(1628) + QStringLiteral("\n\n") + LoadText(1629) + u'\n' + LoadText(1630) + u'\n' +
                                      LoadText(1631)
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
        if (!lock)
            return newName;
        const auto sure = ctx_.prompter->message(LoadText(1633) + QStringLiteral(" \"") + oldName + QStringLiteral("\" ") + LoadText(1634) +
                                                     QStringLiteral(" \"") + newName + QStringLiteral("\"?"),
                                                 Prompter::Buttons::YesNoCancel, Prompter::Icon::Question,
                                                 Prompter::Answer::No);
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
    const int error = renameWithoutReplacing(groupDir(), entry.fileName, newFileName);
    if (error != 0) {
        ctx_.prompter->message(LoadText(1635) + QStringLiteral(" \"") + oldName + QStringLiteral("\" ") + LoadText(1634) + QStringLiteral(" \"") + *newName +
                               QStringLiteral("\"\n") + ErrorDescription(error));
        return std::nullopt;
    }
    if (lock)
        IniWrite(kLockSection, "Popis", *newName, groupDir() + u'/' + newFileName);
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
            continue;  // never reach beyond the shown group
        const QString path = pathOf(e);
        for (;;) {
            DeleteResult r;
            if (e.kind == GroupEntry::Kind::Lock) {
                // Only the lock file goes: should a folder have taken its
                // name meanwhile, it is not deleted as a lock.
                if (::unlink(nativePath(path).constData()) != 0)
                    r = {false, errno};
            } else {
                r = DeleteTree(path);
            }
            if (r.ok)
                break;
            const auto again = ctx_.prompter->message(LoadText(1639) + u' ' + e.name() + u'\n' +
                                                          ErrorDescription(r.error) + u'\n' + LoadText(104),
                                                      Prompter::Buttons::YesNoCancel, Prompter::Icon::Question,
                                                      Prompter::Answer::Yes);
            if (again != Prompter::Answer::Yes)
                break;
        }
    }
    FillGroupList();
    return true;
}
