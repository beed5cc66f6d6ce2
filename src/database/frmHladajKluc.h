#pragma once

#include <QDialog>

struct AppContext;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Finds every lock that holds a key, typed or touched on the probe. The walk
// runs on this thread and lets the window run after every folder entry, so
// the operator can cancel, close the window or touch another key meanwhile.
class frmHladajKluc : public QDialog {
    Q_OBJECT
public:
    explicit frmHladajKluc(AppContext &ctx, QWidget *parent = nullptr);
    ~frmHladajKluc() override;

    QLineEdit *txtIdentifikatorKluca;
    QPushButton *cmdHladaj;
    QPushButton *cmdPrerusitHladanie;
    QPushButton *cmdCancel;
    QLabel *lblLog;
    QListWidget *lstVysledokHladania;

    bool searching() const { return searching_; }
    // The lock the operator chose to open from a result line; empty otherwise.
    QString chosenLockFile() const { return chosenLockFile_; }

public slots:
    void done(int result) override;

private:
    void cmdHladaj_Click();
    void showWholeLine(QListWidgetItem *item);
    void setSearching(bool on);

    AppContext &ctx_;
    bool cancelRequested_ = false;
    bool closed_ = false;
    bool searching_ = false;
    QString chosenLockFile_;
};
