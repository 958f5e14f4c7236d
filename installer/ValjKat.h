#pragma once
// Unit ValjKat: the directory chooser, the parent folder under which the
// program is installed.

#include <QDialog>
#include <QFont>
#include <QListWidget>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

// A place the user can install under: the home folder, the default parent folder
// (the program-files folder, which may not exist yet) or a mounted file system.
struct InstallVolume {
  QString Path;
  QString Label;  // shown in upper case after the path
};
std::vector<InstallVolume> InstallableVolumes();

// Shortens an absolute path from the left until it fits maxWidth:
// "/.../Spel/Klossbana", and in the end the last folder's name alone.
QString MinimizePath(const QString& path, const std::function<int(const QString&)>& textWidth,
                     int maxWidth);

// The font, narrowed only where needed, in which the widest line fits maxWidth.
QFont FontFittingLines(const QFont& font, const QStringList& lines, int maxWidth);

// Folder list that opens the current folder on Enter as well as on a double-click. Each item
// holds its folder's path as bytes (Qt::UserRole), since a name may be no UTF-8.
class FolderListBox : public QListWidget {
  Q_OBJECT
 public:
  using QListWidget::QListWidget;

 signals:
  void folderOpened(const QByteArray& path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TChooseDirDLG : public QDialog {
  Q_OBJECT
 public:
  explicit TChooseDirDLG(QWidget* parent = nullptr);

  // The chosen directory: the folder list's current directory, as a full path in the file
  // system's bytes (a folder named in Latin-1 is one too).
  const std::string& Directory() const { return current_; }
  // Opens the folder in the list (relative to the current one, or absolute); it also becomes the
  // process's current directory.
  void OpenFolderPath(const std::string& path);
  void OpenFolder(const QString& path) { OpenFolderPath(path.toStdString()); }
  // A path as the chooser shows it: bytes that are no UTF-8 read as code page 1252.
  static QString Shown(const std::string& path);
  // Fills the folder list and the note; done by the first showing at the latest.
  void FillContents();

  QFrame* Bevel1;
  QLabel* InstallPathLoc;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  FolderListBox* DirList;
  QComboBox* DirUnit;
  QTextEdit* Memo1;

  static constexpr int kLabelWidth = 341;

  // The folder the install folder goes in by default (kind 21), cleaned.
  static QString DefaultParent();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillDirList();
  void ShowDirectoryLabel();
  void ShowVolume();
  void DirUnitChange(int index);

  std::string current_;
  bool filled_ = false;
  bool noteWritten_ = false;
};

extern TChooseDirDLG* ChooseDirDLG;

// The 13 lines of the chooser's note.
extern const char* const kChooserNote[13];
