#include "app/gui_sound.h"

#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace {

QUrl SourceOf(const QString &waveFile)
{
    if (waveFile.startsWith(QLatin1String(":/")))
        return QUrl(QLatin1String("qrc") + waveFile);
    return QUrl::fromLocalFile(waveFile);
}

} // namespace

MultimediaSound::MultimediaSound(QObject *parent) : QObject(parent) {}

MultimediaSound::~MultimediaSound() = default;

QSoundEffect *MultimediaSound::effect(QSoundEffect *&slot)
{
    if (!slot)
        slot = new QSoundEffect(this);
    return slot;
}

QSoundEffect *MultimediaSound::alarmEffect()
{
    if (alarm_)
        return alarm_;
    QSoundEffect *e = effect(alarm_);
    // A file that does not play (not a wave file, a format the sound system
    // refuses) gives way to the program's own alarm: an alarm is heard.
    connect(e, &QSoundEffect::statusChanged, this, [this, e] {
        const QUrl builtIn = SourceOf(QString::fromLatin1(kDefaultAlarmSound));
        if (e->status() != QSoundEffect::Error || e->source() == builtIn || !wanted_)
            return;
        e->setSource(builtIn);
        e->play();
    });
    return e;
}

void MultimediaSound::play(const QString &waveFile, bool loop)
{
    QSoundEffect *e = alarmEffect();
    e->stop();
    wanted_ = false;
    if (waveFile.trimmed().isEmpty())
        return;
    wanted_ = true;
    // A missing file plays the program's own alarm at once; one that fails to
    // load switches to it when its status says so.
    const bool exists =
        waveFile.startsWith(QLatin1String(":/")) ? QFile::exists(waveFile) : QFileInfo(waveFile).isFile();
    e->setSource(SourceOf(exists ? waveFile : QString::fromLatin1(kDefaultAlarmSound)));
    e->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    e->play();
}

QUrl MultimediaSound::alarmSource() const
{
    return alarm_ ? alarm_->source() : QUrl();
}

void MultimediaSound::stop()
{
    wanted_ = false;
    if (alarm_)
        alarm_->stop();
}

void MultimediaSound::bell()
{
    QSoundEffect *e = effect(bell_);
    if (e->isPlaying())
        return;
    if (e->source().isEmpty())
        e->setSource(SourceOf(QString::fromLatin1(kBellSound)));
    e->play();
}
