#include "storage/profile_file.h"

#include "storage/atomic_file.h"
#include "storage/database_paths.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qsizetype kMaxValueLength = 254;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

// What a read gives for the text after an entry's "=": the blanks around it
// trimmed, one pair of enclosing quotation marks taken off, cut to the
// longest value the format reads.
QStringView storedValueAsRead(QStringView stored)
{
    QStringView value = trimBlanks(stored);
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\''))
        value = value.sliced(1, value.size() - 2);
    return value.left(kMaxValueLength);
}

// ---------------------------------------------------------------------------
// Names compared ignoring case, hashed without building folded copies: saving
// a lock looks up tens of thousands of keys.

char16_t folded(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
    return c.toCaseFolded().unicode();
}

std::size_t foldedHash(QStringView s)
{
    std::size_t h = 1469598103934665603ull;
    for (QChar c : s) {
        h ^= folded(c);
        h *= 1099511628211ull;
    }
    return h;
}

bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && folded(a[i]) != folded(b[i]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// A profile file parsed into its lines. Each line keeps its text and its own
// line ending, so what is not changed is written back exactly as it was read.
// Lines read from the file stay slices of the decoded file; only changed and
// new lines hold text of their own.

enum class LineEnd : unsigned char { None, Lf, CrLf };

struct Line {
    qsizetype begin = 0; // slice of the decoded file, unless owned
    qsizetype size = 0;
    QString own;
    bool owned = false;
    LineEnd end = LineEnd::CrLf;
    qsizetype equals = -1; // position of the first "=" of an entry; -1 for other lines

    static Line ofText(QString text, qsizetype equals)
    {
        Line l;
        l.own = std::move(text);
        l.owned = true;
        l.equals = equals;
        return l;
    }
};

// First line or section of each name, by the hash of the name. Two different
// names with one hash are so rare that the second is simply looked for line
// by line.
// Values are the index plus one, so that a fresh slot (0) is told apart in a
// single look-up.
using NameIndex = QHash<std::size_t, qsizetype>;

void keepFirst(NameIndex &index, std::size_t hash, qsizetype at)
{
    qsizetype &slot = index[hash];
    if (slot == 0)
        slot = at + 1;
}

qsizetype lookUp(const NameIndex &index, std::size_t hash)
{
    return index.value(hash) - 1;
}

struct Section {
    std::vector<Line> lines;  // lines[0] is the header, except in the leading part
    QString name;             // trimmed, as in the header
    qsizetype lastEntry = -1; // index of the section's last entry line
    NameIndex entries;        // built when first needed
    bool indexed = false;
};

class ProfileDocument {
public:
    static ProfileDocument parse(const QByteArray &bytes)
    {
        ProfileDocument doc;
        doc.source_ = Windows1250::decode(bytes);
        doc.sections_.emplace_back(); // the part before the first header
        const QStringView view(doc.source_);
        qsizetype start = 0;
        while (start < view.size()) {
            const qsizetype nl = view.indexOf(u'\n', start);
            Line line;
            line.begin = start;
            if (nl < 0) {
                line.size = view.size() - start;
                line.end = LineEnd::None;
                start = view.size();
            } else {
                line.size = nl - start;
                line.end = LineEnd::Lf;
                if (nl > start && view[nl - 1] == u'\r') {
                    --line.size;
                    line.end = LineEnd::CrLf;
                }
                start = nl + 1;
            }
            doc.addParsedLine(line);
        }
        return doc;
    }

    QByteArray serialize() const
    {
        qsizetype size = 0;
        for (const Section &s : sections_)
            for (const Line &l : s.lines)
                size += text(l).size() + 2;
        QByteArray out(size, Qt::Uninitialized);
        char *p = out.data();
        for (const Section &s : sections_) {
            for (const Line &l : s.lines) {
                p = Windows1250::encodeTo(text(l), p);
                if (l.end == LineEnd::CrLf)
                    *p++ = '\r';
                if (l.end != LineEnd::None)
                    *p++ = '\n';
            }
        }
        out.truncate(p - out.constData());
        return out;
    }

    // The value as the format returns it; null when the section or key is missing.
    QString read(QStringView section, QStringView key) { return read(findSection(trimBlanks(section)), key); }

    // Sections are only ever added at the end, so an index found once stays good.
    qsizetype findSection(QStringView name) const;

    QString read(qsizetype section, QStringView key)
    {
        const Line *line = find(section, key);
        if (!line)
            return QString();
        return storedValueAsRead(text(*line).sliced(line->equals + 1)).toString();
    }

    // True when the entry's line already reads key "=" value exactly as a
    // write would leave it, so the write can be skipped. Only plain values
    // are compared; anything else takes the normal way.
    bool holdsExactly(QStringView section, QStringView key, QStringView value)
    {
        for (QChar c : value)
            if (c.unicode() >= 0x80 || c == u'\r' || c == u'\n')
                return false;
        for (QChar c : key)
            if (c.unicode() >= 0x80)
                return false;
        const Line *line = find(findSection(trimBlanks(section)), key);
        if (!line || line->equals != key.size())
            return false;
        const QStringView t = text(*line);
        return t.size() == key.size() + 1 + value.size() && t.startsWith(key) && t.endsWith(value);
    }

    // entryText is the whole line, key "=" value, as the file will hold it.
    void write(QStringView section, QString entryText)
    {
        const qsizetype equals = entryText.indexOf(u'=');
        const QStringView sectionName = trimBlanks(section);
        const qsizetype sectionIndex = findSection(sectionName);
        if (sectionIndex < 0) {
            endLastLine();
            Section s;
            s.name = Windows1250::decode(Windows1250::encode(sectionName));
            s.lines.push_back(Line::ofText(u'[' + s.name + u']', -1));
            s.lines.push_back(Line::ofText(std::move(entryText), equals));
            s.lastEntry = 1;
            keepFirst(sectionIndex_, foldedHash(s.name), qsizetype(sections_.size()));
            sections_.push_back(std::move(s));
            return;
        }
        Section &s = sections_[std::size_t(sectionIndex)];
        index(s);
        const QStringView key = trimBlanks(QStringView(entryText).left(equals));
        const std::size_t hash = foldedHash(key);
        const qsizetype found = findEntry(s, key, hash);
        if (found >= 0) {
            Line &line = s.lines[std::size_t(found)];
            line.own = std::move(entryText);
            line.owned = true;
            line.equals = equals;
            return;
        }
        // A new entry goes after the section's last entry (or right after its
        // header). Entry positions before it do not move, so the index stays valid.
        const qsizetype at = s.lastEntry >= 0 ? s.lastEntry + 1 : 1;
        Line &before = s.lines[std::size_t(at - 1)];
        if (before.end == LineEnd::None)
            before.end = LineEnd::CrLf; // only the file's last line can lack one
        s.lines.insert(s.lines.begin() + at, Line::ofText(std::move(entryText), equals));
        s.lastEntry = at;
        keepFirst(s.entries, hash, at);
    }

private:
    QStringView text(const Line &l) const
    {
        return l.owned ? QStringView(l.own) : QStringView(source_).sliced(l.begin, l.size);
    }

    QStringView keyOf(const Line &l) const { return trimBlanks(text(l).left(l.equals)); }

    void addParsedLine(Line line)
    {
        const QStringView trimmed = trimBlanks(text(line));
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            const QStringView name = trimBlanks(close < 0 ? trimmed.sliced(1) : trimmed.sliced(1, close - 1));
            keepFirst(sectionIndex_, foldedHash(name), qsizetype(sections_.size()));
            Section s;
            s.name = name.toString();
            s.lines.push_back(line);
            sections_.push_back(std::move(s));
            return;
        }
        Section &s = sections_.back();
        const qsizetype equals = trimmed.isEmpty() || trimmed.startsWith(u';') ? -1 : text(line).indexOf(u'=');
        if (equals >= 0 && sections_.size() > 1 && !trimBlanks(text(line).left(equals)).isEmpty()) {
            line.equals = equals;
            s.lastEntry = qsizetype(s.lines.size());
        }
        s.lines.push_back(line);
    }

    qsizetype findEntry(const Section &s, QStringView key, std::size_t hash) const
    {
        const qsizetype first = lookUp(s.entries, hash);
        if (first < 0)
            return -1;
        if (sameName(keyOf(s.lines[std::size_t(first)]), key))
            return first;
        for (qsizetype i = 0; i < qsizetype(s.lines.size()); ++i) {
            const Line &l = s.lines[std::size_t(i)];
            if (l.equals >= 0 && sameName(keyOf(l), key))
                return i;
        }
        return -1;
    }

    void index(Section &s) const
    {
        if (s.indexed)
            return;
        s.indexed = true;
        s.entries.reserve(qsizetype(s.lines.size()));
        for (qsizetype i = 0; i < qsizetype(s.lines.size()); ++i) {
            const Line &l = s.lines[std::size_t(i)];
            if (l.equals < 0)
                continue;
            const QStringView key = keyOf(l);
            keepFirst(s.entries, foldedHash(key), i); // the first entry of a key counts
        }
    }

    const Line *find(qsizetype si, QStringView key)
    {
        if (si < 0)
            return nullptr;
        Section &s = sections_[std::size_t(si)];
        index(s);
        const QStringView k = trimBlanks(key);
        const qsizetype li = findEntry(s, k, foldedHash(k));
        return li < 0 ? nullptr : &s.lines[std::size_t(li)];
    }

    // Something is about to follow the file's last line: give it an ending.
    void endLastLine()
    {
        for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
            if (!s->lines.empty()) {
                if (s->lines.back().end == LineEnd::None)
                    s->lines.back().end = LineEnd::CrLf;
                return;
            }
        }
    }

    QString source_; // the decoded file
    std::vector<Section> sections_;
    NameIndex sectionIndex_;
};

qsizetype ProfileDocument::findSection(QStringView name) const
{
    const qsizetype first = lookUp(sectionIndex_, foldedHash(name));
    if (first < 0)
        return -1;
    if (sameName(sections_[std::size_t(first)].name, name))
        return first;
    for (qsizetype i = 1; i < qsizetype(sections_.size()); ++i)
        if (sameName(sections_[std::size_t(i)].name, name))
            return i;
    return -1;
}

// The line an entry is written as, already as the file will hold it: line
// breaks become blanks and characters outside the code page are lost now, so
// that reads in a batch see what a read of the file would.
QString entryLine(const QString &key, const QString &value)
{
    QString line;
    line.reserve(key.size() + 1 + value.size());
    line += key;
    line += u'=';
    line += value;
    bool plain = true;
    for (QChar &c : line) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
        else if (c.unicode() >= 0x80)
            plain = false;
    }
    return plain ? line : Windows1250::decode(Windows1250::encode(line));
}

// ---------------------------------------------------------------------------
// Reading and atomically replacing files.

enum class ReadStatus { Ok, Missing, Failed };

// Why the last write of a profile file failed, in the system's words.
QString &lastWriteError()
{
    static QString text;
    return text;
}

ReadStatus readProfile(const QString &file, ProfileDocument &doc, QString *failure = nullptr)
{
    doc = ProfileDocument();
    auto failed = [failure](const QString &why) {
        if (failure)
            *failure = why;
        return ReadStatus::Failed;
    };
    if (file.isEmpty())
        return failed(QString::fromLocal8Bit(std::strerror(ENOENT)));
    const QFileInfo info(file);
    if (!info.exists())
        return info.isSymLink() ? failed(QString::fromLocal8Bit(std::strerror(ENOENT))) : ReadStatus::Missing;
    if (info.isDir())
        return failed(QString::fromLocal8Bit(std::strerror(EISDIR)));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return failed(f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return failed(f.errorString());
    doc = ProfileDocument::parse(bytes);
    return ReadStatus::Ok;
}

bool failWrite(int error)
{
    lastWriteError() = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

// Writable both by access rights and by its mode bits: root may write into
// anything, but a file or folder marked read-only stays untouched here too.
bool writable(const QFileInfo &info)
{
    return info.isWritable() && (info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

bool folderAcceptsWrite(const QString &file)
{
    const QFileInfo folder(QFileInfo(file).absolutePath());
    return folder.isDir() && writable(folder);
}

// Replaces the file with bytes, the lock database's files only inside it.
bool replaceFile(const QString &file, const QByteArray &bytes, const QString &databaseDir = QString())
{
    const FileWriteResult written = ReplaceFileAtomically(file, bytes, databaseDir);
    if (!written.ok)
        lastWriteError() = written.reason;
    return written.ok;
}

bool failLeavingDatabase()
{
    lastWriteError() = LoadText(3711);
    return false;
}

// ---------------------------------------------------------------------------
// Live batches, keyed by the file's clean absolute path.

QString batchKey(const QString &file)
{
    if (file.isEmpty())
        return QString();
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    QString real = QDir(folder).canonicalPath();
    if (real.isEmpty())
        real = QDir::cleanPath(folder);
    if (!real.endsWith(u'/'))
        real += u'/';
    return real + info.fileName();
}

struct BatchState {
    QString key;
    ProfileDocument doc;
    ReadStatus read = ReadStatus::Missing;
    QString readFailure;
    bool folderOk = false;
    bool dirty = false;
    int users = 0;
    QStringList spellings;
    // Set for a file of the lock database: it is written only inside it.
    QString databaseDir;
    QString confinedFile; // the file as the confining caller named it
    bool leavesDatabase = false;
};

struct BatchRegistry {
    std::map<QString, std::unique_ptr<BatchState>> byKey;
    QHash<QString, BatchState *> bySpelling; // exactly as callers passed the path
};

BatchRegistry &registry()
{
    static BatchRegistry r;
    return r;
}

BatchState *liveBatch(const QString &file)
{
    BatchRegistry &r = registry();
    if (r.byKey.empty() || file.isEmpty())
        return nullptr;
    if (BatchState *s = r.bySpelling.value(file))
        return s;
    auto it = r.byKey.find(batchKey(file));
    if (it == r.byKey.end())
        return nullptr;
    r.bySpelling.insert(file, it->second.get());
    it->second->spellings.append(file);
    return it->second.get();
}

bool flush(const QString &key, BatchState &state)
{
    if (!state.dirty)
        return true;
    const QByteArray bytes = state.doc.serialize();
    if (state.databaseDir.isEmpty() ? !replaceFile(key, bytes)
                                    : !replaceFile(state.confinedFile, bytes, state.databaseDir))
        return false;
    state.dirty = false;
    return true;
}

bool validName(const QString &name, bool section)
{
    const QStringView trimmed = trimBlanks(name);
    if (trimmed.isEmpty())
        return false;
    // A key line starting with "[" reads back as a section header, one
    // starting with ";" as a comment.
    if (!section && (trimmed.front() == u'[' || trimmed.front() == u';'))
        return false;
    for (QChar c : name)
        if (c == u'\r' || c == u'\n' || (section ? c == u']' : c == u'='))
            return false;
    return true;
}

} // namespace

QString ProfileValueAsRead(const QString &value)
{
    const QString line = entryLine(QString(), value);
    return storedValueAsRead(QStringView(line).sliced(1)).toString();
}

QString TrimBlanks(const QString &text)
{
    const QStringView trimmed = trimBlanks(text);
    return trimmed.size() == text.size() ? text : trimmed.toString(); // shared when nothing goes
}

QString ProfileWriteError()
{
    return lastWriteError();
}

QString IniRead(const QString &section, const QString &key, const QString &file)
{
    if (BatchState *state = liveBatch(file))
        return state->doc.read(section, key);
    ProfileDocument doc;
    if (readProfile(file, doc) != ReadStatus::Ok)
        return QString();
    return doc.read(section, key);
}

bool IniWrite(const QString &section, const QString &key, const QString &value, const QString &file)
{
    if (!validName(section, true) || !validName(key, false))
        return failWrite(EINVAL);
    if (BatchState *state = liveBatch(file)) {
        if (state->leavesDatabase)
            return failLeavingDatabase();
        if (state->read == ReadStatus::Failed) {
            lastWriteError() = state->readFailure;
            return false;
        }
        if (!state->folderOk)
            return failWrite(EACCES);
        // Saving a lock rewrites every entry; most of them are unchanged.
        if (state->doc.holdsExactly(section, key, value))
            return true;
        state->doc.write(section, entryLine(key, value));
        state->dirty = true;
        return true;
    }
    ProfileDocument doc;
    // A file that exists but cannot be read must not be replaced by a file
    // holding only this one entry.
    if (readProfile(file, doc, &lastWriteError()) == ReadStatus::Failed)
        return false;
    doc.write(section, entryLine(key, value));
    return replaceFile(file, doc.serialize());
}

namespace {

// The Boolean words of profile files, in any case; -1 for anything else.
int booleanWord(const QString &value)
{
    const QStringView word = trimBlanks(value);
    auto isOneOf = [word](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (word.compare(QLatin1StringView(w), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (isOneOf({"TRUE", "YES", "Y", "ANO", "A"}))
        return 1;
    if (isOneOf({"FALSE", "NO", "N", "NIE"}))
        return 0;
    return -1;
}

} // namespace

bool IniReadBool(const QString &section, const QString &key, const QString &file, bool defaultValue)
{
    const int word = booleanWord(IniRead(section, key, file));
    return word < 0 ? defaultValue : word == 1;
}

bool IniWriteBool(const QString &section, const QString &key, bool value, const QString &file)
{
    return IniWrite(section, key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), file);
}

void IniFlush(const QString &file)
{
    if (BatchState *state = liveBatch(file))
        flush(batchKey(file), *state);
}

ProfileBatch::ProfileBatch(const QString &file, const QString &databaseDir)
{
    BatchState *state = liveBatch(file);
    if (state) {
        file_ = state->key;
        ++state->users;
    } else {
        file_ = batchKey(file);
        if (file_.isEmpty())
            return;
        auto &slot = registry().byKey[file_];
        if (!slot) {
            slot = std::make_unique<BatchState>();
            slot->key = file_;
            slot->read = readProfile(file_, slot->doc, &slot->readFailure);
            slot->folderOk = folderAcceptsWrite(file_);
        }
        ++slot->users;
        state = slot.get();
    }
    if (!databaseDir.isEmpty() && state->databaseDir.isEmpty()) {
        state->databaseDir = databaseDir;
        state->confinedFile = file;
        // Said at the first write; the write itself does not rely on it.
        state->leavesDatabase = LeadsOutOfDatabase(file, databaseDir);
    }
}

ProfileBatch::~ProfileBatch()
{
    if (file_.isEmpty())
        return;
    BatchRegistry &r = registry();
    auto it = r.byKey.find(file_);
    if (it == r.byKey.end())
        return;
    BatchState &state = *it->second;
    if (--state.users > 0)
        return; // an enclosing batch writes
    flush(file_, state);
    for (const QString &spelling : std::as_const(state.spellings))
        r.bySpelling.remove(spelling);
    r.byKey.erase(it);
}

bool ProfileBatch::commit()
{
    done_ = true;
    if (file_.isEmpty())
        return false;
    auto it = registry().byKey.find(file_);
    if (it == registry().byKey.end())
        return false;
    BatchState &state = *it->second;
    if (state.leavesDatabase)
        return failLeavingDatabase();
    if (state.users > 1) { // nested: the enclosing batch writes once for all
        if (!state.dirty)
            return true;
        if (state.read == ReadStatus::Failed) {
            lastWriteError() = state.readFailure;
            return false;
        }
        return state.folderOk || failWrite(EACCES);
    }
    if (flush(file_, state))
        return true;
    // Reported as not written, so not written later either: the caller may
    // have told the user and gone back to what the file holds, and the end
    // of the batch must not write it behind their back.
    state.dirty = false;
    return false;
}

struct ProfileSectionReaderState {
    ProfileDocument *doc = nullptr;       // null when the file could not be read
    std::unique_ptr<ProfileDocument> own; // parsed from bytes handed in
    QString section;
    qsizetype index = -1; // of the section, once found
};

ProfileSectionReader::ProfileSectionReader(const QString &file, const QString &section)
    : batch_(file), state_(new ProfileSectionReaderState)
{
    state_->section = section;
    if (BatchState *state = liveBatch(file); state && state->read == ReadStatus::Ok)
        state_->doc = &state->doc;
}

ProfileSectionReader::ProfileSectionReader(const QByteArray &bytes, const QString &section)
    : batch_(QString()), state_(new ProfileSectionReaderState)
{
    state_->section = section;
    state_->own = std::make_unique<ProfileDocument>(ProfileDocument::parse(bytes));
    state_->doc = state_->own.get();
}

ProfileSectionReader::~ProfileSectionReader()
{
    delete state_;
}

QString ProfileSectionReader::read(QStringView key) const
{
    if (!state_->doc)
        return QString();
    if (state_->index < 0)
        state_->index = state_->doc->findSection(trimBlanks(state_->section));
    return state_->doc->read(state_->index, key);
}

bool ProfileSectionReader::readBool(QStringView key, bool defaultValue) const
{
    const int word = booleanWord(read(key));
    return word < 0 ? defaultValue : word == 1;
}

int CreateFolderPath(const QString &path)
{
    if (path.isEmpty())
        return ENOENT;
    // Every level before the whole path; failures here show up when the whole
    // path is created.
    for (qsizetype slash = path.indexOf(u'/', 1); slash > 0; slash = path.indexOf(u'/', slash + 1)) {
        const QByteArray level = QFile::encodeName(path.left(slash));
        struct stat st {};
        if (::stat(level.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            ::mkdir(level.constData(), 0777);
    }
    const QByteArray whole = QFile::encodeName(path);
    if (::mkdir(whole.constData(), 0777) == 0)
        return 0;
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::stat(whole.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return error;
}
