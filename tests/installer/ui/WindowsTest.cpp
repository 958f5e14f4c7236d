// The installer's windows on the offscreen platform: the install dialog's set-up
// and browse, the directory chooser, and the main window's whole flow with its
// closing messages and picture errors. Every box is answered by ModalDriver.

#include <QAccessible>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "BackgroundPicture.h"
#include "Boxes.h"
#include "Install.h"
#include "ModalDriver.h"
#include "InstallScript.h"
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

// The install dialog and the directory chooser as the program makes them, to look a control of
// either up by the window's name ("install" or the chooser) and the control's.
struct BothForms {
  KeepCurrentDir keep;
  Owner owner{"Klossbana"};
  TInstallDLG dlg{&owner};
  TChooseDirDLG chooser;
  QWidget* Control(const QString& window, const QString& control) {
    QWidget* form = window == u"install" ? static_cast<QWidget*>(&dlg) : &chooser;
    return form->findChild<QWidget*>(control);
  }
};

const QByteArray kThreeFiles =
    "[Init]\nName=Ignored here\nFolderName=Kloss\nInfo=Hej\n"
    "[ShortCut]\nName=Genväg\nFile=a.exe\n"
    "[Files]\n1=a.exe|a.exe\n2=b.lvl|b.lvl\n3=c.wav|c.wav\n";

// An install dialog owned by a window titled Klossbana, reading the sandbox's script,
// with its boxes answered.
struct DialogRig {
  Sandbox box;
  Owner owner{QStringLiteral("Klossbana")};
  TInstallDLG dlg{&owner};
  ModalDriver driver;

  explicit DialogRig(const QByteArray& script = kThreeFiles, const QStringList& sources = {"a.exe", "b.lvl", "c.wav"}) {
    if (!script.isEmpty()) box.Script(script);
    for (const QString& name : sources) box.Source(name);
    dlg.InstallerFolder = S(box.Installer);
  }
};

// Everything below a folder, relative to it, sorted.
QStringList Tree(const QString& folder) {
  QStringList names;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) names << QDir(folder).relativeFilePath(it.next());
  names.sort();
  return names;
}

// The named controls Tab reaches, in order from first, skipping the inner parts of composite
// controls and the labels, which take no focus.
QStringList FocusChain(QWidget* first, int count) {
  QStringList names;
  QWidget* w = first;
  do {
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QStringLiteral("qt_")) &&
        (w->focusPolicy() & Qt::TabFocus))
      names << w->objectName();
    w = w->nextInFocusChain();
  } while (w != first && names.size() < count);
  return names;
}

// The bytes of a path as the system names it: a Latin-1 folder name stays Latin-1.
QByteArray Bytes(const QString& utf8Part, const char* rawTail = "") {
  return QFile::encodeName(utf8Part) + rawTail;
}

// Removes a folder Qt cannot name (QTemporaryDir would leave it behind) at the end of a test.
struct RawFolder {
  QByteArray Path;
  explicit RawFolder(QByteArray path) : Path(std::move(path)) { ::mkdir(Path.constData(), 0755); }
  ~RawFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(Path.toStdString()), ignored);
  }
};

}  // namespace

class WindowsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QVERIFY(QApplication::activeModalWidget() == nullptr); }

  // ---- Layout: every control of the two dialogs where the form places it ----

  void layoutMatchesTheForms_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    const struct {
      const char* window;
      const char* control;
      QRect place;
      const char* text;
    } rows[] = {
        {"install", "Bevel1", {5, 8, 361, 208}, nullptr},
        {"install", "OKBtn", {96, 224, 153, 26}, "Installera"},
        {"install", "CancelBtn", {299, 225, 75, 25}, "Avbryt"},
        {"install", "InstallPath", {15, 180, 316, 21}, "C:\\Program\\Test"},
        {"install", "StaticText1", {15, 160, 172, 17}, "Programmet kommer att installeras i:"},
        {"install", "Button1", {335, 180, 21, 21}, "..."},
        {"install", "InfoText", {10, 45, 351, 76}, nullptr},
        {"install", "PrgName", {8, 10, 353, 33}, "Tegelbruk"},
        {"chooser", "Bevel1", {8, 8, 228, 243}, nullptr},
        {"chooser", "InstallPathLoc", {5, 260, 341, 13}, nullptr},
        {"chooser", "OKBtn", {260, 198, 75, 25}, "OK"},
        {"chooser", "CancelBtn", {260, 228, 75, 25}, "Avbryt"},
        {"chooser", "DirList", {15, 35, 211, 206}, nullptr},
        {"chooser", "DirUnit", {15, 15, 211, 19}, nullptr},
        {"chooser", "Memo1", {240, 10, 111, 181}, nullptr},
    };
    for (const auto& row : rows)
      QTest::addRow("%s %s", row.window, row.control)
          << row.window << row.control << row.place << (row.text ? QString::fromUtf8(row.text) : QString());
  }
  void layoutMatchesTheForms() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    BothForms forms;
    QWidget* w = forms.Control(window, control);
    QVERIFY(w != nullptr);
    if (control == u"StaticText1") {
      // Static text sizes itself to its caption, from the form's size up.
      QCOMPARE(w->pos(), place.topLeft());
      QVERIFY(w->width() >= place.width());
    } else {
      QCOMPARE(w->geometry(), place);
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) QCOMPARE(b->text(), text);
    if (auto* e = qobject_cast<QLineEdit*>(w)) QCOMPARE(e->text(), text);
    if (auto* l = qobject_cast<QLabel*>(w); l && !text.isNull()) QCOMPARE(l->text(), text);
  }

  void dialogsAreFixedWithDefaultButtonsAndTabOrder() {
    KeepCurrentDir keep;
    Owner owner("Klossbana");
    TInstallDLG dlg(&owner);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Då var det dags att installera..."));
    QCOMPARE(dlg.size(), QSize(376, 254));
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(dlg.OKBtn->isDefault());
    QVERIFY(dlg.InfoText->isReadOnly());
    QCOMPARE(dlg.PrgName->font().pixelSize(), 24);
    QVERIFY(dlg.PrgName->font().bold());
    QCOMPARE(dlg.OKBtn->font().pixelSize(), 11);
    // From the buttons at the bottom on to the top and down again, as the controls lie.
    QCOMPARE(FocusChain(dlg.OKBtn, 5), (QStringList{"OKBtn", "CancelBtn", "InfoText", "InstallPath", "Button1"}));

    TChooseDirDLG chooser;
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Vart ska vi installera?"));
    QCOMPARE(chooser.size(), QSize(354, 278));
    QVERIFY(chooser.OKBtn->isDefault());
    QVERIFY(chooser.Memo1->isReadOnly());
    QCOMPARE(FocusChain(chooser.OKBtn, 5), (QStringList{"OKBtn", "CancelBtn", "DirUnit", "DirList", "Memo1"}));
  }

  // What a screen reader is told of every control the keyboard reaches: a role and a Swedish
  // name; the path field is labelled by its label, so the two are read together.
  void everyControlSpeaks_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    const struct {
      const char* window;
      const char* control;
      const char* name;
    } rows[] = {
        {"install", "OKBtn", "Installera"},
        {"install", "CancelBtn", "Avbryt"},
        {"install", "InfoText", "Beskrivning"},
        {"install", "InstallPath", "Programmet kommer att installeras i:"},
        {"install", "Button1", "Välj katalog"},
        {"chooser", "OKBtn", "OK"},
        {"chooser", "CancelBtn", "Avbryt"},
        {"chooser", "DirUnit", "Enhet"},
        {"chooser", "DirList", "Kataloger"},
        {"chooser", "Memo1", "Obs"},
    };
    for (const auto& row : rows)
      QTest::addRow("%s %s", row.window, row.control) << row.window << row.control << QString::fromUtf8(row.name);
  }
  void everyControlSpeaks() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    BothForms forms;
    QWidget* w = forms.Control(window, control);
    QVERIFY(w != nullptr);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(w);
    QVERIFY(spoken != nullptr);
    QVERIFY(spoken->role() != QAccessible::NoRole && spoken->role() != QAccessible::Client);
    if (qobject_cast<QComboBox*>(w) != nullptr) {
      // On Linux Qt names a combo box by what it shows (the place, "/home/...  [HEM]") and
      // leaves its label to the relations; what the box is comes with the description.
      QCOMPARE(spoken->text(QAccessible::Name), forms.chooser.DirUnit->currentText());
      QVERIFY(!spoken->text(QAccessible::Name).isEmpty());
      QCOMPARE(spoken->text(QAccessible::Description), name);
    } else {
      QCOMPARE(spoken->text(QAccessible::Name), name);
    }
    if (control == u"InstallPath") {
      const auto labels = spoken->relations(QAccessible::Label);
      QCOMPARE(labels.size(), 1);
      QCOMPARE(labels[0].first->object(), static_cast<QObject*>(forms.dlg.StaticText1));
    }
    // Every control Tab reaches is in the table.
    QStringList reached = FocusChain(window == u"install" ? static_cast<QWidget*>(forms.dlg.OKBtn) : forms.chooser.OKBtn, 5);
    QVERIFY2(reached.contains(control), qPrintable(reached.join(u' ')));
    QCOMPARE(reached.size(), 5);
  }

  // The folder list's up entry is read out as what it does, not as "dot dot".
  void chooserUpEntrySpeaks() {
    KeepCurrentDir keep;
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    TChooseDirDLG chooser;
    chooser.FillContents();
    QCOMPARE(chooser.DirList->item(0)->text(), QStringLiteral(".."));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(chooser.DirList);
    QVERIFY(list != nullptr && list->childCount() > 0);
    QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("Upp en nivå"));
  }

  // ---- Install dialog ----

  // What the dialog shows once the script is read; the keys themselves are the core's tests.
  void setupShowsTheScript() {
    DialogRig rig;
    rig.dlg.FormActivate();
    QVERIFY(rig.driver.Boxes.empty());
    QCOMPARE(rig.dlg.PrgName->text(), QStringLiteral("Klossbana"));
    QCOMPARE(rig.dlg.InfoText->toPlainText(), QStringLiteral("Hej"));
    QCOMPARE(rig.dlg.Setup.CopyFiles.size(), size_t(3));
    QCOMPARE(MenuDir, rig.box.Menu("Genväg"));
    QCOMPARE(InstallDir, rig.box.Programs("Kloss"));
    QCOMPARE(rig.dlg.InstallPath->text(), QString::fromStdString(InstallDir));
    QVERIFY(rig.dlg.OKBtn->isEnabled());
  }

  void presenceTest_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<bool>("blocked");
    QTest::newRow("all present") << kThreeFiles << QStringList{"a.exe", "b.lvl", "c.wav"} << false;
    // A folder of that name does not count.
    QTest::newRow("one of three missing") << kThreeFiles << QStringList{"a.exe", "b.lvl/", "c.wav"} << true;
    QTest::newRow("dot dot") << QByteArray("[Files]\n1=../outside.txt|x.txt\n") << QStringList{} << true;
    QTest::newRow("absolute") << QByteArray("[Files]\n1=/etc/hostname|x.txt\n") << QStringList{} << true;
    QTest::newRow("no files section") << QByteArray("[Init]\nFolderName=Kloss\n") << QStringList{} << false;
  }
  void presenceTest() {
    QFETCH(QByteArray, script);
    QFETCH(QStringList, sources);
    QFETCH(bool, blocked);
    DialogRig rig(script, {});
    for (const QString& name : sources) {
      if (name.endsWith(u'/')) QDir().mkpath(rig.box.Installer + "/" + name);
      else rig.box.Source(name);
    }
    Sandbox::Write(rig.box.root.filePath("outside.txt"), "secret");
    rig.dlg.FormActivate();
    if (!blocked) {
      QVERIFY(rig.driver.Boxes.empty());
      QVERIFY(rig.dlg.OKBtn->isEnabled());
      QCOMPARE(rig.dlg.InstallPath->text(), QString::fromStdString(InstallDir));
      return;
    }
    QCOMPARE(rig.driver.Boxes.size(), size_t(1));
    QCOMPARE(rig.driver.Boxes[0].Title, QStringLiteral("Stopp"));
    QCOMPARE(rig.driver.Boxes[0].Text,
             QStringLiteral("En eller flera filer som behövs för att installera programmet saknas!"));
    QCOMPARE(rig.driver.Boxes[0].Icon, QMessageBox::NoIcon);
    QCOMPARE(rig.driver.Boxes[0].Buttons, 1);
    QVERIFY(!rig.dlg.OKBtn->isEnabled());
    QCOMPARE(rig.dlg.InstallPath->text(), QStringLiteral("C:\\Program\\Test"));
  }

  // The install folder's name is read as Windows joins it to the parent; one leading out of
  // the parent stops the dialog before anything is made, and browsing keeps it stopped.
  void folderNameStaysInsideTheParent_data() {
    QTest::addColumn<QByteArray>("folderName");
    QTest::addColumn<QString>("installDir");  // under ~/.local/opt; empty: refused
    QTest::newRow("climbing to autostart") << QByteArray("..\\..\\.config\\autostart") << QString();
    QTest::newRow("dot dot alone") << QByteArray("..") << QString();
    QTest::newRow("down and up again") << QByteArray("a\\..\\..\\b") << QString();
    QTest::newRow("in and back out") << QByteArray("a\\..\\b") << QString();
    QTest::newRow("leading backslash") << QByteArray("\\Kloss") << QStringLiteral("Kloss");
    QTest::newRow("doubled backslashes") << QByteArray("Spel\\\\Kloss") << QStringLiteral("Spel/Kloss");
    QTest::newRow("only backslashes") << QByteArray("\\\\\\") << QString("/");
    QTest::newRow("only dots") << QByteArray("...") << QStringLiteral("...");
    QTest::newRow("one dot") << QByteArray(".") << QStringLiteral(".");
    QTest::newRow("absolute") << QByteArray("/etc/xdg/autostart") << QStringLiteral("etc/xdg/autostart");
    QTest::newRow("10000 characters") << QByteArray(10000, 'k') << QStringLiteral("k*");
  }
  void folderNameStaysInsideTheParent() {
    QFETCH(QByteArray, folderName);
    QFETCH(QString, installDir);
    DialogRig rig("[Init]\nFolderName=" + folderName + "\n[ShortCut]\nFile=a.exe\n[Files]\n1=a.exe|a.exe\n", {"a.exe"});
    rig.dlg.FormActivate();
    const std::string parent = rig.box.Programs("");
    if (installDir.isEmpty()) {
      QCOMPARE(InstallDir, std::string());
      QCOMPARE(rig.driver.Boxes.size(), size_t(1));
      QCOMPARE(rig.driver.Boxes[0].Title, QStringLiteral("Stopp"));
      QCOMPARE(rig.driver.Boxes[0].Text, QString::fromUtf8(kFolderNameRefusedText));
      QVERIFY(!rig.dlg.OKBtn->isEnabled());
      QCOMPARE(rig.dlg.InstallPath->text(), QStringLiteral("C:\\Program\\Test"));
      // Another parent does not make it acceptable.
      KeepCurrentDir keep;
      TChooseDirDLG chooser(&rig.owner);
      ChooseDirDLG = &chooser;
      chooser.OpenFolder(rig.box.Home);
      rig.driver.OnDialog([](QDialog* d) { d->accept(); });
      rig.dlg.Button1Click();
      ChooseDirDLG = nullptr;
      QCOMPARE(rig.driver.Dialogs, QStringList{"Vart ska vi installera?"});
      QCOMPARE(InstallDir, std::string());
      QVERIFY(!rig.dlg.OKBtn->isEnabled());
      QCOMPARE(Tree(rig.box.Home), QStringList());
      return;
    }
    QVERIFY(rig.driver.Boxes.empty());
    QVERIFY(rig.dlg.OKBtn->isEnabled());
    if (installDir == QStringLiteral("k*")) {
      QCOMPARE(InstallDir.rfind(parent + "kkk", 0), size_t(0));
      QCOMPARE(InstallDir.find_first_not_of('k', parent.size()), std::string::npos);
    } else {
      QCOMPARE(InstallDir, parent + S(installDir == "/" ? QString() : installDir));
    }
    // Whatever the name, nothing lands outside the parent.
    rig.dlg.OKBtnClick();
    for (const QString& made : Tree(rig.box.Home)) {
      const QString folder = made + u'/';
      QVERIFY2(folder.startsWith(".local/opt/") || folder.startsWith(".local/share/applications/") ||
                   QStringLiteral(".local/share/applications/").startsWith(folder),
               qPrintable(made));
    }
  }

  void presenceTestFromAnotherCurrentDirectory() {
    KeepCurrentDir keep;
    DialogRig rig;
    QVERIFY(QDir::setCurrent(rig.box.Home));
    rig.dlg.FormActivate();
    QVERIFY(rig.driver.Boxes.empty());
    QVERIFY(rig.dlg.OKBtn->isEnabled());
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
    DialogRig rig;
    TChooseDirDLG chooser(&rig.owner);
    ChooseDirDLG = &chooser;
    rig.dlg.FormActivate();
    const std::string before = InstallDir;
    const std::string menuBefore = MenuDir;
    chooser.OpenFolder(root ? QStringLiteral("/") : rig.box.Home);
    rig.driver.OnDialog([accept](QDialog* d) { accept ? d->accept() : d->reject(); });
    rig.dlg.Button1Click();
    ChooseDirDLG = nullptr;
    QCOMPARE(rig.driver.Dialogs, QStringList{"Vart ska vi installera?"});
    const std::string want = !accept ? before : root ? std::string("//Kloss") : S(rig.box.Home) + "/Kloss";
    QCOMPARE(InstallDir, want);
    QCOMPARE(rig.dlg.InstallPath->text(), QString::fromStdString(want));
    QCOMPARE(MenuDir, menuBefore);
    QVERIFY(rig.dlg.OKBtn->isEnabled());
  }

  // The path field only shows the install folder: keys typed into it change nothing, it can be
  // selected and copied, and a screen reader is told it is read-only text.
  void pathFieldTakesNoTyping() {
    DialogRig rig("[Init]\nFolderName=Kloss\n[ShortCut]\nFile=a.exe\n[Files]\n1=a.exe|a.exe\n", {"a.exe"});
    rig.dlg.FormActivate();
    const QString shown = rig.dlg.InstallPath->text();
    QCOMPARE(shown, QString::fromStdString(InstallDir));
    rig.dlg.InstallPath->setFocus();
    QTest::keyClick(rig.dlg.InstallPath, Qt::Key_End);
    QTest::keyClicks(rig.dlg.InstallPath, "/annan");
    QTest::keyClick(rig.dlg.InstallPath, Qt::Key_Backspace);
    QTest::keyClick(rig.dlg.InstallPath, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(rig.dlg.InstallPath->text(), shown);
    rig.dlg.InstallPath->selectAll();
    QCOMPARE(rig.dlg.InstallPath->selectedText(), shown);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(rig.dlg.InstallPath);
    QVERIFY(reader != nullptr);
    QVERIFY(reader->state().readOnly);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Programmet kommer att installeras i:"));
    QCOMPARE(reader->text(QAccessible::Value), shown);
  }

  void typedPathIsNeverUsed() {
    DialogRig rig("[Init]\nFolderName=Kloss\n[ShortCut]\nFile=a.exe\n[Files]\n1=a.exe|a.exe\n", {"a.exe"});
    rig.dlg.FormActivate();
    const QString typed = rig.box.root.filePath("typed");
    rig.dlg.InstallPath->setText(typed);
    rig.dlg.OKBtnClick();
    QVERIFY2(rig.driver.Boxes.empty(), rig.driver.Boxes.empty() ? "" : qPrintable(rig.driver.Boxes[0].Text));
    QVERIFY(!rig.dlg.InstallFailed);
    QVERIFY(QFile::exists(QString::fromStdString(InstallDir) + "/a.exe"));
    QVERIFY(!QFile::exists(typed));
    QCOMPARE(rig.dlg.result(), int(QDialog::Accepted));
  }

  // A home folder named in Latin-1 gives an install folder no menu entry can name: "Installera"
  // shows one "Stopp" box, makes nothing and leaves the dialog open; another parent folder
  // chosen with the browse button then installs.
  void installFolderTheMenuEntryCannotName() {
    KeepCurrentDir keep;
    DialogRig rig("[Init]\nFolderName=Kloss\n[ShortCut]\nName=Kloss\nFile=a.exe\n[Files]\n1=a.exe|a.exe\n", {"a.exe"});
    const RawFolder latin(Bytes(rig.box.root.path(), "/j\xF6rgen"));
    const QByteArray& home = latin.Path;
    qputenv("HOME", home);
    rig.dlg.FormActivate();
    QVERIFY(rig.dlg.OKBtn->isEnabled());
    rig.dlg.OKBtnClick();
    QCOMPARE(rig.driver.Boxes.size(), size_t(1));
    QCOMPARE(rig.driver.Boxes[0].Title, QStringLiteral("Stopp"));
    QCOMPARE(rig.driver.Boxes[0].Text,
             "Programmet kan inte installeras i " + rig.box.root.path() +
                 "/jörgen/.local/opt/Kloss\nSökvägen har tecken som inte kan stå i en menypost (den är inte skriven "
                 "i UTF-8 eller har styrtecken), så programmet skulle inte gå att starta från menyn. Inget har "
                 "installerats. Välj en annan katalog med knappen bredvid sökvägen.");
    QCOMPARE(rig.dlg.result(), int(QDialog::Rejected));
    QVERIFY(rig.dlg.OKBtn->isEnabled());
    QCOMPARE(::rmdir(home.constData()), 0);  // nothing was made in the home folder
    QCOMPARE(Tree(rig.box.Home), QStringList());
    QCOMPARE(::mkdir(home.constData(), 0755), 0);

    TChooseDirDLG chooser(&rig.owner);
    ChooseDirDLG = &chooser;
    chooser.OpenFolder(rig.box.Home);
    rig.driver.OnDialog([](QDialog* d) { d->accept(); });
    rig.dlg.Button1Click();
    ChooseDirDLG = nullptr;
    rig.dlg.OKBtnClick();
    QCOMPARE(rig.driver.Boxes.size(), size_t(1));
    QCOMPARE(rig.dlg.result(), int(QDialog::Accepted));
    QVERIFY(!rig.dlg.InstallFailed);
    QVERIFY(QFile::exists(rig.box.Home + "/Kloss/a.exe"));
    // The entry lies in the Latin-1 home's menu folder and names the UTF-8 install folder.
    QFile entry;
    std::FILE* raw = std::fopen((home + "/.local/share/applications/Kloss-Kloss.desktop").constData(), "rb");
    QVERIFY(raw != nullptr);
    QVERIFY(entry.open(raw, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QByteArray text = entry.readAll();
    QVERIFY2(text.contains(" \"" + rig.box.Home.toUtf8() + "/Kloss/a.exe\"\n"), text.constData());
  }

  // A folder named in Latin-1 (an old system's) is listed by the chooser, shown as code page 1252
  // reads it (as the "Stopp" box shows it), and can be entered, also where the installer starts.
  // The default parent under such a home is not offered; "Installera" there is refused as before.
  void chooserListsFoldersNamedInLatin1() {
    KeepCurrentDir keep;
    DialogRig rig("[Init]\nFolderName=Kloss\n[ShortCut]\nName=Kloss\nFile=a.exe\n[Files]\n1=a.exe|a.exe\n", {"a.exe"});
    const RawFolder home(Bytes(rig.box.root.path(), "/j\xF6rgen"));
    const QByteArray& latin = home.Path;
    QCOMPARE(::mkdir((latin + "/paket").constData(), 0755), 0);
    QCOMPARE(::mkdir((latin + "/sp\xE5r").constData(), 0755), 0);
    QCOMPARE(::mkdir((latin + "/Spel").constData(), 0755), 0);
    qputenv("HOME", latin);
    QCOMPARE(::chdir((latin + "/paket").constData()), 0);
    TChooseDirDLG chooser(&rig.owner);
    QCOMPARE(QByteArray::fromStdString(chooser.Directory()), latin + "/paket");
    QCOMPARE(TChooseDirDLG::DefaultParent(), QString());
    for (int i = 0; i < chooser.DirUnit->count(); ++i)
      QVERIFY2(!chooser.DirUnit->itemText(i).endsWith(QStringLiteral("[PROGRAM]")), qPrintable(chooser.DirUnit->itemText(i)));
    chooser.FillContents();
    QCOMPARE(chooser.DirList->item(0)->text(), QStringLiteral(".."));
    QTest::keyClick(chooser.DirList, Qt::Key_Return);
    QCOMPARE(QByteArray::fromStdString(chooser.Directory()), latin);
    QStringList listed;
    for (int i = 0; i < chooser.DirList->count(); ++i) listed << chooser.DirList->item(i)->text();
    QCOMPARE(listed, (QStringList{"..", "paket", "Spel", "spår"}));
    QVERIFY(chooser.InstallPathLoc->text().endsWith(QStringLiteral("/jörgen")));
    chooser.DirList->setCurrentRow(3);
    QTest::keyClick(chooser.DirList, Qt::Key_Return);
    QCOMPARE(QByteArray::fromStdString(chooser.Directory()), latin + "/sp\xE5r");
    QVERIFY2(chooser.InstallPathLoc->text().endsWith(QStringLiteral("/jörgen/spår")), qPrintable(chooser.InstallPathLoc->text()));
    char cwd[4096];
    QCOMPARE(QByteArray(::getcwd(cwd, sizeof cwd)), latin + "/sp\xE5r");

    // Chosen, it is the install folder's parent; the field shows it as the chooser does, and
    // "Installera" is refused with the one "Stopp" box, nothing made.
    qputenv("HOME", rig.box.Home.toUtf8());
    rig.dlg.FormActivate();
    ChooseDirDLG = &chooser;
    rig.driver.OnDialog([](QDialog* d) { d->accept(); });
    rig.dlg.Button1Click();
    ChooseDirDLG = nullptr;
    QCOMPARE(QByteArray::fromStdString(InstallDir), latin + "/sp\xE5r/Kloss");
    QVERIFY(rig.dlg.InstallPath->text().endsWith(QStringLiteral("/jörgen/spår/Kloss")));
    rig.dlg.OKBtnClick();
    QCOMPARE(rig.driver.Boxes.size(), size_t(1));
    QCOMPARE(rig.driver.Boxes[0].Title, QStringLiteral("Stopp"));
    QVERIFY(rig.driver.Boxes[0].Text.startsWith("Programmet kan inte installeras i " + rig.box.root.path() +
                                                 "/jörgen/spår/Kloss\n"));
    QCOMPARE(rig.dlg.result(), int(QDialog::Rejected));
    QCOMPARE(::rmdir((latin + "/sp\xE5r").constData()), 0);  // nothing was made in it
  }

  // A new account has neither ~/.local/opt nor the applications folder: showing the
  // dialog makes nothing, "Installera" makes both.
  void parentFoldersAreMadeOnlyByInstallera() {
    DialogRig rig("[ShortCut]\nFile=a.exe\n[Files]\n1=a.exe|a.exe\n", {"a.exe"});
    rig.dlg.FormActivate();
    QVERIFY(rig.dlg.OKBtn->isEnabled());
    QCOMPARE(Tree(rig.box.Home), QStringList());
    rig.dlg.OKBtnClick();
    QVERIFY(!rig.dlg.InstallFailed);
    QCOMPARE(Tree(rig.box.Home),
             (QStringList{".local", ".local/opt", ".local/opt/Klossbana", ".local/opt/Klossbana/a.exe", ".local/share",
                          ".local/share/applications", ".local/share/applications/Klossbana",
                          ".local/share/applications/Klossbana-Klossbana.desktop",
                          ".local/share/applications/Klossbana/Klossbana.lnk"}));
  }

  // ---- Directory chooser ----

  void chooserNote() {
    KeepCurrentDir keep;
    TChooseDirDLG chooser;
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
  }

  // The drive box offers the home folder, then the default parent (hidden under a
  // dot-folder), each named in upper case; choosing the default parent shows it,
  // also before it exists.
  void driveBoxReachesTheDefaultParent_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("not made yet") << false;
    QTest::newRow("made, with a program in it") << true;
  }
  void driveBoxReachesTheDefaultParent() {
    QFETCH(bool, exists);
    KeepCurrentDir keep;
    Sandbox box;
    const QString programs = box.Home + "/.local/opt";
    if (exists) QVERIFY(QDir().mkpath(programs + "/Spel"));
    QVERIFY(QDir::setCurrent(box.Home));
    TChooseDirDLG chooser;
    QVERIFY(chooser.DirUnit->count() >= 2);
    QCOMPARE(chooser.DirUnit->itemText(0), box.Home + "  [HEM]");
    QCOMPARE(chooser.DirUnit->itemText(1), programs + "  [PROGRAM]");
    emit chooser.DirUnit->activated(1);
    QCOMPARE(QString::fromStdString(chooser.Directory()), programs);
    QCOMPARE(chooser.DirUnit->currentIndex(), 1);
    QCOMPARE(chooser.InstallPathLoc->text(), programs);
    QStringList shown;
    for (int i = 0; i < chooser.DirList->count(); ++i) shown << chooser.DirList->item(i)->text();
    QCOMPARE(shown, exists ? QStringList({"..", "Spel"}) : QStringList({".."}));
    // Up leads back to a folder that exists.
    emit chooser.DirList->itemDoubleClicked(chooser.DirList->item(0));
    QCOMPARE(QString::fromStdString(chooser.Directory()), exists ? box.Home + "/.local" : box.Home);
    QCOMPARE(chooser.DirUnit->currentIndex(), 0);
  }

  void chooserStartsInTheCurrentDirectoryAndOpensFolders() {
    KeepCurrentDir keep;
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Spel/Klossbana"));
    QVERIFY(QDir::setCurrent(dir.path()));
    TChooseDirDLG chooser;
    const QString start = QDir::currentPath();
    QCOMPARE(QString::fromStdString(chooser.Directory()), start);
    QCOMPARE(chooser.InstallPathLoc->text(), start);
    chooser.FillContents();
    QCOMPARE(chooser.DirList->item(0)->text(), QStringLiteral(".."));
    QCOMPARE(chooser.DirList->item(1)->text(), QStringLiteral("Spel"));
    QCOMPARE(chooser.DirList->sizeHintForRow(1), 16);

    // Enter opens the folder and keeps the dialog open; it becomes the process's current directory.
    chooser.DirList->setCurrentRow(1);
    QTest::keyClick(chooser.DirList, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(chooser.Directory()), start + "/Spel");
    QCOMPARE(QDir::currentPath(), start + "/Spel");
    QCOMPARE(chooser.result(), 0);
    // Double-click on the up entry goes back one folder.
    emit chooser.DirList->itemDoubleClicked(chooser.DirList->item(0));
    QCOMPARE(QString::fromStdString(chooser.Directory()), start);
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
    QCOMPARE(QString::fromStdString(chooser.Directory()), deep);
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
    QTest::newRow("Stopp, then Avbryt")
        << QByteArray("[Init]\nName=Klossbana\n[Files]\n1=saknas.exe|a.exe\n") << false
        << QStringList{"Stopp", "Klossbana"} << "Programmet blev inte installerat, alls faktiskt!" << 1;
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
    // Nothing is made in the home folder of a user who did not install.
    if (!install) QCOMPARE(Tree(box.Home), QStringList());
  }

  void noOwnFolderEndsWithItsBox() {
    Sandbox box;
    box.Script("[Init]\nName=Klossbana\n");
    ModalDriver driver;
    RunMainWindowFrom(QString());
    QVERIFY(!driver.TimedOut);
    QVERIFY(driver.Dialogs.isEmpty());
    QCOMPARE(driver.Boxes.size(), size_t(1));
    QCOMPARE(driver.Boxes[0].Title, QStringLiteral("Tegelbruk Installer"));
    QCOMPARE(driver.Boxes[0].Text, QString::fromUtf8(kNoOwnFolderText));
    QCOMPARE(lastExitStatus_, 1);
  }

  // The flow goes on to the dialog after any picture error; the loaders' own list of
  // damaged files is PicturesTest's. Here one of each way to fail, and the files that
  // are no files at all (a pipe would block an opening reader for ever).
  void pictureErrorShowsItsBoxThenTheDialog_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("make");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged jpeg") << Data("damaged.jpg") << "" << "JPEG picture cannot be read";
    QTest::newRow("unknown extension") << Data("small.png") << "" << "Unknown picture file extension (.png)";
    QTest::newRow("missing file") << Data("saknas.jpg") << "" << "Cannot open the picture file";
    QTest::newRow("named pipe") << "bild.jpg" << "pipe" << ": not a file";
    QTest::newRow("folder") << "bild.bmp" << "folder" << ": not a file";
    QTest::newRow("device") << "bild.ico" << "device" << ": not a file";
  }
  void pictureErrorShowsItsBoxThenTheDialog() {
    QFETCH(QString, picture);
    QFETCH(QString, make);
    QFETCH(QString, message);
    Sandbox box;
    if (!make.isEmpty()) {
      picture = box.root.filePath(picture);
      if (make == u"pipe") QCOMPARE(::mkfifo(QFile::encodeName(picture).constData(), 0600), 0);
      else if (make == u"device") QVERIFY(QFile::link(QStringLiteral("/dev/zero"), picture));
      else QVERIFY(QDir().mkpath(picture));
    }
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

  // A session's QT_QPA_PLATFORM is tried first; xcb, the platform the package carries, follows
  // unless it is named already (Qt reads the value as a ';'-separated list, each maybe with
  // ":arguments").
  void platformFallsBackToXcb_data() {
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("tried");
    const char* const rows[][2] = {
        {"wayland", "wayland;xcb"},
        {"wayland-egl:nohidpi", "wayland-egl:nohidpi;xcb"},
        {"wayland;", "wayland;xcb"},
        {"eglfs;wayland", "eglfs;wayland;xcb"},
        {"offscreen", "offscreen;xcb"},
        {"xcb", "xcb"},
        {"XCB", "XCB"},
        {"xcb:no-opengl", "xcb:no-opengl"},
        {"wayland;xcb", "wayland;xcb"},
        {"xcbx", "xcbx;xcb"},
        {"", ""},
    };
    for (const auto& row : rows) QTest::addRow("'%s'", row[0]) << row[0] << row[1];
  }
  void platformFallsBackToXcb() {
    QFETCH(QString, named);
    QFETCH(QString, tried);
    QCOMPARE(QString::fromStdString(WithXcbFallback(named.toStdString())), tried);
  }

  // The program's icon is built in, at both sizes, with the pixels of our PNGs.
  void applicationIconIsOurs() {
    const QIcon icon = ApplicationIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(48, 48), QSize(256, 256)}));
    for (int side : {48, 256}) {
      const QImage want = QImage(QStringLiteral(KLOSS_ICON_DIR "/klossbana-%1.png").arg(side))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
      QVERIFY(!want.isNull());
      QCOMPARE(icon.pixmap(side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), want);
    }
  }

 private:
  // Shows a main window on the sandbox's script and waits until its flow has closed it.
  QString RunMainWindow(const Sandbox& box) { return RunMainWindowFrom(box.Installer); }
  QString RunMainWindowFrom(const QString& installerFolder) {
    SetApplicationTitle(QString::fromUtf8(inst::kDefaultName));  // as the program entry does
    TMainForm form;
    MainForm = &form;
    form.InstallerFolder = S(installerFolder);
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
