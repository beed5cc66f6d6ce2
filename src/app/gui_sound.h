#pragma once

#include "core/sound.h"

#include <QObject>
#include <QUrl>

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

    // What the alarm player holds now: the file asked for, or the program's
    // own alarm when that file is missing or did not play.
    QUrl alarmSource() const;

private:
    QSoundEffect *effect(QSoundEffect *&slot);
    QSoundEffect *alarmEffect();
    bool wanted_ = false; // an alarm is asked for and not stopped

    QSoundEffect *alarm_ = nullptr;
    QSoundEffect *bell_ = nullptr;
};
