// KDE's menus (KService and its service cache, as Plasma's launchers read them): is the desktop ID
// under Games (or a submenu of it)? Prints its Exec and Path, and with "launch" starts it as KIO's launcher does an
// entry without field codes: the Exec line split by KShell, run in Path.
#include <KService>
#include <KServiceGroup>
#include <KShell>
#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <desktop id> [launch]\n", argv[0]);
    return 2;
  }
  const QString id = QString::fromUtf8(argv[1]);
  const KServiceGroup::Ptr games = KServiceGroup::group(QStringLiteral("Games/"));
  if (!games || !games->isValid()) {
    std::fprintf(stderr, "KService has no Games menu\n");
    return 1;
  }
  // KDE's menu files an arcade game under Games/Arcade/: the submenus count.
  KService::Ptr found;
  QStringList listed;
  QList<KServiceGroup::Ptr> groups{games};
  while (!groups.isEmpty()) {
    const KServiceGroup::Ptr group = groups.takeFirst();
    for (const KService::Ptr& service : group->serviceEntries(KServiceGroup::NoOptions)) {
      listed << group->relPath() + service->storageId();
      if (service->storageId() == id) found = service;
    }
    groups << group->groupEntries(KServiceGroup::NoOptions);
  }
  if (!found) {
    std::fprintf(stderr, "not under Games in KService: %s (there: %s)\n", argv[1], qPrintable(listed.join(u' ')));
    return 1;
  }
  std::printf("exec=%s\npath=%s\n", qPrintable(found->exec()), qPrintable(found->workingDirectory()));
  if (argc < 3 || qstrcmp(argv[2], "launch") != 0) return 0;
  // KIO's parser turns "%%" into '%' and fills the field codes; this entry must hold none.
  KShell::Errors error = KShell::NoError;
  const QStringList words = KShell::splitArgs(found->exec(), KShell::NoOptions, &error);
  if (error != KShell::NoError || words.isEmpty() || found->exec().contains(u'%')) {
    std::fprintf(stderr, "cannot start Exec=%s\n", qPrintable(found->exec()));
    return 1;
  }
  qint64 pid = 0;
  if (!QProcess::startDetached(words.first(), words.mid(1), found->workingDirectory(), &pid)) return 1;
  std::printf("pid=%lld\n", static_cast<long long>(pid));
  return 0;
}
