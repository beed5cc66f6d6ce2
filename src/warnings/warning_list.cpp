#include "warnings/warning_list.h"

#include "core/prompter.h"
#include "core/sound.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"
#include "warnings/alarm_file.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace {

constexpr const char *kSection = "Inicializacia";

}  // namespace

Warnings::Warnings(const QString &settingsFile, const QString &alarmFile, Prompter *prompter)
    : settingsFile_(settingsFile), alarmFile_(alarmFile), prompter_(prompter)
{
}

bool Warnings::LoadWarnings()
{
    list.clear();
    WarningSound = IniRead(kSection, "ZvukovaSignalizacia", settingsFile_);
    bool isNumber = false;
    const qint32 n = IniRead(kSection, "PocetAlarmov", settingsFile_).trimmed().toInt(&isNumber);
    if (!isNumber || n == 0)
        return true;

    QFile file(alarmFile_);
    std::optional<WarningList> read;
    if (file.open(QIODevice::ReadOnly))
        read = AlarmFile::read(file, n);
    if (!read) {
        if (prompter_)
            prompter_->message(LoadText(3500), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return false;
    }
    list = std::move(*read);
    return true;
}

bool Warnings::SaveWarnings()
{
    QSaveFile file(alarmFile_);
    bool written = file.open(QIODevice::WriteOnly);
    if (written)
        written = file.write(AlarmFile::encode(list)) >= 0;
    if (written)
        written = file.commit();
    // The count goes with the file: a count without its file would make the
    // next start throw the old, still good file away.
    if (written)
        written = IniWrite(kSection, "PocetAlarmov", QString::number(list.size()), settingsFile_);
    if (written) {
        saveFailureReported_ = false;
        return true;
    }
    if (!saveFailureReported_ && prompter_) {
        saveFailureReported_ = true;
        QString text = LoadText(3780) + " \"" + alarmFile_ + "\"";
        if (!file.errorString().isEmpty())
            text += "\r\n" + file.errorString();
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
    const QString chosen = WarningSound.trimmed();
    return chosen.isEmpty() ? QString::fromLatin1(kDefaultAlarmSound) : chosen;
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
    QStringList lines;
    for (const WarningRecord &w : list) {
        if (!w.Active)
            continue;
        QString line = DateFormats::formatGeneral(DayCountToDateTime(w.LastSeen)) + ' ' + w.Identifier + ' ';
        const QString holder = holderOf ? holderOf(w.Identifier).trimmed() : QString();
        if (!holder.isEmpty() && !w.Note.startsWith(holder, Qt::CaseInsensitive))
            line += '(' + holder + ") ";
        lines << line + w.Note;
    }
    return SortedAsText(lines);
}

void Warnings::confirmAlarms()
{
    for (WarningRecord &w : list)
        w.Active = false;
}

QStringList SortedAsText(QStringList lines)
{
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return lines;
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
