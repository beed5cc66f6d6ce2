#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder for one test, with small helpers for files in it.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    // Full path of a name inside the folder.
    QString file(const QString &name) const;
    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir dir_;
};
