/*
 * Turns the simulated devices' state into an indented JSON document and back, and builds a demo
 * set-up. saveState reads the lock, the programmer and the medium through the line's accessors.
 * loadState parses and checks every value that can be wrong before it resets the lock and the
 * programmer to fresh objects and applies the file, so a rejected file leaves the line untouched.
 * addEvents fills a lock's register with reproducible random openings, and setUpDemo combines it
 * with demoKeys to give a lock with a history.
 */
#include "sim/sim_state.h"

#include "sim/sim_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>

namespace sim {

namespace {

// Written by saveState and required verbatim by loadState; a file with any other value is refused
// before anything else is read.
const char *const FormatName = "zor-sim state 1";

QJsonArray toArray(const QList<QByteArray> &ids)
{
    QJsonArray a;
    for (const QByteArray &id : ids)
        a.append(QString::fromLatin1(id));
    return a;
}

// Clears *ids first, so a failure leaves it partly filled. A missing or non-array value yields no
// keys and succeeds. Identifiers are stored upper-cased, and the count limit is checked only after
// each one has passed.
bool toKeys(const QJsonValue &v, QList<QByteArray> *ids, QString *error, const char *what)
{
    ids->clear();
    for (const QJsonValue &k : v.toArray()) {
        const QByteArray id = k.toString().toLatin1();
        if (!isKeyId(id)) {
            *error = QString("%1: \"%2\" is not a key identifier").arg(what, k.toString());
            return false;
        }
        ids->append(id.toUpper());
    }
    if (ids->size() > LockUnit::MaxKeys) {
        *error = QString("%1: more than %2 keys").arg(what).arg(LockUnit::MaxKeys);
        return false;
    }
    return true;
}

// QByteArray::fromHex skips characters that are not hex digits, so both lengths are compared: a
// text of the right length with one stray character decodes to fewer than size bytes and is
// rejected.
QByteArray fromHex(const QJsonValue &v, qsizetype size, bool *ok)
{
    const QByteArray text = v.toString().toLatin1();
    const QByteArray bytes = QByteArray::fromHex(text);
    *ok = text.size() == size * 2 && bytes.size() == size;
    return bytes;
}

} // namespace

QByteArray saveState(const SimLine &line)
{
    const LockUnit &lock = line.lock();
    QJsonObject l;
    l["name"] = QString::fromLatin1(lock.name());
    l["voting"] = lock.voting();
    l["counter"] = lock.counter();
    l["clockInHeader"] = lock.clockInHeader();
    l["transferKind"] = lock.transferKind();
    l["keys"] = toArray(lock.keys());
    l["writeIndex"] = lock.writeIndex();
    l["ring"] = QString::fromLatin1(lock.ring().toHex().toUpper());

    const MediumProgrammer &ppm = line.programmer();
    QJsonObject p;
    p["name"] = QString::fromLatin1(ppm.name());
    p["transferKind"] = ppm.transferKind();
    p["keys"] = toArray(ppm.keys());
    p["longHeaderReply"] = ppm.longHeaderReply();

    QJsonObject m;
    const SimLine::MediumPlace place = line.mediumPlace();
    // Only the medium's place and memory are saved; on loading, any place other than "none" and
    // "programmer" puts the medium in the hand.
    m["place"] = place == SimLine::MediumPlace::OnProgrammer ? "programmer"
                 : place == SimLine::MediumPlace::InHand     ? "hand"
                                                             : "none";
    if (const TransferMedium *medium = line.medium())
        m["memory"] = QString::fromLatin1(medium->memory.toHex().toUpper());

    QJsonObject root;
    root["format"] = FormatName;
    root["line"] = line.connected() == SimLine::Device::Lock ? "lock" : "programmer";
    root["paced"] = line.paced();
    root["lock"] = l;
    root["programmer"] = p;
    root["medium"] = m;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool loadState(SimLine &line, const QByteArray &json, QString *error)
{
    // Lets callers pass a null error pointer.
    QString dummy;
    if (!error)
        error = &dummy;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        *error = "not a state file: " + parseError.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    if (root["format"].toString() != FormatName) {
        *error = QString("not a state file (format is not \"%1\")").arg(FormatName);
        return false;
    }
    const QJsonObject l = root["lock"].toObject();
    const QJsonObject p = root["programmer"].toObject();
    const QJsonObject m = root["medium"].toObject();

    // Every check comes before the first change to the line, so each early return leaves it
    // exactly as it was.
    QList<QByteArray> lockKeys, ppmKeys;
    if (!toKeys(l["keys"], &lockKeys, error, "lock") || !toKeys(p["keys"], &ppmKeys, error, "programmer"))
        return false;
    bool ok = false;
    const QByteArray ring = fromHex(l["ring"], LockUnit::RegisterRecords * 3, &ok);
    if (!ok) {
        *error = "lock: the register ring must be 7620 bytes in hex";
        return false;
    }
    // A missing index reads as -1 and so fails the range check.
    const int writeIndex = l["writeIndex"].toInt(-1);
    if (writeIndex < 0 || writeIndex >= LockUnit::RegisterRecords) {
        *error = "lock: write index out of range";
        return false;
    }
    const QString place = m["place"].toString("none");
    std::optional<TransferMedium> medium;
    if (place != "none") {
        TransferMedium t;
        t.memory = fromHex(m["memory"], TransferMedium::Size, &ok);
        if (!ok) {
            *error = "medium: the memory must be 8192 bytes in hex";
            return false;
        }
        medium = t;
    }

    LockUnit &lock = line.lock();
    // Fields the file does not name fall back to a fresh lock's values, except clockInHeader,
    // which defaults to true.
    lock = LockUnit();
    lock.setName(l["name"].toString().toLatin1());
    lock.setVoting(l["voting"].toBool());
    lock.setCounter(l["counter"].toInt());
    lock.setClockInHeader(l["clockInHeader"].toBool(true));
    lock.setTransferKind(l["transferKind"].toInt());
    lock.setKeys(lockKeys);
    lock.setRing(ring);
    lock.setWriteIndex(writeIndex);

    MediumProgrammer &ppm = line.programmer();
    ppm = MediumProgrammer();
    ppm.setName(p["name"].toString().toLatin1());
    ppm.setTransferKind(p["transferKind"].toInt());
    ppm.setKeys(ppmKeys);
    ppm.setLongHeaderReply(p["longHeaderReply"].toBool());

    // With place "none" the medium is empty, and the place argument passed is InHand.
    line.setMedium(medium, place == "programmer" ? SimLine::MediumPlace::OnProgrammer : SimLine::MediumPlace::InHand);
    line.connect(root["line"].toString() == "programmer" ? SimLine::Device::Programmer : SimLine::Device::Lock);
    // A file without "paced" keeps the line's current setting.
    line.setPaced(root["paced"].toBool(line.paced()));
    return true;
}

int addEvents(LockUnit &lock, int count, double days, quint32 seed)
{
    const int keys = int(lock.keys().size());
    if (keys == 0 || count <= 0)
        return 0;
    // Consecutive events further apart than the counter's range cannot be told
    // from a wrap, so the span stays well inside it.
    const qint64 span = qBound(qint64(1), qint64(days * 1440), qint64(lock.clockRange() - 20));
    QRandomGenerator random(seed);
    QList<qint64> ages;
    for (int i = 0; i < count; ++i)
        ages.append(1 + qint64(random.bounded(double(span))));
    // Oldest first, so the events are inserted in time order.
    std::sort(ages.begin(), ages.end(), std::greater<>());
    for (const qint64 age : ages) {
        const int slot = int(random.bounded(keys));
        const int vote = lock.voting() ? int(random.bounded(4)) : 0;
        lock.insertEvent(slot, age, vote);
    }
    // Every requested event is inserted, so the result equals count.
    return count;
}

QList<QByteArray> demoKeys()
{
    QList<QByteArray> ids;
    // Family 0x01 with serials stepping by 0x010203 from a fixed base, so each call gives the same
    // eight identifiers, each with its computed CRC.
    for (quint64 i = 0; i < 8; ++i)
        ids.append(makeKeyId(0x01, 0x00000A1B2C00ull + i * 0x010203ull + 0x11));
    return ids;
}

void setUpDemo(SimLine &line)
{
    LockUnit &lock = line.lock();
    lock = LockUnit();
    lock.setName("Demo House 12");
    lock.setKeys(demoKeys());
    lock.setCounter(21000);
    // The fixed seed makes the demo register the same on every run.
    addEvents(lock, 48, 5, 12);
    line.programmer() = MediumProgrammer();
    line.newMedium();
    line.connect(SimLine::Device::Lock);
}

} // namespace sim
