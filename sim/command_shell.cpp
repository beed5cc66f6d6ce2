/*
 * Reads the simulator's typed commands and turns each into a change on the shared SimLine (the
 * lock unit, the medium programmer, the transfer medium and the line's timing and fault settings),
 * returning the text to print. execute splits a line into words, finds the first table row whose
 * names include the lowercased first word, and calls that row's member with the raw text and the
 * remaining words. The same table feeds helpText, so a command is added by adding one row.
 * Handlers check their words and answer an "error: " line through err when they don't fit,
 * otherwise a short confirmation. quit only sets quit_, and port works only when port_ is set.
 */
#include "sim/command_shell.h"

#include "sim/sim_state.h"
#include "sim/sim_util.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

namespace sim {

namespace {

// Every failure answer is built here, so error replies always begin with "error: " and end in a
// newline.
QString err(const QString &text)
{
    return "error: " + text + "\n";
}

// "none" 0, "no" 1, "yes" 2, "cancel" 3, or the digit; -1 when not a vote.
int parseVote(const QString &text)
{
    // The list order gives the vote numbers, matching the digits 0 to 3 also accepted: "Yes"
    // lowercases to "yes" at index 2, while "7" parses but is out of range and gives -1.
    static const QStringList names = {"none", "no", "yes", "cancel"};
    const int named = int(names.indexOf(text.toLower()));
    if (named >= 0)
        return named;
    bool ok = false;
    const int v = text.toInt(&ok);
    return (ok && v >= 0 && v <= 3) ? v : -1;
}

const char *voteName(int vote)
{
    // Masking with 3 keeps any int within the four names, so a stored vote outside 0 to 3 still
    // prints one of them instead of indexing past the array.
    static const char *const names[] = {"none", "no", "yes", "cancel"};
    return names[vote & 3];
}

QString printable(const QByteArray &name)
{
    // Names are held in the device's code page; they are converted back and quoted so leading or
    // trailing blanks of a blank-filled name stay visible.
    return "\"" + fromCodePage(name) + "\"";
}

QString outcomeText(LockUnit::MediumOutcome outcome)
{
    switch (outcome) {
    case LockUnit::MediumOutcome::NotPrepared:
        return "the lock ignored the medium (not prepared for a transfer)";
    case LockUnit::MediumOutcome::NameDiffers:
        return "the lock refused the keys: the medium carries another lock's name";
    case LockUnit::MediumOutcome::KeysTaken:
        return "the lock took the keys from the medium";
    case LockUnit::MediumOutcome::KeysCopied:
        return "the lock copied its keys onto the medium";
    case LockUnit::MediumOutcome::RegisterCopied:
        return "the lock copied its register onto the medium";
    }
    // Reached only for a value that is none of the five listed outcomes.
    return {};
}

// Only the exact lowercase words count; anything else leaves *value untouched and returns false so
// the caller prints its usage.
bool onOff(const QString &text, bool *value)
{
    if (text == "on")
        *value = true;
    else if (text == "off")
        *value = false;
    else
        return false;
    return true;
}

} // namespace

// The shell keeps a reference to the line, so the line must outlive it.
CommandShell::CommandShell(SimLine &line) : line_(line) {}

// Every command once: the words that call it, how it is written and what it
// does (lines after the first continue the explanation), and the member that
// carries it out. The help is printed from here, in this order; several rows
// may share a word when a command has several forms (medium).
const QList<CommandShell::Command> &CommandShell::commands()
{
    // The function-local static builds the table once, on first use, and execute and helpText then
    // share the same list.
    static const QList<Command> table = {
        {{"line"},
         "line lock|programmer",
         "put the lock unit or the programmer on the line",
         &CommandShell::lineCommand},
        {{"touch"},
         "touch ID|#N|new [VOTE]",
         "touch a key on the lock's probe (VOTE none|no|yes|cancel, default yes)",
         &CommandShell::touchCommand},
        {{"key"}, "key add ID|new | key clear", "change the lock's key memory by hand", &CommandShell::keyCommand},
        {{"name"}, "name TEXT", "set the lock's name (20 characters, blank-filled)", &CommandShell::nameCommand},
        {{"events"},
         "events COUNT [DAYS]",
         "add COUNT openings by random keys over the last DAYS days (default 3)",
         &CommandShell::eventsCommand},
        {{"event"},
         "event ID|#N MINUTES [VOTE]",
         "add one opening MINUTES ago (both keep the register in time order)",
         &CommandShell::eventCommand},
        {{"minute", "minutes"},
         "minute [+N|=N|none|shown]",
         "advance the minute counter by N (default 1) or set it; leave it\n"
         "out of the register header (255 255) or put it back",
         &CommandShell::minuteCommand},
        {{"reset"},
         "reset",
         "a unit reset: the counter falls back to its last multiple of ten",
         &CommandShell::resetCommand},
        {{"voting"}, "voting on|off", "switch the lock's voting mode", &CommandShell::votingCommand},
        {{"medium"},
         "medium apply|remove|carry|new",
         "put the medium on the programmer's probe, take it off,\n"
         "carry it to the lock's probe, or start with a blank one",
         &CommandShell::mediumCommand},
        {{"medium"},
         "medium stall SECONDS",
         "the next \"@A\" or \"@N\" finds the medium lifted off for a while",
         &CommandShell::mediumCommand},
        {{"medium"},
         "medium spoil valid|count",
         "validity byte 2, or a key count of 32768 or more, in the header",
         &CommandShell::mediumCommand},
        {{"medium"},
         "medium swap NAME",
         "after the next \"@F\", the medium on the probe is exchanged for\n"
         "one the lock NAME filled (same kind, other keys)",
         &CommandShell::mediumCommand},
        {{"header"},
         "header short|long|split [ok|plain]",
         "the programmer's \"@F\" answer with one leading line, two, or\n"
         "the type and the 20-character name on two lines; ok: an \"OK\"\n"
         "line follows the header",
         &CommandShell::headerCommand},
        {{"slow"},
         "slow MS|off [COMMAND]",
         "each command (or each beginning with COMMAND, e.g. V or Z=)\n"
         "takes MS before its answer starts; commands wait their turn",
         &CommandShell::slowCommand},
        {{"memory"},
         "memory N",
         "the key memory (lock and programmer) takes only N keys, so a\n"
         "further \"@Z=\" is answered \"ERR\" (memory full; default 511)",
         &CommandShell::memoryCommand},
        {{"chunk"},
         "chunk N|off",
         "output in pieces of N bytes, as a USB adapter hands it over",
         &CommandShell::chunkCommand},
        {{"port"},
         "port hangup [half]|back",
         "the port goes away (the program's end hangs up, the device and\n"
         "its --link name vanish; half: right after half a key report) or\n"
         "comes back under the same name",
         &CommandShell::portCommand},
        {{"pace"}, "pace on|off", "9600 bit/s timing of the output, or everything at once", &CommandShell::paceCommand},
        {{"fault"},
         "fault drop|garble|cut [N]|late [MS [COMMAND]]|short|lower|flip|extra|stop|resume|clear",
         "drop the next reply, garble the next line, cut the next reply\n"
         "after N characters (default half), answer the next one (or the\n"
         "next to a command beginning with COMMAND, e.g. T=) MS late\n"
         "(default 3000), take a character off a middle line of the next\n"
         "reply, send it in lower case, change a hexadecimal digit of a\n"
         "middle line, send its last line twice, stop answering, answer\n"
         "again, disarm all; \"... on COMMAND\" holds the faults back for\n"
         "the reply to a command beginning with COMMAND (e.g. on P)",
         &CommandShell::faultCommand},
        {{"show"},
         "show [lock|keys|register [N]|programmer|medium|line]",
         "what the devices hold",
         &CommandShell::showCommand},
        {{"save"}, "save FILE", "write the whole state (JSON)", &CommandShell::saveCommand},
        {{"load"}, "load FILE", "read the whole state", &CommandShell::loadCommand},
        {{"help", "?"}, "help", "this list", &CommandShell::helpCommand},
        {{"quit", "exit"}, "quit", "end the simulator", &CommandShell::quitCommand},
    };
    return table;
}

QString CommandShell::helpText()
{
    // The explanations start in one column; a longer form gets a line of its own.
    constexpr qsizetype column = 28;
    const QString indent(column, u' ');
    QString text;
    for (const Command &c : commands()) {
        const QStringList lines = QString::fromUtf8(c.help).split(u'\n');
        const QString usage = QString::fromUtf8(c.usage);
        // Usages shorter than the 28-character column are padded and followed by their
        // explanation, as with "voting on|off"; a longer one such as the fault usage is printed
        // alone and its explanation starts on the next line, indented 28 blanks.
        if (usage.size() < column)
            text += usage.leftJustified(column) + lines.first() + u'\n';
        else
            text += usage + u'\n' + indent + lines.first() + u'\n';
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += indent + lines.at(i) + u'\n';
    }
    return text;
}

QString CommandShell::execute(const QString &text)
{
    // simplified collapses runs of blanks, so "touch   #2  no" gives the words touch, #2 and no; a
    // blank line gives no words and an empty answer.
    const QStringList args = text.simplified().split(' ', Qt::SkipEmptyParts);
    if (args.isEmpty())
        return {};
    // Only the command word is lowercased; arguments keep their case. The first matching row wins,
    // so all four medium rows reach mediumCommand through the first.
    const QString word = args.first().toLower();
    for (const Command &c : commands())
        if (c.names.contains(word))
            return (this->*c.run)(text, args.mid(1));
    return err("unknown command \"" + word + "\" (try help)");
}

QString CommandShell::helpCommand(const QString &, const QStringList &)
{
    return helpText();
}

QString CommandShell::quitCommand(const QString &, const QStringList &)
{
    quit_ = true;
    return "bye\n";
}

// These members only adapt the table's signature to the helpers that take the words alone.
QString CommandShell::showCommand(const QString &, const QStringList &rest)
{
    return show(rest);
}

QString CommandShell::touchCommand(const QString &, const QStringList &rest)
{
    return touch(rest);
}

QString CommandShell::keyCommand(const QString &, const QStringList &rest)
{
    return key(rest);
}

QString CommandShell::eventCommand(const QString &, const QStringList &rest)
{
    return event(rest);
}

QString CommandShell::mediumCommand(const QString &, const QStringList &rest)
{
    return medium(rest);
}

QString CommandShell::faultCommand(const QString &, const QStringList &rest)
{
    return fault(rest);
}

QString CommandShell::lineCommand(const QString &, const QStringList &rest)
{
    const QString which = rest.value(0).toLower();
    // The words opj and ppm are accepted as well as lock and programmer.
    if (which == "lock" || which == "opj")
        line_.connect(SimLine::Device::Lock);
    else if (which == "programmer" || which == "ppm")
        line_.connect(SimLine::Device::Programmer);
    else
        return err("line lock|programmer");
    // The answer reads back what the line reports as connected rather than echoing the request.
    return QString("on the line: %1\n").arg(line_.connected() == SimLine::Device::Lock ? "lock" : "programmer");
}

QString CommandShell::nameCommand(const QString &text, const QStringList &)
{
    // The name as typed after the word, inner blanks and all.
    const QString name = text.simplified().section(u' ', 1);
    // simplified has already collapsed inner blank runs to one, so "name  North   Gate" sets
    // "North Gate"; a bare "name" passes an empty string.
    line_.lock().setName(toCodePage(name));
    return "lock name " + printable(line_.lock().name()) + "\n";
}

QString CommandShell::eventsCommand(const QString &, const QStringList &rest)
{
    // okDays starts true because DAYS is optional: with only COUNT given, days stays 3.0 and only
    // COUNT is checked, so "events 50 0.5" spreads 50 openings over the last half day.
    bool ok = false, okDays = true;
    const int count = rest.value(0).toInt(&ok);
    const double days = rest.size() > 1 ? rest.at(1).toDouble(&okDays) : 3.0;
    if (!ok || count <= 0 || !okDays || days <= 0)
        return err("events COUNT [DAYS]");
    // seed_ advances on every call, so repeated events commands never reuse a seed.
    const int added = addEvents(line_.lock(), count, days, seed_++);
    if (added == 0)
        return err("the lock has no keys");
    return QString("%1 events added, write index %2\n").arg(added).arg(line_.lock().writeIndex());
}

QString CommandShell::minuteCommand(const QString &, const QStringList &rest)
{
    // With no word the default "+1" advances one minute. The prefix is stripped before parsing:
    // "+5" and "5" both advance five, "=120" sets the counter to 120, and "-3" parses but fails
    // the n < 0 test.
    const QString arg = rest.value(0, "+1");
    if (arg == "none" || arg == "shown") {
        line_.lock().setClockInHeader(arg == "shown");
        return QString("minute counter %1 the register header\n").arg(arg == "shown" ? "in" : "left out of");
    }
    bool ok = false;
    const int n = arg.mid(arg.startsWith('+') || arg.startsWith('=') ? 1 : 0).toInt(&ok);
    if (!ok || n < 0)
        return err("minute [+N|=N]");
    if (arg.startsWith('='))
        line_.lock().setCounter(n);
    else
        line_.lock().advanceMinutes(n);
    return QString("minute counter %1\n").arg(line_.lock().counter());
}

QString CommandShell::resetCommand(const QString &, const QStringList &)
{
    line_.lock().resetUnit();
    // The counter is read after resetUnit, so the answer shows where the reset left it.
    return QString("unit reset: minute counter back to %1\n").arg(line_.lock().counter());
}

QString CommandShell::votingCommand(const QString &, const QStringList &rest)
{
    bool on = false;
    if (!onOff(rest.value(0), &on))
        return err("voting on|off");
    line_.lock().setVoting(on);
    return QString("voting mode %1\n").arg(on ? "on" : "off");
}

QString CommandShell::headerCommand(const QString &, const QStringList &rest)
{
    static const QStringList forms = {"short", "long", "split"};
    const QString form = rest.value(0);
    // The second word defaults to plain, so "header long" means two leading lines and no OK line;
    // form words are compared case-sensitively.
    const QString tail = rest.value(1, "plain");
    if (!forms.contains(form) || (tail != "ok" && tail != "plain"))
        return err("header short|long|split [ok|plain]");
    // Any accepted form that is neither long nor split maps to Short.
    line_.programmer().setHeaderLead(form == "long"    ? MediumProgrammer::HeaderLead::Long
                                     : form == "split" ? MediumProgrammer::HeaderLead::Split
                                                       : MediumProgrammer::HeaderLead::Short);
    line_.programmer().setHeaderOkLine(tail == "ok");
    return "header reply " + form + (tail == "ok" ? ", then OK" : QString()) + "\n";
}

QString CommandShell::slowCommand(const QString &, const QStringList &rest)
{
    bool ok = false;
    const QString arg = rest.value(0);
    // off maps to 0 without parsing, which leaves ok false, so the test below lets it through by
    // name. "slow 500 z=" slows only commands beginning with Z=, since the prefix is upper-cased;
    // with no prefix an empty one is passed.
    const qint64 ms = arg == "off" ? 0 : arg.toLongLong(&ok);
    if ((!ok && arg != "off") || ms < 0)
        return err("slow MS|off [COMMAND]");
    line_.setProcessingMs(ms, rest.value(1).toLatin1().toUpper());
    return line_.processingText() + "\n";
}

QString CommandShell::memoryCommand(const QString &, const QStringList &rest)
{
    bool ok = false;
    const int n = rest.value(0).toInt(&ok);
    // The limit is checked against LockUnit::MaxKeys and then applied to lock and programmer
    // alike, so this command gives both memories the same capacity.
    if (!ok || n < 0 || n > LockUnit::MaxKeys)
        return err(QString("memory N (0 to %1)").arg(LockUnit::MaxKeys));
    line_.lock().setCapacity(n);
    line_.programmer().setCapacity(n);
    return QString("key memory takes %1 keys\n").arg(n);
}

QString CommandShell::chunkCommand(const QString &, const QStringList &rest)
{
    bool ok = false;
    const int n = rest.value(0) == "off" ? 0 : rest.value(0).toInt(&ok);
    // As with slow, off becomes 0 by name; 0 means no chunking, any positive N sets the piece
    // size.
    if ((!ok && rest.value(0) != "off") || n < 0)
        return err("chunk N|off");
    line_.setChunk(n);
    return n == 0 ? QString("output in no particular pieces\n") : QString("output in pieces of %1 bytes\n").arg(n);
}

QString CommandShell::portCommand(const QString &, const QStringList &rest)
{
    const QString what = rest.value(0);
    // Without a port every port form is refused, before its words are checked.
    if (!port_)
        return err("no port to switch here");
    if (what == "hangup" && rest.value(1) == "half") {
        // A key touched as the adapter is pulled: half its report gets out.
        line_.sendRaw("K=" + makeKeyId(0x01, 0x4242).left(7));
        // sendRaw queues the partial report first, so the hang-up is armed behind output already
        // waiting to go.
        return port_->hangUpAfterOutput();
    }
    if (what == "hangup")
        return port_->hangUp();
    if (what == "back")
        return port_->comeBack();
    return err("port hangup|back");
}

QString CommandShell::paceCommand(const QString &, const QStringList &rest)
{
    bool on = false;
    if (!onOff(rest.value(0), &on))
        return err("pace on|off");
    line_.setPaced(on);
    return QString("output %1\n").arg(on ? "paced at 9600 bit/s" : "unpaced");
}

QString CommandShell::saveCommand(const QString &, const QStringList &rest)
{
    if (rest.isEmpty())
        return err("save FILE");
    // The remaining words are joined with single blanks so a file name with spaces works.
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the earlier file as it was.
    QSaveFile file(rest.join(' '));
    if (!file.open(QIODevice::WriteOnly) || file.write(saveState(line_)) < 0 || !file.commit())
        return err("cannot write " + file.fileName() + ": " + file.errorString());
    return "saved " + file.fileName() + "\n";
}

QString CommandShell::loadCommand(const QString &, const QStringList &rest)
{
    if (rest.isEmpty())
        return err("load FILE");
    QFile file(rest.join(' '));
    if (!file.open(QIODevice::ReadOnly))
        return err("cannot read " + file.fileName() + ": " + file.errorString());
    QString why;
    // loadState reports its reason through why, which the error prefixes with the file name.
    if (!loadState(line_, file.readAll(), &why))
        return err(file.fileName() + ": " + why);
    return "loaded " + file.fileName() + "\n";
}

// #N is one-based against the lock's current key list: "#3" on a lock with five keys gives slot 2,
// and "#0" or "#6" is refused. Any other word is looked up by slotOf. On failure the result is
// negative and *error is filled, so error must not be null.
int CommandShell::slotFromArg(const QString &arg, QString *error) const
{
    const QList<QByteArray> keys = line_.lock().keys();
    if (arg.startsWith('#')) {
        bool ok = false;
        const int n = arg.mid(1).toInt(&ok);
        if (!ok || n < 1 || n > keys.size()) {
            *error = QString("no key %1 (the lock has %2)").arg(arg).arg(keys.size());
            return -1;
        }
        return n - 1;
    }
    const int slot = line_.lock().slotOf(arg.toLatin1());
    if (slot < 0)
        *error = "the key " + arg + " is not in the lock";
    return slot;
}

QString CommandShell::touch(const QStringList &args)
{
    if (args.isEmpty())
        return err("touch ID|#N|new [VOTE]");
    QByteArray id;
    const QString what = args.first();
    if (what == "new") {
        // new keeps the low 48 bits of a random 64-bit number and builds an identifier from it
        // with 0x01 through makeKeyId.
        id = makeKeyId(0x01, QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull);
    } else if (what.startsWith('#')) {
        QString why;
        const int slot = slotFromArg(what, &why);
        if (slot < 0)
            return err(why);
        id = line_.lock().keys().at(slot);
    } else if (isKeyId(what.toLatin1())) {
        // A typed identifier is sent upper-cased once isKeyId accepts it.
        id = what.toLatin1().toUpper();
    } else {
        return err("\"" + what + "\" is not a key identifier");
    }
    int vote = LockUnit::VoteYes;
    // The assignment inside the condition stores the parsed vote; without a second word the vote
    // stays VoteYes, and a bad one returns before anything is touched.
    if (args.size() > 1 && (vote = parseVote(args.at(1))) < 0)
        return err("vote none|no|yes|cancel");
    const QByteArray sent = line_.touch(id, vote);
    QString answer = QString::fromLatin1(sent.trimmed());
    // The line returns what would have been sent even when the programmer is connected, so the
    // answer shows it with a note that it did not go out.
    if (line_.connected() != SimLine::Device::Lock)
        answer += " (not sent: the programmer is on the line)";
    return answer + "\n";
}

QString CommandShell::key(const QStringList &args)
{
    LockUnit &lock = line_.lock();
    const QString what = args.value(0);
    if (what == "clear") {
        lock.setKeys({});
        return "key memory cleared\n";
    }
    // add needs exactly one more word; "new" makes a random identifier as touch does, other words
    // go as typed and addKey decides whether they are accepted. The reported #N is the list's new
    // size.
    if (what == "add" && args.size() == 2) {
        const QByteArray id = args.at(1) == "new"
                                  ? makeKeyId(0x01, QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull)
                                  : args.at(1).toLatin1();
        if (!lock.addKey(id))
            return err("not added (no identifier, or the memory is full)");
        return QString("key #%1 %2\n").arg(lock.keys().size()).arg(QString::fromLatin1(id.toUpper()));
    }
    return err("key add ID|new | key clear");
}

QString CommandShell::event(const QStringList &args)
{
    if (args.size() < 2)
        return err("event ID|#N MINUTES [VOTE]");
    QString why;
    const int slot = slotFromArg(args.at(0), &why);
    if (slot < 0)
        return err(why);
    bool ok = false;
    const int minutes = args.at(1).toInt(&ok);
    if (!ok || minutes < 0)
        return err("MINUTES must be a whole number, 0 or more");
    int vote = LockUnit::VoteYes;
    if (args.size() > 2 && (vote = parseVote(args.at(2))) < 0)
        return err("vote none|no|yes|cancel");
    LockUnit &lock = line_.lock();
    // insertEvent returns the register position written, or a negative value when a full register
    // holds only newer records; "event #1 30 no" places key 1's opening 30 minutes back and
    // reports its minute counter value.
    const int p = lock.insertEvent(slot, minutes, vote);
    if (p < 0)
        return err("the full register holds only newer events; this one would be overwritten already");
    return QString("record %1: key #%2 at minute %3\n").arg(p).arg(slot + 1).arg(lock.record(p).clock);
}

QString CommandShell::medium(const QStringList &args)
{
    const QString what = args.value(0);
    if (what == "apply") {
        if (!line_.applyMedium())
            return err(line_.mediumPlace() == SimLine::MediumPlace::OnProgrammer ? "the medium is already applied"
                                                                                 : "there is no medium (medium new)");
        return "medium applied to the programmer's probe\n";
    }
    if (what == "remove") {
        if (!line_.removeMedium())
            return err("the medium is not on the programmer's probe");
        return "medium removed\n";
    }
    if (what == "carry") {
        // An empty result means there was no medium; otherwise it says what the lock did with it.
        const auto outcome = line_.carryMedium();
        if (!outcome)
            return err("there is no medium (medium new)");
        // The operator types this moment in when the register reaches the PC.
        const QDateTime at = QDateTime::currentDateTime();
        // The fields are not zero-padded, so a minute of 7 prints as 7, not 07.
        return outcomeText(*outcome) + " at " +
               QString("%1.%2.%3-%4:%5:%6")
                   .arg(at.date().day())
                   .arg(at.date().month())
                   .arg(at.date().year())
                   .arg(at.time().hour())
                   .arg(at.time().minute())
                   .arg(at.time().second()) +
               "\n";
    }
    if (what == "new") {
        line_.newMedium();
        return "a blank medium is in hand\n";
    }
    if (what == "swap") {
        // The name is every word after swap joined by single blanks; it takes effect only after
        // the next @F, and the answer shows the name as fixName adjusts it.
        const QString name = args.mid(1).join(' ');
        if (name.isEmpty())
            return err("medium swap NAME");
        line_.swapMediumAfter("F", toCodePage(name));
        return "after the next \"@F\" the medium becomes one of " + printable(fixName(toCodePage(name))) + "\n";
    }
    if (what == "stall") {
        bool ok = false;
        // SECONDS may be fractional: 1.5 becomes 1500 ms for stallNext.
        const double seconds = args.value(1).toDouble(&ok);
        if (!ok || seconds <= 0)
            return err("medium stall SECONDS");
        line_.programmer().stallNext(qint64(seconds * 1000));
        return QString("the next \"@A\" or \"@N\" finds the medium lifted off for %1 s\n").arg(seconds);
    }
    if (what == "spoil") {
        // Byte 26 (validity) = 2, or the high byte of the key count (byte 22) = 128.
        const QString how = args.value(1);
        bool done = false;
        // patchMedium takes zero-based offsets, so 25 and 21 are the 26th and 22nd bytes; it
        // returns false when there is no medium.
        if (how == "valid")
            done = line_.patchMedium(25, '\x02');
        else if (how == "count")
            done = line_.patchMedium(21, char(0x80));
        else
            return err("medium spoil valid|count");
        if (!done)
            return err("there is no medium (medium new)");
        return "medium header spoilt (" + how + ")\n";
    }
    return err("medium apply|remove|carry|new|stall SECONDS|spoil valid|count");
}

QString CommandShell::fault(const QStringList &given)
{
    // "... on COMMAND" holds the fault back for the reply to that command.
    QStringList args = given;
    // The suffix is recognised only with three or more words: "fault drop on p" aims at commands
    // beginning with P and leaves just drop, while "fault on P" alone falls through to the usage
    // error.
    if (args.size() >= 3 && args.at(args.size() - 2).toLower() == "on") {
        line_.aimFaultsAt(args.last().toLatin1().toUpper());
        args = args.mid(0, args.size() - 2);
    }
    const QString what = args.value(0);
    bool ok = true;
    if (what == "drop") {
        line_.dropNextReply();
    } else if (what == "garble") {
        line_.garbleNextLine();
    } else if (what == "cut") {
        // Without N, -1 is passed, which the help describes as cutting half the reply; a given N
        // must be 0 or more.
        const int n = args.size() > 1 ? args.at(1).toInt(&ok) : -1;
        if (!ok || (args.size() > 1 && n < 0))
            return err("fault cut [N]");
        line_.cutNextReply(n);
    } else if (what == "late") {
        // Without MS the line's DefaultLateMs is used; MS must be positive and at most one COMMAND
        // word may follow it.
        const qint64 ms = args.size() > 1 ? args.at(1).toLongLong(&ok) : SimLine::DefaultLateMs;
        if (!ok || ms <= 0 || args.size() > 3)
            return err("fault late [MS [COMMAND]]");
        line_.delayNextReply(ms, args.value(2).toLatin1().toUpper());
    } else if (what == "lower") {
        line_.lowerNextReply();
    } else if (what == "flip") {
        line_.flipNextReplyDigit();
    } else if (what == "extra") {
        line_.repeatNextReplyLine();
    } else if (what == "short") {
        line_.shortenNextReplyLine();
    } else if (what == "stop") {
        // stop and resume switch silence on and off instead of arming a fault for one reply.
        line_.setSilent(true);
    } else if (what == "resume") {
        line_.setSilent(false);
    } else if (what == "clear") {
        line_.clearFaults();
    } else {
        return err("fault drop|garble|cut [N]|late [MS [COMMAND]]|short|lower|flip|extra|stop|resume|clear");
    }
    // Every accepted form answers with the faults armed after the change.
    const QStringList armed = line_.armedFaults();
    return "faults: " + (armed.isEmpty() ? QString("none") : armed.join(", ")) + "\n";
}

QString CommandShell::show(const QStringList &args) const
{
    // With no word, everything under "all" is listed: line, lock, programmer and medium. keys and
    // register appear only when named. An unknown word fills no section, so out stays empty and
    // the usage error comes back.
    const QString what = args.value(0, "all");
    const LockUnit &lock = line_.lock();
    QString out;
    if (what == "all" || what == "line") {
        const QStringList armed = line_.armedFaults();
        out += QString("line: %1 on the line, output %2, faults: %3, %4\n")
                   .arg(line_.connected() == SimLine::Device::Lock ? "lock" : "programmer",
                        line_.paced() ? "paced" : "unpaced", armed.isEmpty() ? QString("none") : armed.join(", "),
                        line_.processingText());
    }
    if (what == "all" || what == "lock") {
        out +=
            QString(
                "lock: name %1, %2 keys, voting %3, minute counter %4 of %5%8, register %6 records, write index %7\n")
                .arg(printable(lock.name()))
                .arg(lock.keys().size())
                .arg(lock.voting() ? "on" : "off")
                .arg(lock.counter())
                .arg(lock.clockRange())
                .arg(lock.recordCount())
                .arg(lock.writeIndex())
                .arg(lock.clockInHeader() ? "" : " (left out of the header)");
    }
    if (what == "keys") {
        const QList<QByteArray> keys = lock.keys();
        for (int i = 0; i < keys.size(); ++i)
            out += QString("#%1 %2\n").arg(i + 1).arg(QString::fromLatin1(keys.at(i)));
        if (keys.isEmpty())
            out += "no keys\n";
    }
    if (what == "register") {
        bool ok = false;
        // N defaults to 10 and is capped at the record count, so "show register 50" on a lock with
        // 12 records lists 12.
        int n = args.value(1).toInt(&ok);
        if (!ok || n <= 0)
            n = 10;
        n = qMin(n, lock.recordCount());
        const QList<LockUnit::Aged> aged = lock.recordsNewestFirst();
        for (int i = 1; i <= n; ++i) {
            // The position counts back from writeIndex with wrap-around; adding RegisterRecords
            // before the remainder keeps it non-negative, so with writeIndex 0 the newest record
            // is at RegisterRecords - 1.
            const int p = (lock.writeIndex() - i + LockUnit::RegisterRecords) % LockUnit::RegisterRecords;
            const LockUnit::Record r = aged.at(i - 1).record;
            const qint64 age = aged.at(i - 1).age;
            // A record whose slot lies past the current key list, for example after key clear,
            // prints ? for its key.
            QString keyText = r.slot < lock.keys().size() ? QString::fromLatin1(lock.keys().at(r.slot)) : QString("?");
            // The vote is added only in voting mode.
            out += QString("record %1: key #%2 %3, minute %4 (%5 min ago)%6\n")
                       .arg(p)
                       .arg(r.slot + 1)
                       .arg(keyText)
                       .arg(r.clock)
                       .arg(age)
                       .arg(lock.voting() ? QString(", vote %1").arg(voteName(r.vote)) : QString());
        }
        if (n == 0)
            out += "the register is empty\n";
    }
    if (what == "all" || what == "programmer") {
        const MediumProgrammer &ppm = line_.programmer();
        out += QString("programmer: name %1, %2 keys, transfer kind %3%4\n")
                   .arg(printable(ppm.name()))
                   .arg(ppm.keys().size())
                   .arg(ppm.transferKind())
                   .arg(ppm.busy() ? ", waiting for the medium" : "");
    }
    if (what == "all" || what == "medium") {
        const TransferMedium *m = line_.medium();
        const SimLine::MediumPlace place = line_.mediumPlace();
        if (!m) {
            out += "medium: none\n";
        } else {
            const MediumHeader h = m->header();
            // A type byte below a blank prints as its number, and NUL bytes in the first 20 name
            // characters print as blanks, so an unfilled header still prints on one line.
            out += QString("medium: %1, type %2, name %3, %4 keys, register index %5, %6\n")
                       .arg(place == SimLine::MediumPlace::OnProgrammer ? "on the programmer" : "in hand")
                       .arg(h.type >= ' ' ? QString(QChar(h.type)) : QString::number(int(h.type)))
                       .arg(printable(h.name.left(20).replace('\0', ' ')))
                       .arg(h.keyCount)
                       .arg(h.registerIndex)
                       .arg(h.valid ? "valid" : "not valid");
        }
    }
    // Reached empty only for a word no section answers, since every named section adds at least
    // one line.
    if (out.isEmpty())
        return err("show [lock|keys|register [N]|programmer|medium|line]");
    return out;
}

} // namespace sim
