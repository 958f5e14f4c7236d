// The installer's windows on the offscreen platform: the install dialog's set-up
// and browse, the directory chooser, and the main window's whole flow with its
// closing messages and picture errors. Every box is answered by ModalDriver.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include "BackgroundPicture.h"
#include "Boxes.h"
#include "Install.h"
#include "ModalDriver.h"
#include "Script.h"
#include "ValjKat.h"
#include "main.h"

namespace {

QString Data(const char* name) { return QStringLiteral(KLOSS_UI_TEST_DATA "/") + QLatin1String(name); }
std::string S(const QString& text) { return text.toStdString(); }

// A private installer folder and home folder for one test.
struct Sandbox {
  QTemporaryDir root;
  QString Installer, Home;

  Sandbox() {
    Installer = root.filePath("installer");
    Home = root.filePath("home");
    QDir().mkpath(Installer);
    QDir().mkpath(Home);
    qputenv("HOME", Home.toUtf8());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) qunsetenv(name);
  }
  void Script(const QByteArray& text) const { Write(Installer + "/Install.inf", text); }
  void Source(const QString& name, const QByteArray& bytes = "data") const { Write(Installer + "/" + name, bytes); }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  std::string Menu(const QString& name) const { return S(Home + "/.local/share/applications/" + name); }
  std::string Programs(const QString& name) const { return S(Home + "/.local/opt/" + name); }
};

// Keeps the process's current directory as the test found it.
struct KeepCurrentDir {
  QString Saved = QDir::currentPath();
  ~KeepCurrentDir() { QDir::setCurrent(Saved); }
};

struct Owner : QWidget {
  explicit Owner(const QString& title) { setWindowTitle(title); }
};

const QByteArray kThreeFiles =
    "[Init]\nName=Ignored here\nFolderName=Kloss\nInfo=Hej\n"
    "[ShortCut]\nName=Genväg\nFile=a.exe\n"
    "[Files]\n1=a.exe|a.exe\n2=b.lvl|b.lvl\n3=c.wav|c.wav\n";

// The named controls in tab order from first, skipping the inner parts of composite controls.
QStringList FocusChain(QWidget* first, int count) {
  QStringList names;
  QWidget* w = first;
  do {
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QStringLiteral("qt_"))) names << w->objectName();
    w = w->nextInFocusChain();
  } while (w != first && names.size() < count);
  return names;
}

}  // namespace

class WindowsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QVERIFY(QApplication::activeModalWidget() == nullptr); }

  // ---- Install dialog ----

  void dialogLayout() {
    Owner owner("Klossbana");
    TInstallDLG dlg(&owner);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Då var det dags att installera..."));
    QCOMPARE(dlg.size(), QSize(376, 254));
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    struct Row { QWidget* w; QRect place; QString text; };
    const Row rows[] = {
        {dlg.Bevel1, {5, 8, 361, 208}, {}},
        {dlg.OKBtn, {96, 224, 153, 26}, "Installera"},
        {dlg.CancelBtn, {299, 225, 75, 25}, "Avbryt"},
        {dlg.InstallPath, {15, 180, 316, 21}, "C:\\Program\\Test"},
        {dlg.Button1, {335, 180, 21, 21}, "..."},
        {dlg.InfoText, {10, 45, 351, 76}, {}},
        {dlg.PrgName, {8, 10, 353, 33}, "Tegelbruk"},
    };
    for (const Row& row : rows) {
      QCOMPARE(row.w->geometry(), row.place);
      if (auto* b = qobject_cast<QPushButton*>(row.w)) QCOMPARE(b->text(), row.text);
      if (auto* e = qobject_cast<QLineEdit*>(row.w)) QCOMPARE(e->text(), row.text);
      if (auto* l = qobject_cast<QLabel*>(row.w)) QCOMPARE(l->text(), row.text);
    }
    QCOMPARE(dlg.StaticText1->text(), QStringLiteral("Programmet kommer att installeras i:"));
    QCOMPARE(dlg.StaticText1->pos(), QPoint(15, 160));
    QVERIFY(dlg.StaticText1->width() >= 172);
    QVERIFY(dlg.OKBtn->isDefault());
    QVERIFY(dlg.InfoText->isReadOnly());
    QCOMPARE(dlg.PrgName->font().pixelSize(), 24);
    QVERIFY(dlg.PrgName->font().bold());
    QCOMPARE(dlg.OKBtn->font().pixelSize(), 11);
    QCOMPARE(FocusChain(dlg.OKBtn, 7), (QStringList{"OKBtn", "CancelBtn", "InstallPath", "StaticText1", "Button1",
                                                    "InfoText", "PrgName"}));
  }

  void setupWithAllSourcesPresent() {
    Sandbox box;
    box.Script(kThreeFiles);
    for (const char* name : {"a.exe", "b.lvl", "c.wav"}) box.Source(name);
    Owner owner("Klossbana");
    TInstallDLG dlg(&owner);
    dlg.InstallerFolder = S(box.Installer);
    ModalDriver driver;
    dlg.FormActivate();
    QVERIFY(driver.Boxes.empty());
    QCOMPARE(dlg.PrgName->text(), QStringLiteral("Klossbana"));
    QCOMPARE(dlg.ProgramFolderName, std::string("Kloss"));
    QCOMPARE(dlg.InfoText->toPlainText(), QStringLiteral("Hej"));
    QCOMPARE(dlg.ShortcutName, std::string("Genväg"));
    QCOMPARE(dlg.ShortcutFile, std::string("a.exe"));
    QCOMPARE(dlg.CopyFileCount, 3);
    QCOMPARE(dlg.CopyFiles[1].Source, std::string("b.lvl"));
    QCOMPARE(dlg.CopyFiles[1].Dest, std::string("b.lvl"));
    QCOMPARE(MenuDir, box.Menu("Genväg"));
    QCOMPARE(InstallDir, box.Programs("Kloss"));
    QCOMPARE(dlg.InstallPath->text(), QString::fromStdString(InstallDir));
    QVERIFY(dlg.OKBtn->isEnabled());
  }

  void oneOfThreeSourcesMissing() {
    Sandbox box;
    box.Script(kThreeFiles);
    box.Source("a.exe");
    box.Source("c.wav");
    QDir().mkpath(box.Installer + "/b.lvl");  // a folder of that name does not count
    Owner owner("Klossbana");
    TInstallDLG dlg(&owner);
    dlg.InstallerFolder = S(box.Installer);
    ModalDriver driver;
    dlg.FormActivate();
    QCOMPARE(driver.Boxes.size(), size_t(1));
    QCOMPARE(driver.Boxes[0].Title, QStringLiteral("Stopp"));
    QCOMPARE(driver.Boxes[0].Text, QStringLiteral("En eller flera filer som behövs för att installera programmet saknas!"));
    QCOMPARE(driver.Boxes[0].Icon, QMessageBox::NoIcon);
    QCOMPARE(driver.Boxes[0].Buttons, 1);
    QVERIFY(!dlg.OKBtn->isEnabled());
    QCOMPARE(dlg.InstallPath->text(), QStringLiteral("C:\\Program\\Test"));
  }

  void sourceOutsideTheInstallerFolderCountsAsMissing_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("dot dot") << QByteArray("1=../outside.txt|x.txt\n");
    QTest::newRow("absolute") << QByteArray("1=/etc/hostname|x.txt\n");
  }
  void sourceOutsideTheInstallerFolderCountsAsMissing() {
    QFETCH(QByteArray, line);
    Sandbox box;
    Sandbox::Write(box.root.filePath("outside.txt"), "secret");
    box.Script("[Files]\n" + line);
    Owner owner("Klossbana");
    TInstallDLG dlg(&owner);
    dlg.InstallerFolder = S(box.Installer);
    ModalDriver driver;
    dlg.FormActivate();
    QCOMPARE(driver.Boxes.size(), size_t(1));
    QCOMPARE(driver.Boxes[0].Title, QStringLiteral("Stopp"));
    QVERIFY(!dlg.OKBtn->isEnabled());
  }

  void noFilesSectionAndNoScript() {
    Sandbox box;
    Owner owner("Klossbana");
    TInstallDLG dlg(&owner);
    dlg.InstallerFolder = S(box.Installer);
    ModalDriver driver;
    dlg.FormActivate();  // no script at all: every default
    QVERIFY(driver.Boxes.empty());
    QVERIFY(dlg.OKBtn->isEnabled());
    QCOMPARE(dlg.CopyFileCount, 0);
    QCOMPARE(dlg.ProgramFolderName, std::string("Klossbana"));
    QCOMPARE(dlg.ShortcutName, std::string("Klossbana"));
    QCOMPARE(dlg.ShortcutFile, inst::DefaultShortcutFile());
    QCOMPARE(dlg.InfoText->toPlainText(), QString::fromUtf8(inst::kDefaultInfo));
    QCOMPARE(dlg.InstallPath->text(), QString::fromStdString(box.Programs("Klossbana")));

    box.Script("[Init]\nFolderName=Kloss\n");
    dlg.FormActivate();
    QVERIFY(driver.Boxes.empty());
    QVERIFY(dlg.OKBtn->isEnabled());
    QCOMPARE(dlg.InstallPath->text(), QString::fromStdString(box.Programs("Kloss")));
  }

  void presenceTestFromAnotherCurrentDirectory() {
    KeepCurrentDir keep;
    Sandbox box;
    box.Script(kThreeFiles);
    for (const char* name : {"a.exe", "b.lvl", "c.wav"}) box.Source(name);
    QVERIFY(QDir::setCurrent(box.Home));
    Owner owner("Klossbana");
    TInstallDLG dlg(&owner);
    dlg.InstallerFolder = S(box.Installer);
    ModalDriver driver;
    dlg.FormActivate();
    QVERIFY(driver.Boxes.empty());
    QVERIFY(dlg.OKBtn->isEnabled());
  }

  void browse_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("root");
    QTest::newRow("OK on a folder") << true << false;
    QTest::newRow("OK on the root gives a double slash") << true << true;
    QTest::newRow("Avbryt changes nothing") << false << false;
  }
  void browse() {
    QFETCH(bool, accept);
    QFETCH(bool, root);
    KeepCurrentDir keep;
    Sandbox box;
    box.Script(kThreeFiles);
    for (const char* name : {"a.exe", "b.lvl", "c.wav"}) box.Source(name);
    Owner owner("Klossbana");
    TInstallDLG dlg(&owner);
    dlg.InstallerFolder = S(box.Installer);
    TChooseDirDLG chooser(&owner);
    ChooseDirDLG = &chooser;
    ModalDriver driver;
    dlg.FormActivate();
    const std::string before = InstallDir;
    const std::string menuBefore = MenuDir;
    chooser.OpenFolder(root ? QStringLiteral("/") : box.Home);
    driver.OnDialog([accept](QDialog* d) { accept ? d->accept() : d->reject(); });
    dlg.Button1Click();
    ChooseDirDLG = nullptr;
    QCOMPARE(driver.Dialogs, QStringList{"Vart ska vi installera?"});
    const std::string want = !accept ? before : root ? std::string("//Kloss") : S(box.Home) + "/Kloss";
    QCOMPARE(InstallDir, want);
    QCOMPARE(dlg.InstallPath->text(), QString::fromStdString(want));
    QCOMPARE(MenuDir, menuBefore);
    QVERIFY(dlg.OKBtn->isEnabled());
  }

  void typedPathIsNeverUsed() {
    Sandbox box;
    box.Script("[Init]\nFolderName=Kloss\n[ShortCut]\nFile=a.exe\n[Files]\n1=a.exe|a.exe\n");
    box.Source("a.exe", "program");
    Owner owner("Klossbana");
    TInstallDLG dlg(&owner);
    dlg.InstallerFolder = S(box.Installer);
    ModalDriver driver;
    dlg.FormActivate();
    const QString typed = box.root.filePath("typed");
    dlg.InstallPath->setText(typed);
    dlg.OKBtnClick();
    QVERIFY2(driver.Boxes.empty(), driver.Boxes.empty() ? "" : qPrintable(driver.Boxes[0].Text));
    QVERIFY(!dlg.InstallFailed);
    QVERIFY(QFile::exists(QString::fromStdString(InstallDir) + "/a.exe"));
    QVERIFY(!QFile::exists(typed));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
  }

  // ---- Directory chooser ----

  void chooserLayoutAndNote() {
    KeepCurrentDir keep;
    TChooseDirDLG chooser;
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Vart ska vi installera?"));
    QCOMPARE(chooser.size(), QSize(354, 278));
    QCOMPARE(chooser.Bevel1->geometry(), QRect(8, 8, 228, 243));
    QCOMPARE(chooser.InstallPathLoc->geometry(), QRect(5, 260, 341, 13));
    QCOMPARE(chooser.OKBtn->geometry(), QRect(260, 198, 75, 25));
    QCOMPARE(chooser.CancelBtn->geometry(), QRect(260, 228, 75, 25));
    QCOMPARE(chooser.DirList->geometry(), QRect(15, 35, 211, 206));
    QCOMPARE(chooser.DirUnit->geometry(), QRect(15, 15, 211, 19));
    QCOMPARE(chooser.Memo1->geometry(), QRect(240, 10, 111, 181));
    QCOMPARE(chooser.OKBtn->text(), QStringLiteral("OK"));
    QCOMPARE(chooser.CancelBtn->text(), QStringLiteral("Avbryt"));
    QVERIFY(chooser.OKBtn->isDefault());
    QVERIFY(chooser.Memo1->isReadOnly());
    QVERIFY(chooser.Memo1->toPlainText().isEmpty());  // written at the first showing
    chooser.FillContents();
    QStringList note;
    for (const char* line : kChooserNote) note << QString::fromUtf8(line);
    QCOMPARE(note.size(), 13);
    QCOMPARE(chooser.Memo1->toPlainText().split(u'\n'), note);
    QCOMPARE(note[3], QStringLiteral("så ska du inte välja "));
    // Centred, and each line of the note on a line of its own in the narrow memo.
    QVERIFY(chooser.Memo1->document()->defaultTextOption().alignment() & Qt::AlignHCenter);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QCOMPARE(chooser.Memo1->document()->lineCount(), 13);
    chooser.hide();
    QCOMPARE(FocusChain(chooser.OKBtn, 5), (QStringList{"OKBtn", "CancelBtn", "DirList", "DirUnit", "Memo1"}));
    QVERIFY(chooser.DirUnit->count() >= 1);
    QVERIFY(chooser.DirUnit->itemText(0).endsWith(QStringLiteral("[HEM]")));
  }

  void chooserStartsInTheCurrentDirectoryAndOpensFolders() {
    KeepCurrentDir keep;
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Spel/Klossbana"));
    QVERIFY(QDir::setCurrent(dir.path()));
    TChooseDirDLG chooser;
    const QString start = QDir::currentPath();
    QCOMPARE(chooser.Directory(), start);
    QCOMPARE(chooser.InstallPathLoc->text(), start);
    chooser.FillContents();
    QCOMPARE(chooser.DirList->item(0)->text(), QStringLiteral(".."));
    QCOMPARE(chooser.DirList->item(1)->text(), QStringLiteral("Spel"));
    QCOMPARE(chooser.DirList->sizeHintForRow(1), 16);

    // Enter opens the folder and keeps the dialog open; it becomes the process's current directory.
    chooser.DirList->setCurrentRow(1);
    QTest::keyClick(chooser.DirList, Qt::Key_Return);
    QCOMPARE(chooser.Directory(), start + "/Spel");
    QCOMPARE(QDir::currentPath(), start + "/Spel");
    QCOMPARE(chooser.result(), 0);
    // Double-click on the up entry goes back one folder.
    emit chooser.DirList->itemDoubleClicked(chooser.DirList->item(0));
    QCOMPARE(chooser.Directory(), start);
    QCOMPARE(chooser.InstallPathLoc->text(), start);
  }

  void minimizePath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("shown");
    QTest::newRow("fits") << "/home/anna/Spel/Klossbana" << 40 << "/home/anna/Spel/Klossbana";
    QTest::newRow("one folder dropped") << "/home/anna/Spel/Klossbana" << 24 << "/.../anna/Spel/Klossbana";
    QTest::newRow("two folders dropped") << "/home/anna/Spel/Klossbana" << 20 << "/.../Spel/Klossbana";
    QTest::newRow("last name alone") << "/home/anna/Spel/Klossbana" << 12 << "Klossbana";
    QTest::newRow("root") << "/" << 0 << "/";
  }
  void minimizePath() {
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(QString, shown);
    QCOMPARE(MinimizePath(path, [](const QString& text) { return int(text.size()); }, width), shown);
  }

  void deepFolderShortensTheLabelOnly() {
    KeepCurrentDir keep;
    QTemporaryDir dir;
    QString deep = dir.path();
    for (int i = 0; i < 8; ++i) deep += QStringLiteral("/en_mycket_lang_katalog_nummer_%1").arg(i);
    QVERIFY(QDir().mkpath(deep));
    TChooseDirDLG chooser;
    chooser.OpenFolder(deep);
    QCOMPARE(chooser.Directory(), deep);
    const QString label = chooser.InstallPathLoc->text();
    QVERIFY2(label.startsWith(QStringLiteral("/.../")), qPrintable(label));
    QVERIFY(label.endsWith(QStringLiteral("nummer_7")));
    QVERIFY(QFontMetrics(chooser.InstallPathLoc->font()).horizontalAdvance(label) <= 341);
  }

  // ---- Main window and the whole flow ----

  void mainWindowFlow_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("install");
    QTest::addColumn<QStringList>("boxTitles");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<int>("status");
    const QByteArray good = "[Init]\nName=Klossbana\n[ShortCut]\nName=Klossbana\nFile=a.exe\n[Files]\n1=a.exe|a.exe\n";
    const QByteArray bad = "[Init]\nName=Klossbana\n[ShortCut]\nFile=a.exe\n[Files]\n1=a.exe|saknas/a.exe\n";
    QTest::newRow("Installera") << good << true << QStringList{"Klossbana"}
                                << "Programmet blev installerat och det ska bara vara att starta det ifrån Startmenyn.\n"
                                   "Programmet går EJ att avinstallera genom Lägg Till/Ta bort program ifrån kontrollpanelen."
                                << 0;
    QTest::newRow("Avbryt") << good << false << QStringList{"Klossbana"}
                            << "Programmet blev inte installerat, alls faktiskt!" << 1;
    QTest::newRow("failures") << bad << true << QStringList{"Varning", "Fel", "Klossbana"}
                              << "Programmet blev inte fullständigt installerat!" << 1;
    QTest::newRow("no script") << QByteArray() << false << QStringList{"Tegelbruk Installer"}
                               << "Programmet blev inte installerat, alls faktiskt!" << 1;
  }
  void mainWindowFlow() {
    QFETCH(QByteArray, script);
    QFETCH(bool, install);
    QFETCH(QStringList, boxTitles);
    QFETCH(QString, closing);
    QFETCH(int, status);
    Sandbox box;
    if (!script.isEmpty()) box.Script(script);
    box.Source("a.exe");
    ModalDriver driver;
    QString prgName;
    driver.OnDialog([&](QDialog* d) {
      auto* dlg = static_cast<TInstallDLG*>(d);
      prgName = dlg->PrgName->text();
      install ? dlg->OKBtn->click() : dlg->CancelBtn->click();
    });
    const QString caption = RunMainWindow(box);
    QVERIFY(!driver.TimedOut);
    QCOMPARE(driver.Dialogs, QStringList{"Då var det dags att installera..."});
    QStringList titles;
    for (const SeenBox& seen : driver.Boxes) titles << seen.Title;
    QCOMPARE(titles, boxTitles);
    QCOMPARE(driver.Boxes.back().Text, closing);
    QCOMPARE(driver.Boxes.back().Icon, QMessageBox::NoIcon);
    QCOMPARE(driver.Boxes.back().Buttons, 1);
    QCOMPARE(caption, boxTitles.back());
    QCOMPARE(prgName, boxTitles.back());
    QCOMPARE(ApplicationTitle(), boxTitles.back());
    QCOMPARE(lastExitStatus_, status);
  }

  void pictureErrorShowsItsBoxThenTheDialog_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged jpeg") << Data("damaged.jpg") << "JPEG picture cannot be read";
    QTest::newRow("truncated jpeg") << Data("truncated.jpg") << "JPEG picture cannot be read";
    QTest::newRow("damaged bmp") << Data("damaged.bmp") << "BMP picture";
    QTest::newRow("truncated bmp") << Data("truncated.bmp") << "BMP picture";
    QTest::newRow("damaged ico") << Data("damaged.ico") << "ICO picture";
    QTest::newRow("truncated ico") << Data("truncated.ico") << "ICO picture";
    QTest::newRow("unknown extension") << Data("small.png") << "Unknown picture file extension (.png)";
    QTest::newRow("missing file") << Data("saknas.jpg") << "Cannot open the picture file";
  }
  void pictureErrorShowsItsBoxThenTheDialog() {
    QFETCH(QString, picture);
    QFETCH(QString, message);
    Sandbox box;
    box.Script("[Init]\nName=Klossbana\nBackground=" + picture.toUtf8() + "\n");
    ModalDriver driver;
    bool dialogAfterError = false;
    driver.OnDialog([&](QDialog* d) {
      dialogAfterError = driver.Boxes.size() == 1;
      d->reject();
    });
    RunMainWindow(box);
    QVERIFY(!driver.TimedOut);
    QVERIFY(dialogAfterError);
    QCOMPARE(driver.Boxes.size(), size_t(2));
    QCOMPARE(driver.Boxes[0].Title, QStringLiteral("Klossbana"));
    QVERIFY2(driver.Boxes[0].Text.contains(message), qPrintable(driver.Boxes[0].Text));
    QCOMPARE(driver.Boxes[1].Text, QStringLiteral("Programmet blev inte installerat, alls faktiskt!"));
  }

  void backgroundIsDrawnCentred_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<QRgb>>("colours");
    const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255),
               yellow = qRgb(255, 255, 0);
    // 320x200 in the middle: (160,140)-(479,339).
    QTest::newRow("small") << Data("small.bmp")
                           << QList<QPoint>{{0, 0}, {159, 140}, {160, 140}, {479, 339}, {480, 339}, {479, 340}}
                           << QList<QRgb>{black, black, red, red, black, black};
    // 1000x800: its middle, the quadrants meeting at (320,240).
    QTest::newRow("large") << Data("quadrants.bmp")
                           << QList<QPoint>{{0, 0}, {319, 239}, {320, 239}, {319, 240}, {320, 240}, {639, 479}}
                           << QList<QRgb>{red, red, green, blue, yellow, yellow};
  }
  void backgroundIsDrawnCentred() {
    QFETCH(QString, picture);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<QRgb>, colours);
    Sandbox box;
    box.Script("[Init]\nName=Klossbana\nBackground=" + picture.toUtf8() + "\n");
    ModalDriver driver;
    QImage shown;
    driver.OnDialog([&](QDialog* d) {
      shown = MainForm->BGBild->grab().toImage();
      d->reject();
    });
    RunMainWindow(box);
    QCOMPARE(shown.size(), QSize(640, 480));
    for (int i = 0; i < points.size(); ++i)
      QVERIFY2(shown.pixel(points[i]) == colours[i],
               qPrintable(QStringLiteral("at %1,%2: %3").arg(points[i].x()).arg(points[i].y()).arg(shown.pixel(points[i]), 8, 16)));
  }

  void mainWindowIsFixedBlackWithoutCloseBox() {
    TMainForm form;
    QCOMPARE(form.size(), QSize(640, 480));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tegelbruk Installer"));
    QCOMPARE(form.BGBild->geometry(), QRect(0, 0, 640, 480));
    QCOMPARE(form.grab().toImage().pixel(320, 240), qRgb(0, 0, 0));
    QVERIFY2(!form.close(), "only the end of the flow closes the main window");
  }

 private:
  // Shows a main window on the sandbox's script and waits until its flow has closed it.
  QString RunMainWindow(const Sandbox& box) {
    TMainForm form;
    MainForm = &form;
    form.InstallerFolder = S(box.Installer);
    form.show();
    const bool closed = QTest::qWaitFor([&] { return !form.isVisible(); }, 30000);
    lastExitStatus_ = form.ExitStatus;
    const QString caption = form.windowTitle();
    delete InstallDLG;
    InstallDLG = nullptr;
    MainForm = nullptr;
    if (!closed) qWarning("the main window did not close");
    return caption;
  }

  int lastExitStatus_ = -1;
};

QTEST_MAIN(WindowsTest)
#include "WindowsTest.moc"
