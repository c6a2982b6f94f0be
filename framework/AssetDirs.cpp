/*
 * Builds the ordered list of asset folders, or returns one a test set, and finds a named file in
 * the first folder holding it. setAssetFolders bumps a change counter that asset accessors
 * compare, and findAsset warns once per missing name.
 */
#include "framework/AssetDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include "framework/Application.h"
#include "framework/Log.h"
#include "framework/testseams.h"

namespace fw {

namespace {
QStringList g_folders;
bool g_foldersSet = false;
quint64 g_changes = 0;
QSet<QString> g_reported;
}  // namespace

QStringList assetFolders() {
  // A non-empty list from setAssetFolders replaces the search; an empty one restores the default
  // list.
  if (g_foldersSet) return g_folders;
  QStringList folders;
  if (QCoreApplication::instance()) {
    const QString exeDir = QCoreApplication::applicationDirPath();
    folders << exeDir << QDir(exeDir).filePath(QStringLiteral("../share/") + programName());
  }
  // The system's data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS), where a
  // package installed by another prefix puts its files.
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    folders << QDir(data).filePath(programName());
  folders << QStringLiteral(TM_INSTALL_ASSET_DIR);
  // Keeps each folder at its first place, so a data location equal to the install folder is
  // searched once.
  folders.removeDuplicates();
  return folders;
}

quint64 assetFoldersChanges() { return g_changes; }

void testing::setAssetFolders(const QStringList& folders) {
  if (folders == g_folders) return;
  g_folders = folders;
  g_foldersSet = !folders.isEmpty();
  ++g_changes;
}

QString findAsset(const QString& name) {
  const QStringList folders = assetFolders();
  for (const QString& folder : folders) {
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo(path).isFile()) return QFileInfo(path).absoluteFilePath();
  }
  // Names warned about stay in g_reported, never cleared, even when the folders change.
  if (!g_reported.contains(name)) {
    g_reported.insert(name);
    qCWarning(lcAssets, "asset \"%s\" not found in: %s", qUtf8Printable(name),
              qUtf8Printable(folders.join(QStringLiteral(", "))));
  }
  return QString();
}

}  // namespace fw
