#pragma once

class QString;
class QWidget;

// Asks for a sound file below `soundFolder` ("sound/", "sound/00_music/"), starting in the current product's
// folder, else in the base game's when the file system knows no such folder. The engine's relative paths
// keep working meanwhile through the file system's fallback directory. Answers the chosen path as the dialog
// gives it, empty when cancelled.
QString EdChooseSoundFile(QWidget* parent, const QString& soundFolder);
