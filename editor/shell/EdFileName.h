#pragma once

#include <QString>
#include <string>

class QComboBox;
class QWidget;

// File names as the user types and reads them (EdPathBytes and EdPathText in EdText.h turn them into the file
// system's bytes and back).

// The bytes of the file `path` names, for reading it: its file-system name, or, when only that is missing,
// the code-page name an earlier version of the editor wrote for the same text (its recent list holds such
// paths).
std::string EdExistingPathBytes(const QString& path);

// Why no file can be written under `path` as typed and read back through the engine; empty when it can.
// `suffix` is what the writer appends to the name on the way (the map's ".tmp").
QString EdPathProblem(const QString& path, const QString& suffix = QString());

// Tells the user in a warning box titled `caption` why `path` cannot be written as typed, and answers true;
// answers false (and shows nothing) for a path that can.
bool EdRefusePath(QWidget* parent, const QString& caption, const QString& path,
                  const QString& suffix = QString());
// The same for reading: the engine would read another file than the one `path` names (EdPathProblem).
bool EdRefuseReadPath(QWidget* parent, const QString& caption, const QString& path);

// "Overwrite File?": "&Yes" (default) or "&No" (escape) to replacing the file `path` names; true for yes.
bool EdAskOverwrite(QWidget* parent, const QString& path);

// Combo boxes that list files keep each item's own bytes beside its text: the item chosen names the very file
// listed, whatever its bytes. What the user typed names the file by its text.
void EdAddPathItem(QComboBox& combo, const std::string& bytes);
std::string EdCurrentPathBytes(const QComboBox& combo);
