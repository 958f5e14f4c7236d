#include "ValjKat.h"

#include <unistd.h>

#include <QAbstractItemView>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStorageInfo>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "FolderList.h"
#include "Fonts.h"
#include "InstallScript.h"
#include "Utf.h"

TChooseDirDLG* ChooseDirDLG = nullptr;

const char* const kChooserNote[13] = {
    "OBS!",
    "Om du redan har ",
    "programmet installerat ",
    "så ska du inte välja ",
    "den katalogen utan ",
    "katalogen ett steg upp i ",
    "strukturen.",
    "Installationsprogrammet ",
    "lägger automatiskt till ",
    "programmets ",
    "förbestämda katalog ",
    "efter den katalog som ",
    "du har valt.",
};

namespace {

constexpr int kItemHeight = 16;
const QString kUpEntry = QStringLiteral("..");

bool IsSystemFileSystem(const QByteArray& type) {
  static const char* const kSkipped[] = {"proc",   "sysfs",  "devtmpfs", "devpts",    "cgroup",
                                         "cgroup2", "overlay", "squashfs", "securityfs", "debugfs",
                                         "tracefs", "pstore", "bpf",      "mqueue",    "hugetlbfs",
                                         "autofs",  "configfs", "fusectl", "binfmt_misc", "nsfs"};
  for (const char* skipped : kSkipped)
    if (type == skipped) return true;
  return false;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The folder itself or the nearest one above it that exists.
std::string NearestFolder(std::string path) {
  while (!inst::IsFolderPath(path) && path != "/") path = ParentOf(path);
  return path;
}

std::string CurrentFolder() {
  std::vector<char> cwd(4096);
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    cwd.resize(cwd.size() * 2);
  }
  return cwd.data();
}

}  // namespace

QFont FontFittingLines(const QFont& font, const QStringList& lines, int maxWidth) {
  int widest = 0;
  const QFontMetrics metrics(font);
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line.trimmed()));
  if (widest <= maxWidth || widest == 0) return font;
  // The note was written for a narrow dialog font; narrow ours as little as keeps each line whole.
  QFont narrow = font;
  narrow.setStretch(std::max(60, maxWidth * 100 / widest));
  return narrow;
}

std::vector<InstallVolume> InstallableVolumes() {
  std::vector<InstallVolume> volumes;
  const QString home = QDir::homePath();
  volumes.push_back({home, QStringLiteral("Hem")});
  // The default parent lies under a dot-folder that the folder list hides: without
  // an entry of its own a user who browsed away could not get back to it.
  const QString programs = TChooseDirDLG::DefaultParent();
  if (!programs.isEmpty()) volumes.push_back({programs, QStringLiteral("Program")});
  for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
    if (!storage.isValid() || !storage.isReady() || storage.isReadOnly()) continue;
    if (IsSystemFileSystem(storage.fileSystemType())) continue;
    const QString root = storage.rootPath();
    if (root == home || root.startsWith(QStringLiteral("/proc")) || root.startsWith(QStringLiteral("/sys")) ||
        root.startsWith(QStringLiteral("/dev")) || root.startsWith(QStringLiteral("/run")))
      continue;
    // Only places this user could create a folder in are worth offering.
    if (!QFileInfo(root).isWritable() && !home.startsWith(root)) continue;
    QString label = storage.name();
    if (label.isEmpty()) label = QString::fromLocal8Bit(storage.device()).section(u'/', -1);
    volumes.push_back({root, label});
  }
  return volumes;
}

QString MinimizePath(const QString& path, const std::function<int(const QString&)>& textWidth,
                     int maxWidth) {
  if (textWidth(path) <= maxWidth) return path;
  const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return path;
  for (int dropped = 1; dropped < parts.size(); ++dropped) {
    const QString candidate = QStringLiteral("/.../") + parts.mid(dropped).join(u'/');
    if (textWidth(candidate) <= maxWidth) return candidate;
  }
  return parts.last();
}

void FolderListBox::keyPressEvent(QKeyEvent* event) {
  // Enter opens the folder, as a double-click does, instead of closing the dialog.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() != nullptr) {
    emit folderOpened(currentItem()->data(Qt::UserRole).toByteArray());
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

TChooseDirDLG::TChooseDirDLG(QWidget* parent)
    // Opened from the install dialog, which stays on top, so it must stay on top as well.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("Vart ska vi installera?"));
  setFixedSize(354, 278);
  setFont(DialogFont());
  setModal(true);

  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 8, 228, 243);

  InstallPathLoc = new QLabel(this);
  InstallPathLoc->setGeometry(5, 260, kLabelWidth, 13);

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setGeometry(260, 198, 75, 25);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

  CancelBtn = new QPushButton(QStringLiteral("Avbryt"), this);
  CancelBtn->setGeometry(260, 228, 75, 25);
  CancelBtn->setAutoDefault(false);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  DirList = new FolderListBox(this);
  DirList->setGeometry(15, 35, 211, 206);
  DirList->setUniformItemSizes(true);
  connect(DirList, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { OpenFolderPath(item->data(Qt::UserRole).toByteArray().toStdString()); });
  connect(DirList, &FolderListBox::folderOpened, this,
          [this](const QByteArray& path) { OpenFolderPath(path.toStdString()); });

  DirUnit = new QComboBox(this);
  DirUnit->setGeometry(15, 15, 211, 19);
  for (const InstallVolume& volume : InstallableVolumes())
    DirUnit->addItem(volume.Path + QStringLiteral("  [") + volume.Label.toUpper() + u']', volume.Path);
  connect(DirUnit, &QComboBox::activated, this, &TChooseDirDLG::DirUnitChange);

  Memo1 = new QTextEdit(this);
  Memo1->setGeometry(240, 10, 111, 181);
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->viewport()->setCursor(Qt::ArrowCursor);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette face = Memo1->palette();
  face.setColor(QPalette::Base, palette().color(QPalette::Window));
  Memo1->setPalette(face);

  for (const auto& [control, name] : {std::pair<QWidget*, const char*>{Bevel1, "Bevel1"}, {InstallPathLoc, "InstallPathLoc"},
                                      {OKBtn, "OKBtn"}, {CancelBtn, "CancelBtn"}, {DirList, "DirList"},
                                      {DirUnit, "DirUnit"}, {Memo1, "Memo1"}})
    control->setObjectName(QLatin1String(name));
  // Names a screen reader speaks for the controls that show no caption of their own. Qt on
  // Linux names a combo box by the text it shows, so the drive box says what it is in its
  // description too.
  DirUnit->setAccessibleName(QStringLiteral("Enhet"));
  DirUnit->setAccessibleDescription(QStringLiteral("Enhet"));
  DirUnit->view()->setAccessibleName(QStringLiteral("Enheter"));
  DirList->setAccessibleName(QStringLiteral("Kataloger"));
  Memo1->setAccessibleName(QStringLiteral("Obs"));

  // From the buttons on to the top of the dialog and down: drive box, folder list, note.
  setTabOrder(OKBtn, CancelBtn);
  setTabOrder(CancelBtn, DirUnit);
  setTabOrder(DirUnit, DirList);
  setTabOrder(DirList, Memo1);

  // The list starts where the installer was started from. Its folders and the
  // note are filled in at the first showing, keeping them off the start-up.
  current_ = NearestFolder(CurrentFolder());
  ShowVolume();
  ShowDirectoryLabel();
}

void TChooseDirDLG::FillContents() {
  if (!filled_) {
    filled_ = true;
    FillDirList();
  }
  if (noteWritten_) return;
  noteWritten_ = true;
  QStringList lines;
  for (const char* line : kChooserNote) lines << QString::fromUtf8(line);
  Memo1->document()->setDocumentMargin(1);
  Memo1->setFont(FontFittingLines(Memo1->font(), lines, Memo1->width() - 8));
  QTextOption centred = Memo1->document()->defaultTextOption();
  centred.setAlignment(Qt::AlignHCenter);
  Memo1->document()->setDefaultTextOption(centred);
  Memo1->setPlainText(lines.join(u'\n'));
}

void TChooseDirDLG::showEvent(QShowEvent* event) {
  FillContents();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
  QDialog::showEvent(event);
}

QString TChooseDirDLG::Shown(const std::string& path) { return QString::fromStdString(inst::RepairUtf8(path)); }

void TChooseDirDLG::OpenFolderPath(const std::string& path) {
  if (path.empty()) return;
  const std::string clean = inst::CleanAbsolutePath(path[0] == '/' ? path : current_ + "/" + path);
  if (!inst::IsFolderPath(clean)) {
    // The default parent is made only when the installation runs; until then it can
    // be chosen all the same, as an empty folder.
    if (clean != DefaultParent().toStdString()) return;
  } else if (!inst::CanOpenFolder(clean)) {
    // An unreadable folder stays unopened, the list keeps the previous one.
    return;
  }
  current_ = clean;
  // The default parent, not made yet, leaves the process where it was.
  [[maybe_unused]] const int entered = ::chdir(current_.c_str());
  ShowVolume();
  filled_ = true;
  FillDirList();
  ShowDirectoryLabel();
}

void TChooseDirDLG::FillDirList() {
  DirList->clear();
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  if (current_ != "/") {
    auto* up = new QListWidgetItem(style()->standardIcon(QStyle::SP_FileDialogToParent), kUpEntry, DirList);
    up->setData(Qt::AccessibleTextRole, QStringLiteral("Upp en nivå"));
    // Up from a folder not made yet goes to the nearest one that exists.
    up->setData(Qt::UserRole, QByteArray::fromStdString(NearestFolder(ParentOf(current_))));
    up->setSizeHint(QSize(0, kItemHeight));
  }
  // Listed by their bytes: Qt leaves out a name that is no UTF-8, which would hide a folder
  // an old system named in Latin-1. It is shown as the "Stopp" box shows such a path.
  struct Folder {
    QString shown;
    std::string path;
  };
  std::vector<Folder> folders;
  const std::string prefix = current_ == "/" ? current_ : current_ + "/";
  for (const std::string& name : inst::SubFolders(current_)) folders.push_back({Shown(name), prefix + name});
  QCollator order;
  order.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(folders.begin(), folders.end(),
                   [&order](const Folder& a, const Folder& b) { return order.compare(a.shown, b.shown) < 0; });
  for (const Folder& folder : folders) {
    auto* item = new QListWidgetItem(folderIcon, folder.shown, DirList);
    item->setData(Qt::UserRole, QByteArray::fromStdString(folder.path));
    item->setSizeHint(QSize(0, kItemHeight));
  }
  DirList->setIconSize(QSize(kItemHeight - 2, kItemHeight - 2));
  if (DirList->count() > 0) DirList->setCurrentRow(0);
}

void TChooseDirDLG::ShowDirectoryLabel() {
  const QFontMetrics metrics(InstallPathLoc->font());
  InstallPathLoc->setText(MinimizePath(
      Shown(current_), [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }, kLabelWidth));
}

void TChooseDirDLG::ShowVolume() {
  // The drive box names the place that holds the current folder: the longest matching root.
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < DirUnit->count(); ++i) {
    const std::string root = DirUnit->itemData(i).toString().toStdString();
    const std::string below = root.empty() || root.back() == '/' ? root : root + "/";
    const bool holds = current_ == root || current_.compare(0, below.size(), below) == 0;
    if (holds && qsizetype(root.size()) > bestLength) best = i, bestLength = qsizetype(root.size());
  }
  if (best >= 0) DirUnit->setCurrentIndex(best);
}

QString TChooseDirDLG::DefaultParent() {
  const std::string folder = inst::DefaultInstallParent();
  // A folder whose name is no UTF-8 would come back as another path: it is not offered.
  const QString path = QString::fromStdString(folder);
  if (folder.empty() || path.toStdString() != folder) return QString();
  return QDir::cleanPath(path);
}

void TChooseDirDLG::DirUnitChange(int index) {
  OpenFolder(DirUnit->itemData(index).toString());
}
