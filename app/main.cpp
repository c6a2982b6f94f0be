// Tarrowmead: push rows of wall blocks and squash the alien robots.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "assets/names.h"
#include "framework/Media.h"

#include "app/startup.h"

namespace {
// The installed theme icon, or the sizes that lie beside the program.
QIcon appIcon() {
  QIcon icon = QIcon::fromTheme(QStringLiteral("tarrowmead"));
  if (!icon.isNull()) return icon;
  for (const QString& folder : fw::assetFolders())
    for (int size : assetnames::kIconSizes) {
      const QString path = QDir(folder).filePath(QStringLiteral("tarrowmead-%1.png").arg(size));
      if (QFileInfo::exists(path)) icon.addFile(path, QSize(size, size));
    }
  return icon;
}
// Where no session bus is named (a bare X session, CI), the D-Bus library
// would fork a program to launch one, from whichever thread asks first; the
// game looks for the bus where a desktop keeps it instead, and does without
// one when none is there.
void findSessionBus() {
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (named && *named) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder =
      runtime && *runtime ? std::string(runtime) : "/run/user/" + std::to_string(getuid());
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/bus").c_str(), 1);
}
}  // namespace

int main(int argc, char* argv[]) {
  // A write past a file-size limit must fail with EFBIG, which every writer
  // reports as it reports a full disk, not end the game: the data files, and
  // the sound system's shared memory at start-up.
  std::signal(SIGXFSZ, SIG_IGN);
  findSessionBus();
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarrowmead"));
  QApplication::setOrganizationName(QStringLiteral("Tarrowmead"));
  QApplication::setDesktopFileName(QStringLiteral("tarrowmead"));
  QApplication::setWindowIcon(appIcon());
  std::unique_ptr<Tarrow> app(startup());
  return qapp.exec();
}
