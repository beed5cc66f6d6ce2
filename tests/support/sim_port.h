#pragma once

#include "core/serial_port.h"
#include "sim/sim_line.h"

#include <memory>

class FakeClock;

// An in-memory serial port wired to the simulated devices, for fast and
// deterministic tests of the transfers.
//
//   SimPort port;                       // owns a SimLine (lock on the line, unpaced)
//   port.line().lock().setName("Oak 5");
//   port.CommOutput("@S\r\n");          // the device acts at once
//   port.advance(1);                    // 1 ms passes on the line
//   QByteArray reply = port.CommInput(); // what the device has sent by now
//
// Time on the line moves only through advance(), or, when a FakeClock is
// bound, by as much as that clock has moved since binding (checked on every
// CommInput and CommOutput), so a test's yield is "clock.advanceMs(1)" and the
// dispatcher's next poll sees what arrived meanwhile.
class SimPort : public SerialPort {
public:
    SimPort();                            // with a line of its own
    explicit SimPort(sim::SimLine &line); // on a line the test keeps
    ~SimPort() override;

    sim::SimLine &line() { return *line_; }

    // The line's time follows the clock from now on.
    void bindClock(const FakeClock *clock);
    void advance(qint64 ms);

    // A closed port reads nothing and writes nothing, like the real one.
    void setOpened(bool open) { opened_ = open; }

    bool Opened() const override { return opened_; }
    QByteArray CommInput() override;
    void CommOutput(const QByteArray &bytes) override;
    QString portname() const override { return QStringLiteral("sim"); }

    // Everything the program wrote, in order.
    QByteArray written() const { return written_; }
    void clearWritten() { written_.clear(); }

private:
    void followClock();

    std::unique_ptr<sim::SimLine> owned_;
    sim::SimLine *line_;
    const FakeClock *clock_ = nullptr;
    qint64 clockStartMs_ = 0;
    qint64 lineStartMs_ = 0;
    bool opened_ = true;
    QByteArray written_;
};
