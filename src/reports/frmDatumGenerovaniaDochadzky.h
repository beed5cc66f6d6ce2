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

    QLineEdit *txtZaciatocnyCas;
    QLineEdit *txtKonecnyCas;
    QPushButton *OkButton;
    QPushButton *cmdCancel;
    std::array<QLabel *, 2> l{};

private:
    void checkTexts();
    void OkButton_Click();

    AppContext &ctx_;
};
