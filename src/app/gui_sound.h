#pragma once

#include "core/sound.h"

#include <QObject>

class QSoundEffect;

// Sound through Qt Multimedia. Wave files are decoded and played by the sound
// system on its own; play() only hands them over and returns. The players are
// made on first use, so a program that never sounds never opens the audio
// device.
class MultimediaSound final : public QObject, public Sound {
    Q_OBJECT
public:
    explicit MultimediaSound(QObject *parent = nullptr);
    ~MultimediaSound() override;

    void play(const QString &waveFile, bool loop) override;
    void stop() override;
    void bell() override;

private:
    QSoundEffect *effect(QSoundEffect *&slot);

    QSoundEffect *alarm_ = nullptr;
    QSoundEffect *bell_ = nullptr;
};
