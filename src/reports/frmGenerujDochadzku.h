#pragma once

#include "reports/attendance.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

struct AppContext;
class QLabel;
class QPushButton;

// Generates the attendance report on its first showing, tells how far it has
// come and can be cancelled while it reads; then opens the report in the
// viewer and closes itself.
class frmGenerujDochadzku : public QDialog {
    Q_OBJECT
public:
    // registerFile, keys and the lock's caption are those of the current lock.
    frmGenerujDochadzku(AppContext &ctx, const QString &registerFile, const KeyList &keys, const QString &lockCaption,
                        QWidget *parent = nullptr);

    QDateTime ZaciatocnyDatum;
    QDateTime KonecnyDatum;
    std::optional<QTime> ShiftsEndBy;

    // Where the report is written: "doch.txt" beside the program.
    QString outputFile;
    // Opens the written report; false with the reason when it cannot.
    std::function<bool(const QString &report, QString *reason)> openReport;

    QLabel *lblLog;
    QPushButton *cmdCancel;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void generate();
    void setLog(const QString &text);

    AppContext &ctx_;
    AttendanceRequest request_;
    bool activated_ = false;
    bool generating_ = false;
    bool cancel_ = false;
};
