#include "storage/profile_file.h"

#include "storage/windows1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <cerrno>
#include <map>
#include <memory>
#include <sys/stat.h>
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

// ---------------------------------------------------------------------------
// A profile file parsed into its lines. Each line keeps its text and its own
// line ending, so what is not changed is written back exactly as it was read.

enum class LineEnd : unsigned char { None, Lf, CrLf };

struct Line {
    QString text;  // decoded, without the line ending
    LineEnd end = LineEnd::CrLf;
    qsizetype equals = -1;  // position of the first "=" of an entry; -1 for other lines
};

struct Section {
    QString name;  // trimmed, as in the header; the lines before the first header have none
    std::vector<Line> lines;  // lines[0] is the header, except in the leading part
    qsizetype lastEntry = -1;  // index of the section's last entry line
    // Folded key -> index of its first entry line; built when first needed.
    QHash<QString, qsizetype> entries;
    bool indexed = false;
};

QString fold(QStringView s)
{
    return s.toString().toCaseFolded();
}

class ProfileDocument {
public:
    static ProfileDocument parse(const QByteArray &bytes)
    {
        ProfileDocument doc;
        doc.sections_.emplace_back();  // the part before the first header
        const QString all = Windows1250::decode(bytes);
        const QStringView view(all);
        qsizetype start = 0;
        while (start < view.size()) {
            qsizetype nl = view.indexOf(u'\n', start);
            Line line;
            if (nl < 0) {
                line.text = view.sliced(start).toString();
                line.end = LineEnd::None;
                start = view.size();
            } else {
                qsizetype textEnd = nl;
                line.end = LineEnd::Lf;
                if (nl > start && view[nl - 1] == u'\r') {
                    --textEnd;
                    line.end = LineEnd::CrLf;
                }
                line.text = view.sliced(start, textEnd - start).toString();
                start = nl + 1;
            }
            doc.addParsedLine(std::move(line));
        }
        return doc;
    }

    QByteArray serialize() const
    {
        QString out;
        qsizetype size = 0;
        for (const Section &s : sections_)
            for (const Line &l : s.lines)
                size += l.text.size() + 2;
        out.reserve(size);
        for (const Section &s : sections_) {
            for (const Line &l : s.lines) {
                out += l.text;
                if (l.end == LineEnd::CrLf)
                    out += u"\r\n";
                else if (l.end == LineEnd::Lf)
                    out += u'\n';
            }
        }
        return Windows1250::encode(out);
    }

    // The value as the format returns it; null when the section or key is missing.
    QString read(const QString &section, const QString &key)
    {
        const Line *line = find(section, key);
        if (!line)
            return QString();
        QStringView value = trimBlanks(QStringView(line->text).sliced(line->equals + 1));
        if (value.size() >= 2 && value.front() == value.back()
            && (value.front() == u'"' || value.front() == u'\''))
            value = value.sliced(1, value.size() - 2);
        return value.left(kMaxValueLength).toString();
    }

    void write(const QString &section, const QString &key, const QString &value)
    {
        QString text = key + u'=' + value;
        text.replace(u'\r', u' ').replace(u'\n', u' ');

        auto found = firstSection_.constFind(fold(trimBlanks(section)));
        if (found == firstSection_.cend()) {
            endLastLine();
            Section s;
            s.name = trimBlanks(section).toString();
            s.lines.push_back(Line{u'[' + s.name + u']', LineEnd::CrLf, -1});
            s.lines.push_back(Line{text, LineEnd::CrLf, key.size()});
            s.lastEntry = 1;
            firstSection_.insert(fold(s.name), qsizetype(sections_.size()));
            sections_.push_back(std::move(s));
            return;
        }
        const qsizetype sectionIndex = found.value();
        Section &s = sections_[std::size_t(sectionIndex)];
        index(s);
        const QString folded = fold(trimBlanks(key));
        auto entry = s.entries.constFind(folded);
        if (entry != s.entries.cend()) {
            Line &line = s.lines[std::size_t(entry.value())];
            line.text = text;
            line.equals = key.size();
            return;
        }
        // A new entry goes after the section's last entry (or right after its
        // header). Entry positions before it do not move, so the index stays valid.
        const qsizetype at = s.lastEntry >= 0 ? s.lastEntry + 1 : 1;
        Line &before = s.lines[std::size_t(at - 1)];
        if (before.end == LineEnd::None)
            before.end = LineEnd::CrLf;  // only the file's last line can lack one
        s.lines.insert(s.lines.begin() + at, Line{text, LineEnd::CrLf, key.size()});
        s.lastEntry = at;
        s.entries.insert(folded, at);
    }

private:
    void addParsedLine(Line line)
    {
        const QStringView trimmed = trimBlanks(line.text);
        if (trimmed.startsWith(u'[')) {
            qsizetype close = trimmed.indexOf(u']');
            QStringView name = close < 0 ? trimmed.sliced(1) : trimmed.sliced(1, close - 1);
            Section s;
            s.name = trimBlanks(name).toString();
            s.lines.push_back(std::move(line));
            const QString folded = fold(s.name);
            if (!firstSection_.contains(folded))
                firstSection_.insert(folded, qsizetype(sections_.size()));
            sections_.push_back(std::move(s));
            return;
        }
        Section &s = sections_.back();
        const qsizetype equals = line.text.indexOf(u'=');
        if (equals >= 0 && !trimmed.startsWith(u';') && !trimBlanks(QStringView(line.text).left(equals)).isEmpty()
            && sections_.size() > 1) {
            line.equals = equals;
            s.lastEntry = qsizetype(s.lines.size());
        }
        s.lines.push_back(std::move(line));
    }

    void index(Section &s)
    {
        if (s.indexed)
            return;
        s.indexed = true;
        // Back to front, so that the first entry of a key is the one that stays.
        for (qsizetype i = qsizetype(s.lines.size()) - 1; i >= 0; --i) {
            const Line &l = s.lines[std::size_t(i)];
            if (l.equals >= 0)
                s.entries.insert(fold(trimBlanks(QStringView(l.text).left(l.equals))), i);
        }
    }

    const Line *find(const QString &section, const QString &key)
    {
        auto found = firstSection_.constFind(fold(trimBlanks(section)));
        if (found == firstSection_.cend())
            return nullptr;
        Section &s = sections_[std::size_t(found.value())];
        index(s);
        auto entry = s.entries.constFind(fold(trimBlanks(key)));
        return entry == s.entries.cend() ? nullptr : &s.lines[std::size_t(entry.value())];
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

    std::vector<Section> sections_;
    QHash<QString, qsizetype> firstSection_;  // folded name -> first section of that name
};

// ---------------------------------------------------------------------------
// Reading and atomically replacing files.

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus readProfile(const QString &file, ProfileDocument &doc)
{
    doc = ProfileDocument();
    if (file.isEmpty())
        return ReadStatus::Failed;
    const QFileInfo info(file);
    if (!info.exists())
        return info.isSymLink() ? ReadStatus::Failed : ReadStatus::Missing;
    if (info.isDir())
        return ReadStatus::Failed;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return ReadStatus::Failed;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return ReadStatus::Failed;
    doc = ProfileDocument::parse(bytes);
    return ReadStatus::Ok;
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

bool replaceFile(const QString &file, const QByteArray &bytes)
{
    const QFileInfo info(file);
    if (!folderAcceptsWrite(file) || (info.exists() && (info.isDir() || !writable(info))))
        return false;
    QSaveFile out(file);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size())
        return false;  // the temporary file is removed, the old file stays
    return out.commit();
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
    ProfileDocument doc;
    ReadStatus read = ReadStatus::Missing;
    bool folderOk = false;
    bool dirty = false;
    int users = 0;
    QStringList spellings;
};

struct BatchRegistry {
    std::map<QString, std::unique_ptr<BatchState>> byKey;
    QHash<QString, BatchState *> bySpelling;  // exactly as callers passed the path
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
    if (!replaceFile(key, state.doc.serialize()))
        return false;
    state.dirty = false;
    return true;
}

bool validName(const QString &name, bool section)
{
    if (trimBlanks(name).isEmpty())
        return false;
    for (QChar c : name)
        if (c == u'\r' || c == u'\n' || (section ? c == u']' : c == u'='))
            return false;
    return true;
}

}  // namespace

QString TrimBlanks(const QString &text)
{
    return trimBlanks(text).toString();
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
        return false;
    if (BatchState *state = liveBatch(file)) {
        if (state->read == ReadStatus::Failed || !state->folderOk)
            return false;
        state->doc.write(section, key, value);
        state->dirty = true;
        return true;
    }
    ProfileDocument doc;
    // A file that exists but cannot be read must not be replaced by a file
    // holding only this one entry.
    if (readProfile(file, doc) == ReadStatus::Failed)
        return false;
    doc.write(section, key, value);
    return replaceFile(file, doc.serialize());
}

bool IniReadBool(const QString &section, const QString &key, const QString &file, bool defaultValue)
{
    const QString value = TrimBlanks(IniRead(section, key, file)).toUpper();
    static const QStringList yes{"TRUE", "YES", "Y", "ANO", "A"};
    static const QStringList no{"FALSE", "NO", "N", "NIE"};
    if (yes.contains(value))
        return true;
    if (no.contains(value))
        return false;
    return defaultValue;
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

ProfileBatch::ProfileBatch(const QString &file) : file_(batchKey(file))
{
    if (file_.isEmpty())
        return;
    auto &slot = registry().byKey[file_];
    if (!slot) {
        slot = std::make_unique<BatchState>();
        slot->read = readProfile(file_, slot->doc);
        slot->folderOk = folderAcceptsWrite(file_);
    }
    ++slot->users;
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
        return;  // an enclosing batch writes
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
    if (state.users > 1)  // nested: the enclosing batch writes once for all
        return !state.dirty || (state.read != ReadStatus::Failed && state.folderOk);
    return flush(file_, state);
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
