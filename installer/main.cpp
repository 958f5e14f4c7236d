#include "main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include <future>

#include "BackgroundPicture.h"
#include "Fonts.h"
#include "Install.h"
#include "Paths.h"
#include "Picture.h"
#include "Profile.h"
#include "Script.h"
#include "ValjKat.h"

TMainForm* MainForm = nullptr;

namespace {

// A large JPEG background costs about as much to decode as the window system
// takes to start, so the program entry begins decoding it at once, beside the
// start-up. The flow still reads the script at its own moment and takes the
// early result only for the same path; errors come out of it unchanged.
struct EarlyPicture {
  std::string Path;
  std::future<QImage> Image;
};
EarlyPicture& Early() {
  static EarlyPicture early;
  return early;
}

QImage LoadBackground(const std::string& path) {
  EarlyPicture& early = Early();
  if (early.Image.valid() && early.Path == path) return early.Image.get();
  return pictures::LoadPicture(QString::fromStdString(path), QSize(TMainForm::kWidth, TMainForm::kHeight));
}

void StartEarlyPicture(const std::string& installerFolder) {
  const std::string script = inst::JoinPath(installerFolder, inst::kScriptFileName);
  const std::string path = inst::LocalPath(inst::GetProfileString(script, "Init", "Background", ""));
  const QString lower = QString::fromStdString(path).toLower();
  if (!lower.endsWith(QStringLiteral(".jpg")) && !lower.endsWith(QStringLiteral(".jpeg"))) return;
  Early().Path = path;
  Early().Image = std::async(std::launch::async, [path] {
    return pictures::LoadPicture(QString::fromStdString(path), QSize(TMainForm::kWidth, TMainForm::kHeight));
  });
}

QString& TitleStore() {
  static QString title = QString::fromUtf8(inst::kDefaultName);
  return title;
}

void ShowAppBox(QMessageBox::Icon icon, const std::string& text, QWidget* owner) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(icon, ApplicationTitle(), shown, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

QString ApplicationTitle() { return TitleStore(); }

void SetApplicationTitle(const QString& title) {
  TitleStore() = title;
  // The application name (not the display name, which Qt would append to every caption).
  QCoreApplication::setApplicationName(title);
}

void ShowErrorBox(const std::string& text, QWidget* owner) {
  ShowAppBox(QMessageBox::Critical, text, owner);
}

void ShowMessage(const std::string& text, QWidget* owner) {
  ShowAppBox(QMessageBox::NoIcon, text, owner);
}

TMainForm::TMainForm()
    : QWidget(nullptr, kNoCloseBoxFlags) {
  setWindowTitle(QString::fromUtf8(inst::kDefaultName));
  setFixedSize(kWidth, kHeight);
  setFont(DialogFont());
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  InstallerFolder = inst::ExecutableFolder();

  BGBild = new BackgroundPicture(this);
  BGBild->setGeometry(0, 0, kWidth, kHeight);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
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
  const std::string script = inst::JoinPath(InstallerFolder, inst::kScriptFileName);
  setWindowTitle(QString::fromStdString(inst::GetProfileString(script, "Init", "Name", inst::kDefaultName)));
  const std::string background = inst::GetProfileString(script, "Init", "Background", "");
  SetApplicationTitle(windowTitle());

  if (InstallDLG == nullptr) InstallDLG = new TInstallDLG(this);
  InstallDLG->InstallerFolder = InstallerFolder;
  // Its window and fonts are made now, while a large picture may still be decoding.
  InstallDLG->ensurePolished();
  InstallDLG->winId();

  if (!background.empty()) {
    try {
      BGBild->SetPicture(LoadBackground(inst::LocalPath(background)));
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

int RunInstaller(int argc, char** argv) {
  StartEarlyPicture(inst::ExecutableFolder());
  QApplication app(argc, argv);
  SetApplicationTitle(QString::fromUtf8(inst::kDefaultName));
  TMainForm mainForm;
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
  if (Early().Image.valid()) Early().Image.wait();
  return status;
}
