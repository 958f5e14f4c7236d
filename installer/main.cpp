#include "main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>

#include <cstdlib>
#include <stdexcept>

#include "BackgroundPicture.h"
#include "Boxes.h"
#include "EarlyPicture.h"
#include "Fonts.h"
#include "Install.h"
#include "Paths.h"
#include "Picture.h"
#include "ValjKat.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm()
    : QWidget(nullptr, kNoCloseBoxFlags) {
  setWindowTitle(QString::fromUtf8(inst::kDefaultName));
  setFixedSize(kMainWindowWidth, kMainWindowHeight);
  setFont(DialogFont());
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);

  BGBild = new BackgroundPicture(this);
  BGBild->setGeometry(0, 0, kMainWindowWidth, kMainWindowHeight);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - kMainWindowWidth) / 2,
         area.y() + (area.height() - kMainWindowHeight) / 2);
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TMainForm::FormShow() {
  QCoreApplication::postEvent(this, new QEvent(QEvent::Type(WM_STARTINSTALL)));
}

void TMainForm::customEvent(QEvent* event) {
  if (event->type() != QEvent::Type(WM_STARTINSTALL)) return;
  try {
    StartInstall();
  } catch (const std::exception& error) {
    // Nothing else may stop the flow half way: the user must be able to leave.
    ShowErrorBox(error.what(), this);
    flowEnded_ = true;
    close();
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (flowEnded_)
    event->accept();
  else
    event->ignore();
}

void TMainForm::StartInstall() {
  // Without its own folder the installer would read some other folder's script.
  if (InstallerFolder.empty()) throw std::runtime_error(kNoOwnFolderText);
  if (!StartKeys) StartKeys = inst::ReadScriptStart(inst::JoinPath(InstallerFolder, inst::kScriptFileName));
  setWindowTitle(QString::fromStdString(StartKeys->Name));
  SetApplicationTitle(windowTitle());

  if (InstallDLG == nullptr) InstallDLG = new TInstallDLG(this);
  InstallDLG->InstallerFolder = InstallerFolder;
  // Its window and fonts are made now, while a large picture may still be decoding.
  InstallDLG->ensurePolished();
  InstallDLG->winId();

  if (!StartKeys->Background.empty()) {
    try {
      BGBild->SetPicture(LoadBackground(StartKeys->Background));
    } catch (const pictures::PictureError& error) {
      // The error is shown, then the flow goes on over the black window.
      ShowErrorBox(error.what(), this);
    }
  }

  const bool installed = InstallDLG->exec() == QDialog::Accepted;
  if (!installed) {
    ExitStatus = 1;
    ShowMessage(kNotInstalledText, this);
  } else if (InstallDLG->InstallFailed) {
    ExitStatus = 1;
    ShowMessage(kPartlyInstalledText, this);
  } else {
    ExitStatus = 0;
    ShowMessage(kInstalledText, this);
  }
  flowEnded_ = true;
  close();
}

std::string WithXcbFallback(const std::string& named) {
  if (named.empty()) return named;
  for (std::size_t at = 0; at <= named.size();) {
    std::size_t end = named.find(';', at);
    if (end == std::string::npos) end = named.size();
    QString platform = QString::fromStdString(named.substr(at, end - at)).section(u':', 0, 0);
    if (platform.compare(QLatin1String("xcb"), Qt::CaseInsensitive) == 0) return named;
    at = end + 1;
  }
  return named.back() == ';' ? named + "xcb" : named + ";xcb";
}

int RunInstaller(int argc, char** argv) {
  // The package carries Qt's xcb platform only. A session that names another one for every
  // program (QT_QPA_PLATFORM=wayland, say) would leave the installer unable to start at all;
  // Qt tries the listed platforms in turn, so xcb follows the named ones.
  if (const char* named = std::getenv("QT_QPA_PLATFORM"))
    ::setenv("QT_QPA_PLATFORM", WithXcbFallback(named).c_str(), 1);
  // The installer's folder is found once, here, and handed down; the [Init] keys are read
  // here too, so the picture can start decoding at once.
  const std::string folder = inst::ExecutableFolder();
  std::optional<inst::ScriptStart> startKeys;
  if (!folder.empty()) {
    startKeys = inst::ReadScriptStart(inst::JoinPath(folder, inst::kScriptFileName));
    if (!startKeys->Background.empty()) StartEarlyPicture(startKeys->Background);
  }
  QApplication app(argc, argv);
  QApplication::setWindowIcon(ApplicationIcon());
  SetApplicationTitle(QString::fromUtf8(inst::kDefaultName));
  TMainForm mainForm;
  mainForm.InstallerFolder = folder;
  mainForm.StartKeys = startKeys;
  MainForm = &mainForm;
  TChooseDirDLG chooser(&mainForm);
  ChooseDirDLG = &chooser;
  mainForm.show();
  app.exec();
  const int status = mainForm.ExitStatus;
  delete InstallDLG;
  InstallDLG = nullptr;
  ChooseDirDLG = nullptr;
  MainForm = nullptr;
  FinishEarlyPicture();
  return status;
}
