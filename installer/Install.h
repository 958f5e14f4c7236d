#pragma once
// Unit Install: the install dialog, which shows what is installed where,
// lets the user pick another parent folder and runs the installation.

#include <QDialog>

#include <string>

#include "InstallScript.h"
#include "Installation.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// The folders of the installation (the install folder and the menu folder with their
// parents); they live until the installer ends. InstallDir and MenuDir name two of them.
extern inst::InstallFolders Folders;
extern std::string& InstallDir;
extern std::string& MenuDir;

class TInstallDLG : public QDialog, public inst::InstallUi {
  Q_OBJECT
 public:
  // owner is the main window: its caption names the program.
  explicit TInstallDLG(QWidget* owner);

  void FormActivate();
  void Button1Click();
  void OKBtnClick();
  void ShowBox(const std::string& text, const std::string& caption) override;

  QFrame* Bevel1;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QLineEdit* InstallPath;
  QLabel* StaticText1;
  QPushButton* Button1;
  QTextEdit* InfoText;
  QLabel* PrgName;

  // What the script says, read when the dialog is shown; the folders above follow from it.
  inst::ScriptSetup Setup;

  // Where the script and the sources are: the installer program's own folder.
  std::string InstallerFolder;
  // Set by OKBtnClick when the installation reported any failure.
  bool InstallFailed = false;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* owner_;
};

extern TInstallDLG* InstallDLG;

inline constexpr const char* kMissingFilesText =
    "En eller flera filer som behövs för att installera programmet saknas!";
inline constexpr const char* kMissingFilesCaption = "Stopp";
inline constexpr const char* kFolderNameRefusedText =
    "Programmets katalognamn i Install.inf leder ut ur katalogen som programmet ska installeras i. "
    "Programmet kan inte installeras.";
