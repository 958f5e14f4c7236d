#include "Boxes.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "InstallScript.h"

namespace {

QString& TitleStore() {
  static QString title = QString::fromUtf8(inst::kDefaultName);
  return title;
}

// Box texts join their lines with CR LF; a label wants one line break.
void ShowModalBox(QMessageBox::Icon icon, const QString& caption, const std::string& text, QWidget* owner,
                  bool onTop) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(icon, caption, shown, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  if (onTop) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.exec();
}

}  // namespace

QString ApplicationTitle() { return TitleStore(); }

void SetApplicationTitle(const QString& title) {
  TitleStore() = title;
  // The application name (not the display name, which Qt would append to every caption).
  QCoreApplication::setApplicationName(title);
}

QIcon ApplicationIcon() {
  QIcon icon;
  icon.addFile(QStringLiteral(":/icon/klossbana-48.png"), QSize(48, 48));
  icon.addFile(QStringLiteral(":/icon/klossbana-256.png"), QSize(256, 256));
  return icon;
}

void ShowErrorBox(const std::string& text, QWidget* owner) {
  ShowModalBox(QMessageBox::Critical, ApplicationTitle(), text, owner, false);
}

void ShowMessage(const std::string& text, QWidget* owner) {
  ShowModalBox(QMessageBox::NoIcon, ApplicationTitle(), text, owner, false);
}

void ShowBox(const std::string& text, const std::string& caption, QWidget* owner) {
  // Above the install dialog, which stays on top of other windows.
  ShowModalBox(QMessageBox::NoIcon, QString::fromStdString(caption), text, owner, true);
}
