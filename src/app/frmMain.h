#pragma once

#include "core/app_context.h"
#include "serial/frmCommDebug.h"
#include "storage/current_lock.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

class EventWatching;
class EventsPicture;
class KeyListEditor;
class LinkPoller;
class LinkReconnector;
struct RegisterDownloadWindows;

// The program's one main window: the current lock with its keys, every
// function as a button, and the three layouts (direct, programmer, watching).
class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(AppContext &ctx, QWidget *parent = nullptr);
    ~frmMain() override;

    // The current lock: its path (NazovSuboruZamkov), name and keys.
    CurrentLock lock;
    bool AlarmFlag = false;

    void SaveUdajeZamku();
    void VypisKluce();
    // A key touched on the probe of the connected unit.
    void KulcsotErintettekAModulhoz(const QString &identifier);
    // The identifier of the last touch that was taken, in upper case.
    QString lastTouchedKey() const;
    // Events, warnings and the alarm window.
    EventWatching *watching() const { return watching_; }

    void LoadCurrentLock();
    void ShowKeyCount();
    void RefreshLockState();
    void UpdateCaption();
    // Loading: captions from the text table, the current lock and its keys.
    void LoadWindow();
    // The database window's button: choose the current lock, then reload.
    void OpenLockDatabase();
    void OpenCommDebug();
    // Every key with its last use, from the lock's register.
    void OpenKeyActivity();
    // Who changed which key or detail of the current lock, newest first.
    void OpenLockHistory();
    // The archive window: archive, restore or export the current lock.
    void OpenArchive();
    // The register buttons: straight from the unit, or from the transfer medium.
    void DownloadRegisterClicked(bool viaMedium);
    frmCommDebug *commDebugWindow() const { return commDebug_.data(); }
    KeyListEditor *keyEditor() const { return keyEditor_.get(); }

    QLabel *lblDBPopis;
    QPushButton *cmdDatabazaZamkov;
    QLabel *lblZakazanePoslatNazovZamku;
    QLabel *lblSpojenie; // whether the serial line is connected
    QLabel *lblBezZamku; // what to do while no lock is open
    QPushButton *cmdStatistikaHlasovania;
    QPushButton *cmdArchivacia;
    QPushButton *cmdUkazZaznamnik;
    QGroupBox *fraKluceNaZamku;
    QListWidget *lstKluceNaZamku;
    QLabel *lblPocetKlucov;
    QPushButton *cmdPridajKluc;
    QPushButton *cmdVymazKluc;
    QPushButton *cmdZmenPoznamku;
    QPushButton *cmdVytlacKluce;
    QPushButton *cmdPridajDoAlarmov;
    // The key list's further functions: CSV import and export, key activity, history.
    QPushButton *cmdKeyFunctions;
    QMenu *mnuKeyFunctions;
    QPushButton *cmdDochadzka;
    QPushButton *cmdVarovania;
    QPushButton *chkSledovanie; // check box shown as a button
    QPushButton *chkPouzitProgramatorPrenosovehoMedia;
    QPushButton *cmdKonfiguraciaProgramu;
    QPushButton *cmdExit;
    QGroupBox *fraStandardneFunkcie;
    QPushButton *cmdPosliKlucePriamo;
    QPushButton *cmdNacitajZaznamnikPriamo;
    QPushButton *cmdNacitajKlucePriamo;
    QPushButton *cmdPorovnajSoZamkom;
    QGroupBox *fraFunkcieProgramatoraPM;
    QPushButton *cmdPrenosKlucovNaPM;
    QPushButton *cmdNacitajZaznmnikZPM;
    QPushButton *cmdNacitajKluceZPM;
    QPushButton *cmdPripravPMNaPrenosZaznamnika;
    QPushButton *cmdPripravaPMNaNacitanieKlucov;
    QGroupBox *fraSledovanieUdalosti;
    EventsPicture *picUdalosti;
    QTimer *timAlarm;

    // Which dialog the configuration button opens; tests replace it.
    std::function<void()> openConfiguration;
    std::function<void()> openLockDatabase;
    // The two reports' buttons; tests replace them.
    std::function<void()> openVoteStatistics;
    std::function<void()> openAttendance;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void setCaptions();
    void applyLayout();
    void showConfiguration();
    void showLockDatabase();
    void linkReplaced(SerialPort *newLink);

    AppContext &ctx_;
    QWidget *rightColumn_ = nullptr;
    LinkPoller *poller_ = nullptr;
    LinkReconnector *reconnector_ = nullptr;
    void showConnection(bool connected, const QString &portName);
    std::unique_ptr<KeyListEditor> keyEditor_;
    QPointer<frmCommDebug> commDebug_;
    EventWatching *watching_ = nullptr;
};
