#pragma once

#include <QDialog>
#include <array>

struct AppContext;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the days of an attendance report. Tag is "True" after a confirmed
// interval, "False" otherwise.
class frmDatumGenerovaniaDochadzky : public QDialog {
    Q_OBJECT
public:
    explicit frmDatumGenerovaniaDochadzky(AppContext &ctx, QWidget *parent = nullptr);

    QString Tag = QStringLiteral("False");
    // Confirmed with "Export CSV..." instead of OK: the report goes into a
    // table file instead of the viewer.
    bool exportCsv = false;

    QLineEdit *txtZaciatocnyCas;
    QLineEdit *txtKonecnyCas;
    // "Shifts end by": empty, or the time at which a night's shift has ended.
    QLineEdit *txtKoniecSmien;
    QPushButton *OkButton;
    QPushButton *cmdExportCsv;
    QPushButton *cmdCancel;
    std::array<QLabel *, 3> l{};

private:
    void checkTexts();
    void OkButton_Click();

    AppContext &ctx_;
};
