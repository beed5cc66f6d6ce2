/*
 * Downloads a lock's event register, either straight from a unit with "@T=2" and "@D" or from a
 * prepared medium through the programmer with "@N". attempt drives the whole path: it checks the
 * device and the lock name, captures the read-out, turns it into a RegisterImage with CheckReadOut
 * and writes an eeprom.txt dump. It then settles the time basis, hands the image to
 * StoreDownloadedRegister, writes the new download mark and reports. The link's CaptureBuffer,
 * CaptureOn and ReplyOk are shared state, and each step resets them before it sends its command.
 */
#include "transfers/register_download.h"

#include "core/log_categories.h"
#include "register/register_append.h"
#include "storage/atomic_file.h"
#include "storage/checked_lock_write.h"
#include "storage/date_formats.h"
#include "storage/key_identifier.h"
#include "storage/lock_entry_edit.h"
#include "storage/profile_file.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

namespace {

const QString kLogPM = QStringLiteral("lblLogPM");
const QString kCrLf = QStringLiteral("\r\n");
const QString kOkLine = QStringLiteral("OK\r\n");
constexpr int kLineDigits = 32;
// Two hexadecimal digits for each byte of the register image.
constexpr int kImageDigits = RegisterImage::Size * 2;

// Why the times had to decide which events are new.
int FallbackReasonText(MarkVerdict verdict)
{
    switch (verdict) {
    case MarkVerdict::UnitChanged:
        return 4743;
    case MarkVerdict::CounterBack:
        return 4744;
    default:
        return 4742; // the file changed
    }
}

bool endsInBlankOrControl(const QString &text)
{
    // Progress is shown only when the buffer ends in a blank or control character (code 32 or
    // less), not in the middle of a digit run.
    return !text.isEmpty() && text.back().unicode() <= 32;
}

} // namespace

RegisterDownload::RegisterDownload(ReceiveDispatcher &link, Prompter &prompter, std::function<void()> yield,
                                   Setup setup)
    : UnitNamingTransfer(link, prompter, std::move(yield)), setup_(std::move(setup))
{
}

QString RegisterDownload::retryQuestion() const
{
    return LoadText(2519);
}

QString RegisterDownload::progress(int text, qsizetype length, int whole)
{
    // A rounded percentage of the expected length: for example, 1700 of 3400 characters shows the
    // text followed by ":50%".
    return LoadText(text) + QLatin1Char(':') + QString::number(qRound(100.0 * double(length) / whole)) +
           QLatin1Char('%');
}

Transfer::Outcome RegisterDownload::attempt()
{
    ui().setLog(QString());
    ui().setLabel(kLogPM, QString());
    link().ReplyOk = false;
    link().CaptureOn = true;
    link().CaptureBuffer.clear();

    const bool viaMedium = setup_.NacitajZPrenosovehoMediaFlag;
    QString unitName;
    PmHeader mediumHeader;
    Outcome stop = Outcome::Failed;
    if (viaMedium) {
        // The programmer must be on the line, and what an earlier attempt's
        // read-out is still sending must end before the header is read.
        if (!DeviceIs(Device::Programmer, &stop))
            return stop;
        // The header read here is kept in mediumHeader and compared later with the header inside
        // the read-out.
        PmHeader &header = mediumHeader;
        if (!setup_.readMediumHeader || !setup_.readMediumHeader(header))
            return Outcome::Failed;
        // Type '2' marks a medium prepared for a register; a keys medium is refused.
        if (header.MediumType != QLatin1Char('2')) {
            prompter().message(LoadText(2501), Prompter::Buttons::Ok, Prompter::Icon::Critical);
            return Outcome::Failed;
        }
        // A medium the lock has not filled yet holds no register to read.
        if (!header.DataValid) {
            prompter().message(LoadText(2502), Prompter::Buttons::Ok, Prompter::Icon::Critical);
            return Outcome::Failed;
        }
        // The lock name on the medium is checked against the lock file's code, just as a unit's
        // own name is on the direct route.
        unitName = header.LockName;
    } else {
        // "@T=2" to a programmer left on the cable would prepare its medium:
        // a unit must answer before anything is sent.
        if (!DeviceIs(Device::Unit, &stop))
            return stop;
        if (!readUnitName(&unitName))
            return Outcome::Failed;
    }

    if (!AcceptDifferentCode(prompter(), 2505, LockCode(setup_.lockFile), unitName))
        return Outcome::Failed;

    // What the header read left on the line (an "OK" after it) ends before
    // the programmer's answer to a second check.
    if (viaMedium && !DeviceIs(Device::Programmer, &stop))
        return stop;
    // A fresh capture for the read-out itself, so nothing from the name or header exchange is
    // mixed into the lines that are checked.
    link().CaptureOn = true;
    link().CaptureBuffer.clear();
    link().ReplyOk = false;
    QString lines;
    // Both readers give text that starts with the two header lines; the medium reader strips the
    // leading "#" line and the closing "OK" first.
    if (!(viaMedium ? readOutMedium(&lines) : readOutDirect(&lines)))
        return Outcome::Failed;

    ui().setLog(LoadText(2512));
    PmHeader header;
    // CheckReadOut fills `header` from the first two lines of the read-out.
    const std::optional<RegisterImage> image = CheckReadOut(lines, header);
    if (!image)
        return Outcome::Failed;
    // Another medium put on the probe after its header was read: its events
    // would go into this lock's register under this lock's key holders.
    if (viaMedium && !(header == mediumHeader)) {
        prompter().message(LoadText(4014).arg(mediumHeader.LockName.trimmed(), header.LockName.trimmed()),
                           Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return Outcome::GiveUp;
    }
    const QDateTime now = setup_.clock->now();
    // The dump is for the service technician; a folder that refuses it does
    // not stop the download, and an older dump stays whole.
    ReplaceFileAtomically(setup_.appDir + QStringLiteral("eeprom.txt"),
                          EepromDump(IniRead(kLockSection, QStringLiteral("Popis"), setup_.lockFile), now, *image));

    DateParts basis;
    QDateTime basisUtc; // the typed time of a medium names a wall-clock reading only
    if (viaMedium) {
        const std::optional<DownloadTime> when = setup_.askDownloadTime ? setup_.askDownloadTime() : std::nullopt;
        if (!when)
            return Outcome::Failed;
        // A typed time later than the present is refused before anything is stored.
        if (DownloadMoment(*when) > setup_.clock->now()) {
            prompter().message(LoadText(4104), Prompter::Buttons::Ok, Prompter::Icon::Critical);
            return Outcome::Failed;
        }
        basis = {when->year, when->month, when->day, when->hour, when->minute};
    } else {
        // A direct download dates from the present. The UTC copy is cut to whole minutes, so
        // 10:37:42 UTC becomes 10:37:00.
        basis = DateParts::fromDateTime(now);
        const QDateTime utc = now.toUTC();
        basisUtc = QDateTime(utc.date(), QTime(utc.time().hour(), utc.time().minute()), Qt::UTC);
    }

    const QString markText = IniRead(kLockSection, QString::fromLatin1(kDownloadMarkEntry), setup_.lockFile);
    const std::optional<DownloadMark> mark = ParseDownloadMark(markText);
    // An unreadable mark is logged and treated as none; an empty entry simply means there is no
    // mark.
    if (!mark && !markText.isEmpty())
        qCInfo(zorRegister()) << "register download: the download mark does not read, taken as none:" << markText;
    // A lock set to vote whose unit does not: its 15-bit counter read as 13
    // bits and two votes would put every event days early. The operator
    // hears it before anything is stored, and may store in the unit's mode.
    bool voting = setup_.HlasovaniePovolene;
    if (voting && CounterShowsNoVoting(*image)) {
        if (prompter().message(LoadText(4761).arg(image->clockReading()), Prompter::Buttons::YesNo,
                               Prompter::Icon::Warning, Prompter::Answer::No) != Prompter::Answer::Yes)
            return Outcome::GiveUp;
        // After the operator's yes, the events are stored as the unit counts them, without voting.
        voting = false;
    }
    // Three callbacks let the store talk to the operator: a log line, a yes/no warning, and a
    // three-way question where Yes meets the stored events, No keeps the read-out as read and
    // Cancel stops.
    const RegisterStoreResult stored = StoreDownloadedRegister(
        *image, voting, setup_.keys, basis, setup_.clock->now(), RegisterFileName(setup_.lockFile),
        [this](int text) { ui().setLog(LoadText(text)); },
        [this](const QString &question) {
            return prompter().message(question, Prompter::Buttons::YesNo, Prompter::Icon::Warning,
                                      Prompter::Answer::No) == Prompter::Answer::Yes;
        },
        [this](const QString &question) {
            switch (prompter().message(question, Prompter::Buttons::YesNoCancel, Prompter::Icon::Warning,
                                       Prompter::Answer::No)) {
            case Prompter::Answer::Yes:
                return DisagreementAnswer::MeetStored;
            case Prompter::Answer::No:
                return DisagreementAnswer::AsRead;
            default:
                return DisagreementAnswer::Stop;
            }
        },
        mark, basisUtc);
    // A stop chosen in one of the questions ends the attempt as GiveUp, as does a failed store
    // below, whose message names the register file.
    if (stored.stopped)
        return Outcome::GiveUp;
    if (!stored.ok) {
        prompter().message(LoadText(3750) + " \"" + RegisterFileName(setup_.lockFile) + "\"" + kCrLf + stored.error,
                           Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return Outcome::GiveUp;
    }
    // The mark is written only after the events are stored.
    if (stored.newMark)
        writeMark(*stored.newMark);
    // When times rather than the mark decided which events are new, the operator is told why; for
    // example, UnitChanged adds text 4743.
    if (stored.timesDecided)
        prompter().message(LoadText(4740) + QLatin1Char(' ') + LoadText(FallbackReasonText(stored.verdict)),
                           Prompter::Buttons::Ok, Prompter::Icon::Information);
    // A gap between the newest stored event and the oldest event read is reported with both
    // moments.
    if (stored.lost)
        prompter().message(
            LoadText(3854).arg(MomentText(stored.lost->newestStored), MomentText(stored.lost->oldestRead)),
            Prompter::Buttons::Ok, Prompter::Icon::Warning);
    if (stored.counterSuspect)
        prompter().message(LoadText(3856), Prompter::Buttons::Ok, Prompter::Icon::Warning);
    return Outcome::Success;
}

void RegisterDownload::writeMark(const DownloadMark &mark)
{
    // The events are stored already; a mark that cannot be written only
    // leaves the old one, which no longer fits the file: the next download
    // goes by the times and says so.
    LockFileAsRead asRead;
    // WriteLockChecked gets the file's bytes and fingerprint as read here, together with an edit
    // of the mark entry alone. Any outcome other than Written is only logged, and the download
    // still succeeds.
    asRead.from = ReadFileFingerprint(setup_.lockFile, &asRead.bytes);
    QString failure;
    const LockWriteOutcome outcome = WriteLockChecked(
        setup_.lockFile, asRead,
        LockEntryEdit(QString::fromLatin1(kDownloadMarkEntry), FormatDownloadMark(mark), setup_.databaseDir), nullptr,
        setup_.databaseDir, &failure);
    if (outcome != LockWriteOutcome::Written)
        qCInfo(zorRegister()) << "register download: the download mark was not written:" << int(outcome) << failure;
}

bool RegisterDownload::readUnitName(QString *name)
{
    // "@T=2" is sent with capture off. The unit must answer and the line must go quiet before
    // ReadUnitName reads its name.
    link().CaptureOn = false;
    link().ReplyOk = false;
    ui().setLog(LoadText(2503));
    SendCommand(QStringLiteral("T=2"));
    if (!WaitForReply(1.0f) || !LineSettled())
        return false;
    return ReadUnitName(name);
}

bool RegisterDownload::readOutDirect(QString *lines)
{
    // The read-out ends at an "OK" line, at DirectReplyLength characters, or after 5 seconds
    // without new characters. The deadline restarts each time the buffer grows.
    SendCommand(QStringLiteral("D"));
    const QString &buffer = link().CaptureBuffer;
    Deadline deadline = MakeDeadline(5.0f);
    qsizetype seen = 0;
    for (;;) {
        if (buffer.contains(kOkLine) || buffer.size() > DirectReplyLength - 1)
            link().ReplyOk = true;
        if (buffer.size() != seen) {
            seen = buffer.size();
            deadline = MakeDeadline(5.0f);
            if (endsInBlankOrControl(buffer))
                ui().setLog(progress(2511, seen, DirectReplyLength));
        }
        if (link().ReplyOk || DeadlinePassed(deadline))
            break;
        KeepAlive();
    }
    // Whatever came is checked; a short or garbled read-out fails there.
    *lines = buffer;
    return true;
}

bool RegisterDownload::readOutMedium(QString *lines)
{
    SendCommand(QStringLiteral("N"));
    const QString &buffer = link().CaptureBuffer;
    const bool ended = WaitForMediumReadOut(
        2509, 2510, [&buffer] { return buffer.contains(kOkLine); },
        [this, &buffer](qsizetype seen) {
            // Here the expected whole is MediumReplyLength.
            if (endsInBlankOrControl(buffer))
                ui().setLog(progress(2508, seen, MediumReplyLength));
        });
    if (!ended)
        return false;
    // A read-out of the wrong length or shape fails the attempt.
    const std::optional<QString> readOut = MediumReadOutLines(buffer);
    if (!readOut)
        return false;
    *lines = *readOut;
    return true;
}

std::optional<QString> RegisterDownload::MediumReadOutLines(const QString &reply)
{
    // The reply must be exactly MediumReplyLength characters, open with a "#" line and close with
    // "OK". Cutting the 3 leading characters and the 4 of "OK\r\n" leaves size − 7 characters of
    // lines.
    if (reply.size() != MediumReplyLength || !reply.startsWith(QStringLiteral("#\r\n")) || !reply.endsWith(kOkLine))
        return std::nullopt;
    return reply.mid(3, reply.size() - 7);
}

std::optional<RegisterImage> RegisterDownload::CheckReadOut(const QString &lines, PmHeader &header)
{
    // The first two lines, 32 digits each with CR LF between them, decode as the header; at least
    // 66 characters are needed to reach them.
    if (lines.size() < 2 * kLineDigits + 2 ||
        !DecodeMediumHeader(lines.left(kLineDigits) + lines.mid(kLineDigits + 2, kLineDigits), header))
        return std::nullopt;
    QString digits;
    digits.reserve(kImageDigits);
    qsizetype start = 0;
    // Every line, the header lines included, must be exactly 32 digits followed by CR LF. Text
    // without a final CR LF fails here because indexOf then gives −1.
    while (start < lines.size()) {
        const qsizetype end = lines.indexOf(kCrLf, start);
        if (end != start + kLineDigits)
            return std::nullopt;
        digits += QStringView(lines).mid(start, kLineDigits);
        start = end + 2;
    }
    // The joined digits must cover the whole image: kImageDigits, twice RegisterImage::Size.
    if (digits.size() != kImageDigits)
        return std::nullopt;
    bool ok = false;
    RegisterImage image;
    image.bytes = HexToBytes(digits, &ok);
    if (!ok || image.bytes.size() != RegisterImage::Size)
        return std::nullopt;
    // The write index must name one of the image's records, 0 to Records − 1.
    if (image.writeIndex() >= RegisterImage::Records)
        return std::nullopt;
    return image;
}

QByteArray RegisterDownload::EepromDump(const QString &popis, const QDateTime &now, const RegisterImage &image)
{
    // The dump holds the description, the time and a blank line, then 16 bytes per line: the
    // decimal offset after a space, padded to 14 columns, then the bytes in upper-case hex. For
    // example, offset 32 gives " 32" padded to 14 characters followed by 32 hex digits. The whole
    // text is encoded as Windows-1250.
    QString text = popis + kCrLf + DateFormats::formatGeneral(now) + kCrLf + kCrLf;
    for (int offset = 0; offset < image.bytes.size(); offset += 16) {
        text += (QLatin1Char(' ') + QString::number(offset)).leftJustified(14);
        text += QString::fromLatin1(image.bytes.mid(offset, 16).toHex().toUpper());
        text += kCrLf;
    }
    return Windows1250::encode(text);
}
