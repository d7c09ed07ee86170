/*
 * Opens the prompt between setting and clearing the file system's fallback directory, then
 * shortens the chosen path.
 */
#include "EdDataFileDialog.h"

#include "EdPrompt.h"
#include "FsFileSystem.h"

QString EdAskDataFile(QWidget* parent, const QString& caption, const QString& startFolder, const QString& filter,
                      const QString& objectName) {
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    files.SetFallbackDirectory();
    QString path = CEdPrompt::GetOpenFileName(parent, caption, startFolder, filter, objectName);
    files.ClearFallbackDirectory();
    const qsizetype redist = path.indexOf(QLatin1String("redist/"));
    // 7 is the length of "redist/": "/a/redist/maps/b.map" becomes "maps/b.map".
    if (redist >= 0) path = path.mid(redist + 7);
    return path;
}
