#pragma once

#include "core/clock.h"
#include "register/download_mark.h"
#include "register/register_image.h"
#include "storage/lock_file.h"
#include "transfers/download_time.h"
#include "transfers/medium_header.h"
#include "transfers/unit_name.h"

#include <QString>
#include <functional>
#include <optional>

// Reads a lock's event register, straight from its unit ("@T=2", "@S", "@D")
// or from a transfer medium on the programmer ("@N"), checks the read-out,
// dumps it to eeprom.txt and appends the new events to the lock's register
// file. Runs in frmNacitajLogger.
class RegisterDownload : public UnitNamingTransfer {
public:
    struct Setup {
        bool HlasovaniePovolene = false;           // the lock is in voting mode
        bool NacitajZPrenosovehoMediaFlag = false; // from the medium instead of a unit
        QString lockFile;                          // the current lock file
        KeyList keys{KeyRecord{}};                 // its keys, positions 1..n
        QString appDir;                            // where eeprom.txt goes, ends with "/"
        QString databaseDir;                       // the lock folder, for the checked write of the mark
        const Clock *clock = nullptr;
        // The medium's header, read in its own dialog; false when not read.
        std::function<bool(PmHeader &)> readMediumHeader;
        // When the medium copied the register; no value when the operator went back.
        std::function<std::optional<DownloadTime>()> askDownloadTime;
    };

    RegisterDownload(ReceiveDispatcher &link, Prompter &prompter, std::function<void()> yield, Setup setup);

    Outcome attempt() override;
    QString retryQuestion() const override;

    // The characters of a whole direct read-out ("@D") and of a medium reply ("@N").
    static constexpr int DirectReplyLength = 17340;
    static constexpr int MediumReplyLength = 17347;

    // A read-out without its frame: 510 lines of 32 hexadecimal characters,
    // each ended by CR LF. The image, or no value when a line is misplaced, a
    // character is not hexadecimal, the header cannot be decoded or its write
    // index lies outside the ring.
    static std::optional<RegisterImage> CheckReadOut(const QString &lines, PmHeader &header);
    // The read-out lines inside a whole medium reply: "#" CR LF, the lines,
    // "OK" CR LF, MediumReplyLength characters in all. No value otherwise.
    static std::optional<QString> MediumReadOutLines(const QString &reply);
    // The dump of a read-out: the lock's name, the PC's time, an empty line,
    // then 16 bytes a line behind their offset.
    static QByteArray EepromDump(const QString &popis, const QDateTime &now, const RegisterImage &image);

private:
    bool readUnitName(QString *name);
    bool readOutDirect(QString *lines);
    bool readOutMedium(QString *lines);
    static QString progress(int text, qsizetype length, int whole);
    void writeMark(const DownloadMark &mark);

    Setup setup_;
};
