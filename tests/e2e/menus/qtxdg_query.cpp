// LXQt's menus (libqtxdg: XdgMenu reads the menu file, XdgDesktopFile starts the entry): is the
// desktop ID under Games in the given menu file? Prints its Exec and Path, and with "launch"
// starts it as LXQt's menu does, through XdgDesktopFile::startDetached.
#include <QCoreApplication>
#include <QDomElement>
#include <XdgDesktopFile>
#include <XdgMenu>

#include <cstdio>

namespace {

// The desktop files of the AppLinks in every menu named name.
void Collect(const QDomElement& menu, bool inGames, QStringList& files) {
  for (QDomElement e = menu.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    if (e.tagName() == QLatin1String("Menu")) Collect(e, inGames || e.attribute(QStringLiteral("name")) == QLatin1String("Games"), files);
    else if (inGames && e.tagName() == QLatin1String("AppLink")) files << e.attribute(QStringLiteral("desktopFile"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <menu file> <desktop id> [launch]\n", argv[0]);
    return 2;
  }
  XdgMenu menu;
  menu.setEnvironments(QStringList{QStringLiteral("LXQt"), QStringLiteral("LXDE")});
  if (!menu.read(QString::fromUtf8(argv[1]))) {
    std::fprintf(stderr, "libqtxdg cannot read %s: %s\n", argv[1], qPrintable(menu.errorString()));
    return 1;
  }
  QStringList files;
  Collect(menu.xml().documentElement(), false, files);
  const QString id = QString::fromUtf8(argv[2]);
  QString found;
  for (const QString& file : files)
    if (file.section(u'/', -1) == id) found = file;
  if (found.isEmpty()) {
    std::fprintf(stderr, "not under Games in libqtxdg: %s (there: %s)\n", argv[2], qPrintable(files.join(u' ')));
    return 1;
  }
  XdgDesktopFile entry;
  if (!entry.load(found)) return 1;
  std::printf("exec=%s\npath=%s\n", qPrintable(entry.value(QStringLiteral("Exec")).toString()),
              qPrintable(entry.value(QStringLiteral("Path")).toString()));
  if (argc < 4 || qstrcmp(argv[3], "launch") != 0) return 0;
  return entry.startDetached() ? 0 : 1;
}
