#include "warnings/warning_list.h"

#include "core/prompter.h"
#include "core/sound.h"
#include "storage/atomic_file.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "storage/windows_path.h"
#include "texts/load_text.h"
#include "warnings/alarm_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char *kSection = "Inicializacia";

} // namespace

Warnings::Warnings(const QString &settingsFile, const QString &alarmFile, Prompter *prompter)
    : settingsFile_(settingsFile), alarmFile_(alarmFile), prompter_(prompter)
{
}

bool Warnings::LoadWarnings()
{
    list.clear();
    damagedFileAside_.clear();
    WarningSound = PathSetting(IniRead(kSection, "ZvukovaSignalizacia", settingsFile_));
    const QString countText = IniRead(kSection, "PocetAlarmov", settingsFile_).trimmed();
    bool isNumber = false;
    const qint32 counted = countText.toInt(&isNumber);

    // The file is read whatever the count says: a crash between writing the
    // file and the count leaves a good file with the old count.
    QFile file(alarmFile_);
    if (!file.exists()) {
        if (!isNumber || counted == 0)
            return true;
        report(LoadText(3500) + QStringLiteral("\r\n\"") + alarmFile_ + QStringLiteral("\"\r\n") +
               QString::fromLocal8Bit(std::strerror(ENOENT)));
        IniWrite(kSection, "PocetAlarmov", QStringLiteral("0"), settingsFile_);
        return false;
    }
    // An empty file holds no warnings, as no count (or a count of 0) says.
    if (file.size() == 0 && (!isNumber || counted == 0))
        return true;
    AlarmFile::Contents contents;
    QString unreadable;
    if (file.open(QIODevice::ReadOnly)) {
        contents = AlarmFile::read(file);
        file.close();
    } else {
        unreadable = file.errorString();
    }
    list = contents.list;
    savedFile_ = AlarmFile::encode(list);
    // No count at all (a settings file that never had a warning) agrees with
    // a file that holds none.
    const bool countMatches = isNumber ? counted == contents.count : countText.isEmpty() && contents.count == 0;
    const bool countAgrees = countMatches && contents.whole();
    if (contents.whole() && countAgrees)
        return true;

    QStringList lines{LoadText(3500) + QStringLiteral(" \"") + alarmFile_ + u'"'};
    if (!unreadable.isEmpty())
        lines << unreadable;
    if (!contents.readable && unreadable.isEmpty())
        lines << LoadText(4201);
    if (contents.readable && !countMatches)
        lines << LoadText(4202).arg(contents.count).arg(countText.isEmpty() ? QStringLiteral("0") : countText);
    if (contents.cut)
        lines << LoadText(4203).arg(list.size() + contents.lostWarnings + 1);
    if (contents.lostWarnings > 0)
        lines << LoadText(4204).arg(contents.lostWarnings);
    if (contents.lostFields > 0)
        lines << LoadText(4205).arg(contents.lostFields);
    if (contents.readable)
        lines << LoadText(4206).arg(list.size());

    // What could not be read stays on the disk for whoever can mend it; the
    // file and the count then agree again.
    if (!contents.whole()) {
        damagedFileAside_ = keepDamagedFileAside();
        lines << (damagedFileAside_.isEmpty() ? LoadText(4208).arg(asideFailure_)
                                              : LoadText(4207).arg(damagedFileAside_));
    }
    report(lines.join(QStringLiteral("\r\n")));
    if (!mustKeepFile())
        SaveWarnings();
    return false;
}

void Warnings::report(const QString &text)
{
    if (prompter_)
        prompter_->message(text, Prompter::Buttons::Ok, Prompter::Icon::Critical);
}

QString Warnings::keepDamagedFileAside()
{
    keepFile_ = true;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    QString aside = alarmFile_ + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = alarmFile_ + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    // A rename keeps every byte and needs no room on the disk.
    if (::rename(QFile::encodeName(alarmFile_).constData(), QFile::encodeName(aside).constData()) != 0) {
        asideFailure_ = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    keepFile_ = false;
    return aside;
}

bool Warnings::mustKeepFile()
{
    // A damaged file that could not be put aside is tried again before it is
    // written over, and is never written over while it stays.
    return keepFile_ && keepDamagedFileAside().isEmpty();
}

bool Warnings::saveIfChanged()
{
    return AlarmFile::encode(list) == savedFile_ || SaveWarnings();
}

bool Warnings::SaveWarnings()
{
    const QByteArray bytes = AlarmFile::encode(list);
    FileWriteResult written =
        mustKeepFile() ? FileWriteResult{false, asideFailure_} : ReplaceFileAtomically(alarmFile_, bytes);
    // The count goes with the file: a count without its file would make the
    // next start throw the old, still good file away.
    if (written.ok && !IniWrite(kSection, "PocetAlarmov", QString::number(list.size()), settingsFile_))
        written = {false, ProfileWriteError()};
    if (written.ok) {
        savedFile_ = bytes;
        saveFailureReported_ = false;
        return true;
    }
    if (!saveFailureReported_ && prompter_) {
        saveFailureReported_ = true;
        QString text = LoadText(3780) + " \"" + alarmFile_ + "\"";
        if (!written.reason.isEmpty())
            text += "\r\n" + written.reason;
        text += "\r\n" + LoadText(3781);
        prompter_->message(text, Prompter::Buttons::Ok, Prompter::Icon::Critical);
    }
    return false;
}

int Warnings::find(const QString &identifier) const
{
    // A file from elsewhere may hold identifiers in lower case; they match too.
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].Identifier.compare(identifier, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Warnings::add(const QString &identifier, const QString &note)
{
    WarningRecord w;
    w.Identifier = identifier.toUpper();
    w.Note = note;
    list.append(w);
}

void Warnings::setWarningSound(const QString &path)
{
    WarningSound = path;
    IniWrite(kSection, "ZvukovaSignalizacia", path, settingsFile_);
}

QString Warnings::alarmSoundFile() const
{
    // A sound chosen on Windows ("C:\\WINDOWS\\Media\\ringin.wav") or one that
    // is gone must not silence the alarm.
    const QString chosen = WarningSound.trimmed();
    const QFileInfo file(chosen);
    if (chosen.isEmpty() || !file.isFile() || !file.isReadable())
        return QString::fromLatin1(kDefaultAlarmSound);
    return chosen;
}

QStringList Warnings::listLines() const
{
    QStringList lines;
    for (const WarningRecord &w : list)
        lines << w.Identifier + ' ' + w.Note;
    return lines;
}

QStringList Warnings::activeAlarmLines(const std::function<QString(const QString &identifier)> &holderOf) const
{
    // In the order the keys were seen: as text, "10.3." would come before "9.3.".
    std::vector<std::pair<double, QString>> seen;
    for (const WarningRecord &w : list) {
        if (!w.Active)
            continue;
        QString line = DateFormats::formatGeneral(DayCountToDateTime(w.LastSeen)) + ' ' + w.Identifier + ' ';
        const QString holder = holderOf ? holderOf(w.Identifier).trimmed() : QString();
        if (!holder.isEmpty() && !w.Note.startsWith(holder, Qt::CaseInsensitive))
            line += '(' + holder + ") ";
        seen.emplace_back(w.LastSeen, line + w.Note);
    }
    std::stable_sort(seen.begin(), seen.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.compare(b.second, Qt::CaseInsensitive) < 0;
    });
    QStringList lines;
    for (const auto &entry : seen)
        lines << entry.second;
    return lines;
}

void Warnings::confirmAlarms()
{
    for (WarningRecord &w : list)
        w.Active = false;
}

QString ComposeWarningNote(const KeyRecord &key)
{
    QString note = key.Owner;
    for (const QString *part : {&key.OrdinalNumber, &key.Floor, &key.ApartmentNumber}) {
        if (!part->isEmpty())
            note += ' ' + *part;
    }
    return note + ' ' + key.Note;
}
