#pragma once

#include "core/clock.h"
#include "core/prompter.h"
#include "core/serial_port.h"
#include "core/sound.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ReceiveDispatcher;
class Warnings;

// The process-wide values fixed by start-up and read everywhere. Start-up makes
// one; tests make their own on a temporary folder.
struct AppContext {
    QString AppDir;        // folder of the executable, ends with "/"
    QString SettingsFile;  // AppDir + "ModulZOR.INI"
    QString AlarmFile;     // AppDir + "alarm"
    QString DatabaseDir;   // AppDir + "DBZamkov", no trailing "/"
    QStringList VoteTexts; // texts 3501..3504
    bool NoLockNameOnSend = false;
    bool OverPoOdoslani = false; // compare with the unit after every direct send

    std::unique_ptr<SerialPort> SerialLink;

    Prompter *prompter = nullptr;
    Clock *clock = nullptr;
    ReceiveDispatcher *dispatcher = nullptr;
    // The alarm sound and the transfer dialogs' bell; null plays nothing.
    Sound *sound = nullptr;
    // WarningList and WarningSound, loaded by start-up; null when none were loaded.
    Warnings *warnings = nullptr;

    // Opens a port by its stored name; on failure returns null and sets the
    // failure text ("The hardware is not available", ...).
    std::function<std::unique_ptr<SerialPort>(const QString &name, QString *failureText)> openPort;

    // Lets the rest of the program run once while a transfer waits.
    std::function<void()> yield;

    // Told about a new SerialLink before the old port is closed, so that the
    // receive path stops watching the old one first.
    std::function<void(SerialPort *newLink)> serialLinkReplaced;

    // Makes port the SerialLink and closes the old one afterwards.
    void replaceSerialLink(std::unique_ptr<SerialPort> port)
    {
        std::unique_ptr<SerialPort> old = std::move(SerialLink);
        SerialLink = std::move(port);
        if (serialLinkReplaced)
            serialLinkReplaced(SerialLink.get());
        old.reset();
    }
};
