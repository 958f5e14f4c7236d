#pragma once
// Unit main: the installer's main window and the flow from the script to the
// closing message.

#include <QEvent>
#include <QString>
#include <QWidget>

#include <string>

class BackgroundPicture;

// A title bar without a close box. The maximise hint only keeps the window
// manager from offering every function, close included; a fixed size removes
// maximising itself.
inline constexpr Qt::WindowFlags kNoCloseBoxFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint;

// The private start message, posted by the shown main window to itself.
inline constexpr int WM_STARTINSTALL = 1324;

// The application title: names the program's windows and titles its boxes.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The standard error box for an error the flow cannot go on from as planned.
void ShowErrorBox(const std::string& text, QWidget* owner = nullptr);
// The plain message dialog: text, one OK button, no icon, the application title.
void ShowMessage(const std::string& text, QWidget* owner = nullptr);

inline constexpr const char* kInstalledText =
    "Programmet blev installerat och det ska bara vara att starta det ifrån Startmenyn.\r\n"
    "Programmet går EJ att avinstallera genom Lägg Till/Ta bort program ifrån kontrollpanelen.";
inline constexpr const char* kNotInstalledText = "Programmet blev inte installerat, alls faktiskt!";
inline constexpr const char* kPartlyInstalledText = "Programmet blev inte fullständigt installerat!";

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  TMainForm();

  void FormShow();
  // The start message's handler: the whole installation flow.
  void StartInstall();

  BackgroundPicture* BGBild;
  // Where Install.inf lies: the installer program's own folder.
  std::string InstallerFolder;
  // 0 after a clean installation, 1 after a cancelled or failed one.
  int ExitStatus = 1;

  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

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
