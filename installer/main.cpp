#include "main.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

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
    close();
  }
}

void TMainForm::StartInstall() {
  const std::string script = inst::JoinPath(InstallerFolder, inst::kScriptFileName);
  setWindowTitle(QString::fromStdString(inst::GetProfileString(script, "Init", "Name", inst::kDefaultName)));
  const std::string background = inst::GetProfileString(script, "Init", "Background", "");
  SetApplicationTitle(windowTitle());

  if (InstallDLG == nullptr) InstallDLG = new TInstallDLG(this);
  InstallDLG->InstallerFolder = InstallerFolder;

  if (!background.empty()) {
    try {
      BGBild->SetPicture(pictures::LoadPicture(QString::fromStdString(inst::LocalPath(background)),
                                               QSize(kWidth, kHeight)));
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
  close();
}

int RunInstaller(int argc, char** argv) {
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
  return status;
}
