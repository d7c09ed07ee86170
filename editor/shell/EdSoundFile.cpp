/*
 * Asks the user for a sound file, starting in the product's copy of the sound folder or, when that
 * does not exist, in the base game's; a cancel gives an empty path.
 */
#include "EdSoundFile.h"

#include <QString>
#include <string>

#include "EdProductHub.h"
#include "EdPrompt.h"
#include "EdText.h"
#include "FsFileSystem.h"

QString EdChooseSoundFile(QWidget* parent, const QString& soundFolder) {
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    files.SetFallbackDirectory();
    const CEdProductHub& hub = CEdProductHub::GetInstance();
    const std::string sound = EdPathBytes(soundFolder);
    std::string folder = hub.GetProductFolder() + "/" + sound;
    if (!files.DirectoryExists(folder)) folder = hub.GetBaseFolder() + "/" + sound;
    const QString path =
        CEdPrompt::GetOpenFileName(parent, QStringLiteral("Enter Filename"), EdPathText(folder),
                                   QStringLiteral("*.*"), QStringLiteral("Select Sound File"));
    // Ends the fallback set at the top, after a cancel too.
    files.ClearFallbackDirectory();
    return path;
}
