#include "Install.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "Boxes.h"
#include "Fonts.h"
#include "Paths.h"
#include "Utf.h"
#include "ValjKat.h"

inst::InstallFolders Folders;
std::string& InstallDir = Folders.InstallDir;
std::string& MenuDir = Folders.MenuDir;
TInstallDLG* InstallDLG = nullptr;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A path as the "Stopp" box shows it: bytes that are no UTF-8 read as code page 1252.
QString ShownPath(const std::string& path) { return QString::fromStdString(inst::RepairUtf8(path)); }

}  // namespace

TInstallDLG::TInstallDLG(QWidget* owner)
    : QDialog(owner, (kNoCloseBoxFlags & ~Qt::Window) | Qt::Dialog | Qt::WindowStaysOnTopHint),
      owner_(owner) {
  setWindowTitle(QStringLiteral("Då var det dags att installera..."));
  setFixedSize(376, 254);
  setFont(DialogFont());
  setModal(true);

  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(5, 8, 361, 208);

  OKBtn = new QPushButton(QStringLiteral("Installera"), this);
  OKBtn->setGeometry(96, 224, 153, 26);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &TInstallDLG::OKBtnClick);

  CancelBtn = new QPushButton(QStringLiteral("Avbryt"), this);
  CancelBtn->setGeometry(299, 225, 75, 25);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  InstallPath = new QLineEdit(QStringLiteral("C:\\Program\\Test"), this);
  InstallPath->setGeometry(15, 180, 316, 21);
  // The field only shows the install folder ("..." chooses it): typed text would never be read,
  // so none can be typed. It can still be selected and copied, and takes the focus for that.
  InstallPath->setReadOnly(true);
  QPalette shown = InstallPath->palette();
  shown.setColor(QPalette::Base, palette().color(QPalette::Window));
  InstallPath->setPalette(shown);

  StaticText1 = new QLabel(QStringLiteral("Programmet kommer att installeras i:"), this);
  StaticText1->setGeometry(15, 160, 172, 17);
  // Static text sizes itself to its caption.
  StaticText1->resize(std::max(172, StaticText1->sizeHint().width()), 17);

  Button1 = new QPushButton(QStringLiteral("..."), this);
  Button1->setGeometry(335, 180, 21, 21);
  connect(Button1, &QPushButton::clicked, this, &TInstallDLG::Button1Click);

  InfoText = new QTextEdit(this);
  InfoText->setGeometry(10, 45, 351, 76);
  InfoText->setReadOnly(true);
  InfoText->setFrameShape(QFrame::NoFrame);
  InfoText->setAcceptRichText(false);
  InfoText->setTabChangesFocus(true);
  InfoText->setLayoutDirection(Qt::LeftToRight);
  InfoText->viewport()->setCursor(Qt::ArrowCursor);
  InfoText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette face = InfoText->palette();
  face.setColor(QPalette::Base, palette().color(QPalette::Window));
  // The selection keeps its colour when the box loses focus.
  face.setColor(QPalette::Inactive, QPalette::Highlight, face.color(QPalette::Active, QPalette::Highlight));
  face.setColor(QPalette::Inactive, QPalette::HighlightedText,
                face.color(QPalette::Active, QPalette::HighlightedText));
  InfoText->setPalette(face);

  PrgName = new QLabel(QStringLiteral("Tegelbruk"), this);
  PrgName->setGeometry(8, 10, 353, 33);
  PrgName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  PrgName->setFont(DialogFont(24, true));

  for (const auto& [control, name] :
       {std::pair<QWidget*, const char*>{Bevel1, "Bevel1"}, {OKBtn, "OKBtn"}, {CancelBtn, "CancelBtn"},
        {InstallPath, "InstallPath"}, {StaticText1, "StaticText1"}, {Button1, "Button1"}, {InfoText, "InfoText"},
        {PrgName, "PrgName"}})
    control->setObjectName(QLatin1String(name));

  // What a screen reader says of each control: the path field is named by its label, the
  // browse button by what it does ("..." says nothing), the information text by what it is.
  StaticText1->setBuddy(InstallPath);
  Button1->setAccessibleName(QStringLiteral("Välj katalog"));
  Button1->setAccessibleDescription(QStringLiteral("Välj katalogen som programmet ska installeras i"));
  InfoText->setAccessibleName(QStringLiteral("Beskrivning"));

  // From "Installera" and "Avbryt" at the bottom on to the top and down the dialog again
  // (the labels take no focus).
  setTabOrder(OKBtn, CancelBtn);
  setTabOrder(CancelBtn, InfoText);
  setTabOrder(InfoText, InstallPath);
  setTabOrder(InstallPath, Button1);
}

void TInstallDLG::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormActivate();
}

void TInstallDLG::FormActivate() {
  PrgName->setText(owner_ != nullptr ? owner_->windowTitle() : QString());
  Setup = inst::ReadScriptSetup(inst::JoinPath(InstallerFolder, inst::kScriptFileName),
                                PrgName->text().toStdString());

  InfoText->setPlainText(Q(Setup.Info));
  QTextCursor all(InfoText->document());
  all.select(QTextCursor::Document);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  all.mergeBlockFormat(centred);

  Folders = inst::DefaultFolders(Setup);

  // Every source is tested, so one missing file is reported once with the rest.
  bool allPresent = true;
  for (const inst::TCopyFile& file : Setup.CopyFiles)
    if (!inst::SourcePresent(InstallerFolder, file.Source)) allPresent = false;

  // A folder name leading out of the parent folder would install somewhere the user never
  // saw (even into the desktop's autostart folder): nothing is installed then.
  if (InstallDir.empty()) {
    OKBtn->setEnabled(false);
    ShowBox(kFolderNameRefusedText, kMissingFilesCaption);
  }
  if (!allPresent) {
    OKBtn->setEnabled(false);
    ShowBox(kMissingFilesText, kMissingFilesCaption);
  } else if (!InstallDir.empty()) {
    OKBtn->setEnabled(true);
    InstallPath->setText(ShownPath(InstallDir));
  }
}

void TInstallDLG::Button1Click() {
  if (ChooseDirDLG == nullptr) return;
  if (ChooseDirDLG->exec() != QDialog::Accepted) return;
  // The chooser's directory is whole ("/" for the root), so the join may double the '/'.
  inst::ChooseInstallParent(Folders, Setup, ChooseDirDLG->Directory());
  InstallPath->setText(ShownPath(InstallDir));
}

void TInstallDLG::OKBtnClick() {
  InstallFailed = true;
  try {
    const inst::InstallRequest request = inst::MakeInstallRequest(InstallerFolder, Setup, Folders);
    const inst::InstallOutcome outcome = inst::RunInstallation(request, *this);
    // Nothing was made for a refused folder: the dialog stays, for another folder or "Avbryt".
    if (outcome.Refused) return;
    InstallFailed = outcome.AnyFailure();
  } catch (const std::exception& error) {
    // An error of the system ends the run with the standard error box; the dialog still closes.
    ShowErrorBox(error.what(), this);
  }
  accept();
}

void TInstallDLG::ShowBox(const std::string& text, const std::string& caption) {
  ::ShowBox(text, caption, this);
}
