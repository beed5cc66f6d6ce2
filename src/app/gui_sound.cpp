#include "app/gui_sound.h"

#include <QSoundEffect>
#include <QUrl>

namespace {

QUrl SourceOf(const QString &waveFile)
{
    if (waveFile.startsWith(QLatin1String(":/")))
        return QUrl(QLatin1String("qrc") + waveFile);
    return QUrl::fromLocalFile(waveFile);
}

}  // namespace

MultimediaSound::MultimediaSound(QObject *parent) : QObject(parent) {}

MultimediaSound::~MultimediaSound() = default;

QSoundEffect *MultimediaSound::effect(QSoundEffect *&slot)
{
    if (!slot)
        slot = new QSoundEffect(this);
    return slot;
}

void MultimediaSound::play(const QString &waveFile, bool loop)
{
    QSoundEffect *e = effect(alarm_);
    e->stop();
    if (waveFile.trimmed().isEmpty())
        return;
    // A source that fails to load ends in the Error status and plays nothing;
    // that is the silence we want, so there is nothing to check here.
    e->setSource(SourceOf(waveFile));
    e->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    e->play();
}

void MultimediaSound::stop()
{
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
