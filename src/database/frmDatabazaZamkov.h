#pragma once

#include "database/lock_database.h"

#include <QDialog>
#include <functional>

struct AppContext;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class ChangeFollower;

// The lock database window: browses the groups one at a time and lets the
// operator choose, create, rename and delete locks and groups.
class frmDatabazaZamkov : public QDialog {
    Q_OBJECT
public:
    frmDatabazaZamkov(AppContext &ctx, QWidget *parent = nullptr);

    // Set by the caller to the current lock's path before exec(); holds the
    // chosen lock's path afterwards (unchanged when the window was left with Back).
    QString NazovSuboruZamkov;

    // Opens the properties dialog for a lock file; replaceable so that tests
    // can record the call instead of showing a modal dialog.
    std::function<void(const QString &lockFile)> openLockProperties;
    // The key search window and the import; replaceable so that tests can
    // record the call instead of showing a modal window.
    std::function<void()> openKeySearch;
    std::function<void()> runImport;

    const QString &RelativnyAdresarAktualnejSkupiny() const { return db_.RelativnyAdresarAktualnejSkupiny; }
    void setRelativnyAdresarAktualnejSkupiny(const QString &relative);
    bool KontrolujNazovZamkuAleboSkupiny(const QString &name) const { return ::KontrolujNazovZamkuAleboSkupiny(name); }
    int VytvorAdresar(const QString &path) const { return ::VytvorAdresar(path); }

    // Refills the list from the shown group (the import calls it too).
    void FillGroupList();
    // Enables the buttons that fit the selection; the 200 ms timer calls it.
    void UpdateButtonStates();
    // Lists the shown group again when another program changed it, keeping
    // the selection; the folder watcher and a periodic check call it.
    void FollowDisk();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refill(int selectIndex = -1);
    void selectText(const QString &text);
    QVector<GroupEntry> selectedEntries() const;

    void cmdUkazSkupinuAleboZamok_Click();
    void cmdNovyZamok_Click();
    void cmdVytvorNovuSkupinu_Click();
    void cmdPremenovat_Click();
    void cmdVymazSkupinuAleboZamok_Click();
    void cmdVlastnostiZamku_Click();
    void cmdImportuj_Click();

    AppContext &ctx_;
    LockDatabase db_;
    bool opened_ = false;

    QLabel *lblRelativnaAdresa_;
    QListWidget *lstObsahSkupiny_;
    QPushButton *cmdUkazSkupinuAleboZamok_;
    QPushButton *cmdVlastnostiZamku_;
    QPushButton *cmdNovyZamok_;
    QPushButton *cmdVytvorNovuSkupinu_;
    QPushButton *cmdPremenovat_;
    QPushButton *cmdVymazSkupinuAleboZamok_;
    QPushButton *cmdHladajKluc_;
    QPushButton *cmdImportuj_;
    QPushButton *cmdCancel_;
    QTimer *Timer1_;
    ChangeFollower *follower_ = nullptr;
};
