/*
 * Connects the SerialPort calls to a simulated line, either owned or borrowed. Before each read or
 * write, followClock moves the line to its start time plus the clock's progress since bindClock:
 * bound at line time 40 ms, a clock advanced by 15 ms puts the line at 55.
 */
#include "support/sim_port.h"

#include "support/fake_clock.h"

SimPort::SimPort() : owned_(std::make_unique<sim::SimLine>()), line_(owned_.get()) {}

SimPort::SimPort(sim::SimLine &line) : line_(&line) {}

SimPort::~SimPort() = default;

void SimPort::bindClock(const FakeClock *clock)
{
    clock_ = clock;
    if (clock_) {
        clockStartMs_ = clock_->now().toMSecsSinceEpoch();
        lineStartMs_ = line_->nowMs();
    }
}

void SimPort::advance(qint64 ms)
{
    line_->advance(ms);
}

void SimPort::followClock()
{
    if (clock_)
        line_->advanceTo(lineStartMs_ + clock_->now().toMSecsSinceEpoch() - clockStartMs_);
}

QByteArray SimPort::CommInput()
{
    followClock();
    if (!opened_)
        return {};
    return line_->takeOutput();
}

void SimPort::CommOutput(const QByteArray &bytes)
{
    followClock();
    if (!opened_ || bytes.isEmpty())
        return;
    written_ += bytes;
    line_->receive(bytes);
}
