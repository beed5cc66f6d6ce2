#pragma once

#include "core/serial_port.h"

#include <QByteArray>
#include <QString>

// A port that records what is written and hands out what a test queues.
class FakePort : public SerialPort {
public:
    explicit FakePort(QString name = "Com2") : name_(std::move(name)) {}

    bool Opened() const override { return open; }
    QByteArray CommInput() override
    {
        QByteArray out;
        out.swap(incoming);
        return out;
    }
    void CommOutput(const QByteArray &bytes) override
    {
        if (open)
            written += bytes;
    }
    QString portname() const override { return name_; }

    bool open = true;
    QByteArray incoming;
    QByteArray written;

private:
    QString name_;
};
