#pragma once
// Unit main: the installer's main window and the flow from the script to the
// closing message.

#include <QEvent>
#include <QWidget>

#include <optional>
#include <string>

#include "InstallScript.h"

class BackgroundPicture;

// The private start message, posted by the shown main window to itself.
inline constexpr int WM_STARTINSTALL = 1324;

inline constexpr const char* kInstalledText =
    "Programmet blev installerat och det ska bara vara att starta det ifrån Startmenyn.\r\n"
    "Programmet går EJ att avinstallera genom Lägg Till/Ta bort program ifrån kontrollpanelen.";
inline constexpr const char* kNotInstalledText = "Programmet blev inte installerat, alls faktiskt!";
inline constexpr const char* kPartlyInstalledText = "Programmet blev inte fullständigt installerat!";
// Shown when the system cannot tell where the installer lies, so its script cannot be found.
inline constexpr const char* kNoOwnFolderText =
    "Installationsprogrammet kan inte ta reda på vilken katalog det ligger i och hittar därför inte "
    "Install.inf. Inget har installerats.";

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  TMainForm();

  void FormShow();
  // The start message's handler: the whole installation flow.
  void StartInstall();

  BackgroundPicture* BGBild;
  // Where Install.inf lies: the installer program's own folder (empty when unknown).
  std::string InstallerFolder;
  // The script's [Init] keys when the program entry has read them already (for the
  // early picture); otherwise the flow reads them itself.
  std::optional<inst::ScriptStart> StartKeys;
  // 0 after a clean installation, 1 after a cancelled or failed one.
  int ExitStatus = 1;

 protected:
  void showEvent(QShowEvent* event) override;
  void customEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool flowEnded_ = false;  // the window has no close box: only the flow closes it
};

extern TMainForm* MainForm;

// Program entry: the application, the main window, the hidden chooser, the loop.
int RunInstaller(int argc, char** argv);

// The QT_QPA_PLATFORM value to start with, from the session's: the platforms it names
// (';'-separated, each maybe with ":arguments"), then xcb unless it is among them already.
std::string WithXcbFallback(const std::string& named);
