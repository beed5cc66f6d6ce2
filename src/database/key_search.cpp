/*
 * Walks the database folder tree through POSIX descriptors, opening each level through the one
 * above, so that SearchDatabase can report every lock file holding a key. Walker::searchFolder
 * lists a folder in name order, descends into subfolders recursively, and reads each regular .ZM
 * file into one reused buffer. IdentifierScanner filters that buffer before the lock section is
 * parsed, and each stored key's first 16 characters are compared with the identifier. The
 * keepGoing hook is asked after every entry and during long reads; a false answer unwinds every
 * level and makes SearchDatabase return false. Entries that cannot be listed, opened or read are
 * skipped without a report.
 */
#include "database/key_search.h"

#include "storage/lock_file.h"
#include "storage/profile_file.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Far beyond the largest lock file a unit's key memory gives; anything bigger
// is not a lock file, and reading it whole would only cost memory.
constexpr qint64 kMaxLockFileSize = 64 * 1024 * 1024;
// Large files are read in pieces, with the window served in between.
constexpr qint64 kReadPiece = 4 * 1024 * 1024;

// The part after the last dot decides, in any letter case: "Office.zm" counts, "Office.ZM.bak"
// does not.
bool isLockFileName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && name.mid(dot + 1).compare(QLatin1String("ZM"), Qt::CaseInsensitive) == 0;
}

// Case-insensitive order, with ties broken case-sensitively so the order is fixed: "A" sorts
// before "a".
bool lessByName(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

unsigned char asciiUpper(unsigned char c)
{
    // Only ASCII letters are folded; every byte from 128 up stays as it is.
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// Looks for the identifier's bytes in any letter case. Most lock files do not
// hold the key, and the skip table lets the scan look at only a fraction of
// their bytes.
class IdentifierScanner {
public:
    explicit IdentifierScanner(const QByteArray &upperIdentifier) : pattern_(upperIdentifier)
    {
        // Horspool skip table: any byte not in the pattern moves the window by the whole length m.
        // A byte at position i (the last excepted) moves it by m-1-i, and its lowercase form gets
        // the same move. For "AB12": 'A' and 'a' give 3, 'B' and 'b' give 2, '1' gives 1, every
        // other byte 4.
        const qsizetype m = pattern_.size();
        skip_.fill(m);
        for (qsizetype i = 0; i + 1 < m; ++i) {
            const auto c = static_cast<unsigned char>(pattern_[i]);
            skip_[c] = m - 1 - i;
            if (c >= 'A' && c <= 'Z')
                skip_[c + 32] = m - 1 - i;
        }
    }

    bool foundIn(const char *data, qsizetype size) const
    {
        const qsizetype m = pattern_.size();
        // An empty pattern is found in anything; data shorter than the pattern never enters the
        // loop and gives false.
        if (m == 0)
            return true;
        const auto *bytes = reinterpret_cast<const unsigned char *>(data);
        const auto *pat = reinterpret_cast<const unsigned char *>(pattern_.constData());
        // The window's last byte picks the shift; the table holds both cases, so the shift matches
        // the case-insensitive comparison.
        for (qsizetype end = m - 1; end < size; end += skip_[bytes[end]]) {
            qsizetype k = 0;
            // Compares backwards from the window's end, folding each data byte to upper case
            // against the upper-case pattern.
            while (k < m && asciiUpper(bytes[end - k]) == pat[m - 1 - k])
                ++k;
            if (k == m)
                return true;
        }
        return false;
    }

private:
    QByteArray pattern_;
    std::array<qsizetype, 256> skip_{};
};

// name is decoded for display and sorting, nativeName keeps the raw bytes for openat and fstatat,
// and type may be DT_UNKNOWN.
struct FolderEntry {
    QString name;
    QByteArray nativeName;
    unsigned char type;
};

class Walker {
public:
    Walker(const QString &databaseDir, const QString &identifier, const KeySearchHooks &hooks,
           const KeySearchOptions &options)
        : databaseDir_(databaseDir), identifier_(identifier), scanner_(identifier.toLatin1()), hooks_(hooks),
          options_(options)
    {
    }

    // folder is an open descriptor of the folder, closed by the caller.
    bool searchFolder(int folder, const QString &relative)
    {
        // The root folder has an empty relative path, so its report reads "\".
        progress(relative + u'/');
        for (const FolderEntry &entry : list(folder)) {
            if (!searchEntry(folder, relative, entry))
                return false;
            // Also asked after a whole subfolder was searched, so a stop inside it has already
            // returned false before this point.
            if (hooks_.keepGoing && !hooks_.keepGoing())
                return false;
        }
        return true;
    }

private:
    void progress(const QString &text)
    {
        // Shown with the database window's separator.
        if (hooks_.progress)
            hooks_.progress(QString(text).replace(u'/', u'\\'));
    }

    // The folder's normal entries in name order; hidden ones are left out.
    static std::vector<FolderEntry> list(int folder)
    {
        std::vector<FolderEntry> entries;
        // fdopendir takes over the descriptor and closedir closes it, so a copy is used and the
        // caller's folder stays open.
        const int own = ::dup(folder);
        if (own < 0)
            return entries;
        DIR *dir = ::fdopendir(own);
        if (!dir) {
            ::close(own);
            return entries;
        }
        while (const dirent *d = ::readdir(dir)) {
            // Every name beginning with a dot goes, "." and ".." included.
            if (d->d_name[0] == '.')
                continue;
            entries.push_back({QFile::decodeName(d->d_name), QByteArray(d->d_name), d->d_type});
        }
        ::closedir(dir);
        // Sorted afterwards, since readdir gives the file system's own order.
        std::sort(entries.begin(), entries.end(),
                  [](const FolderEntry &a, const FolderEntry &b) { return lessByName(a.name, b.name); });
        return entries;
    }

    bool searchEntry(int folder, const QString &relative, const FolderEntry &entry)
    {
        unsigned char type = entry.type;
        // Some file systems leave d_type unset; fstatat without following links fills it in.
        // Anything neither a folder nor a regular file ends up treated as a link and is skipped.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(folder, entry.nativeName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return true;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_DIR) {
            // O_NOFOLLOW: a folder swapped for a link since the listing is not entered.
            const int sub =
                ::openat(folder, entry.nativeName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                return true;
            // A stop deep inside the subfolder comes back as false and ends this folder's loop
            // too.
            const bool goOn = searchFolder(sub, relative + u'/' + entry.name);
            ::close(sub);
            return goOn;
        }
        if (type == DT_REG && isLockFileName(entry.name)) {
            progress(relative + u'/' + entry.name);
            return searchLockFile(folder, relative, entry);
        }
        return true;
    }

    // Reads the whole file into buffer_; false when it cannot be read or is
    // too large, or when the walk was stopped meanwhile (then *stopped).
    bool readFile(int fd, bool *stopped)
    {
        struct stat st {};
        // Checked on the opened descriptor, so the size and kind are those of the file actually
        // read.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxLockFileSize)
            return false;
        buffer_.resize(qsizetype(st.st_size) + 1); // one more byte tells a file that grew
        qsizetype have = 0;
        for (;;) {
            // A full buffer means the file grew since fstat; the buffer doubles, up to the limit
            // plus one byte. A file that reaches that size is given up.
            if (have == buffer_.size()) {
                if (buffer_.size() > kMaxLockFileSize)
                    return false;
                buffer_.resize(std::min<qsizetype>(buffer_.size() * 2, kMaxLockFileSize + 1));
            }
            // Example: a 10-byte file gets an 11-byte buffer, one read returns 10, the next
            // returns 0, and the buffer is cut to 10.
            const qsizetype want = std::min<qsizetype>(buffer_.size() - have, kReadPiece);
            const ssize_t got = ::read(fd, buffer_.data() + have, size_t(want));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (got == 0)
                break;
            have += got;
            // keepGoing is asked only after at least one full 4 MiB piece, so smaller files never
            // call it here.
            if (have >= kReadPiece && got == want && hooks_.keepGoing && !hooks_.keepGoing()) {
                *stopped = true;
                return false;
            }
        }
        buffer_.resize(have);
        return true;
    }

    bool searchLockFile(int folder, const QString &relative, const FolderEntry &entry)
    {
        // O_NOFOLLOW refuses a link swapped in since the listing; O_NONBLOCK keeps an open of a
        // swapped-in pipe from waiting, and readFile then rejects it as not a regular file.
        const int fd = ::openat(folder, entry.nativeName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return true;
        bool stopped = false;
        const bool read = readFile(fd, &stopped);
        ::close(fd);
        // A stop ends the whole walk, while an unreadable file only skips this one entry.
        if (stopped)
            return false;
        if (!read)
            return true;
        // Only files that hold the identifier's bytes somewhere, in any case, are parsed.
        if (options_.skipFilesWithoutIdentifier && !scanner_.foundIn(buffer_.constData(), buffer_.size()))
            return true;

        const ProfileSectionReader lock(buffer_, QString::fromLatin1(kLockSection));
        // Key slots are named "1" to n, with n taken from PocetKlucov.
        const int n = StoredKeyCount(lock.read(u"PocetKlucov"));
        const QString lockFile = databaseDir_ + relative + u'/' + entry.name;
        // Example: relative "/Block A" and "Office.ZM" give "Block A/Office" here and DatabaseDir
        // + "/Block A/Office.ZM" above.
        QString lockPath = (relative + u'/' + entry.name).mid(1);
        lockPath.truncate(lockPath.lastIndexOf(u'.'));
        for (int i = 1; i <= n; ++i) {
            const QString number = QString::number(i);
            const QString keyEntry = lock.read(number);
            // Each matching slot is reported, so one lock holding the key several times gives
            // several lines.
            if (keyEntry.left(16).toUpper() != identifier_)
                continue;
            if (hooks_.found)
                hooks_.found(KeySearchResultLine(lockPath, keyEntry, lock.read(QStringLiteral("_PCK") + number),
                                                 lock.read(QStringLiteral("_PO") + number),
                                                 lock.read(QStringLiteral("_CB") + number)),
                             lockFile);
        }
        return true;
    }

    const QString databaseDir_;
    const QString identifier_;
    const IdentifierScanner scanner_;
    // References: the walker must not outlive the hooks and options it was given, as it does not
    // in SearchDatabase.
    const KeySearchHooks &hooks_;
    const KeySearchOptions &options_;
    QByteArray buffer_; // reused from file to file
};

} // namespace

bool SearchDatabase(const QString &databaseDir, const QString &identifier, const KeySearchHooks &hooks,
                    const KeySearchOptions &options)
{
    Walker walker(databaseDir, identifier.toUpper(), hooks, options);
    const int root = ::open(QFile::encodeName(databaseDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A database folder that cannot be opened shows "\" and counts as a finished walk without
    // results.
    if (root < 0) {
        if (hooks.progress)
            hooks.progress(QStringLiteral("\\"));
        return true;
    }
    const bool finished = walker.searchFolder(root, QString());
    ::close(root);
    return finished;
}

QString KeySearchResultLine(const QString &lockPath, const QString &keyEntry, const QString &ordinalNumber,
                            const QString &floor, const QString &apartment)
{
    // mid(17) skips the 16-character identifier and the character after it; empty fields leave
    // double spaces, as in "Novak Peter  3 7".
    return QString(lockPath).replace(u'/', u'\\') + u'\\' + keyEntry.mid(17) + u' ' + ordinalNumber + u' ' + floor +
           u' ' + apartment;
}
