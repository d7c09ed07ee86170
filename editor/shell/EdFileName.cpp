#include "EdFileName.h"

#include <unistd.h>

#include <QComboBox>

#include "EdPrompt.h"
#include "EdText.h"
#include "FsFileSystem.h"

namespace {

// What POSIX promises for one name when the folder cannot be asked (it does not exist yet).
constexpr long kNameBytes = 255;

long NameBytesOf(const QString& folder) {
    const std::string bytes = EdPathBytes(folder.isEmpty() ? QStringLiteral(".") : folder);
    const long limit = ::pathconf(bytes.c_str(), _PC_NAME_MAX);
    return limit > 0 ? limit : kNameBytes;
}

}  // namespace

std::string EdExistingPathBytes(const QString& path) {
    const std::string bytes = EdPathBytes(path);
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    if (files.FileExists(bytes)) return bytes;
    const std::string codePage = EdBytes(path);
    const bool sameText = EdText(codePage) == path;
    return sameText && codePage != bytes && files.FileExists(codePage) ? codePage : bytes;
}

QString EdPathProblem(const QString& path, const QString& suffix) {
    const std::string bytes = EdPathBytes(path);
    if (path.contains(QChar(0)) || QFile::decodeName(QByteArray::fromStdString(bytes)) != path)
        return QStringLiteral("it holds a character no file name can hold");
    // The engine's paths are the game's: it would write another file than the one named.
    if (path.contains(QLatin1Char('\\')))
        return QStringLiteral("the game's paths read \"\\\" as a folder separator");
    if (path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?')))
        return QStringLiteral("the game's paths read \"*\" and \"?\" as wildcards");
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1) + suffix;
    const long limit = NameBytesOf(slash < 0 ? QString() : path.left(slash + 1));
    if (long(EdPathBytes(name).size()) > limit)
        return QStringLiteral("the name is longer than the file system's %1 bytes").arg(limit);
    return QString();
}

bool EdRefusePath(QWidget* parent, const QString& caption, const QString& path, const QString& suffix) {
    const QString problem = EdPathProblem(path, suffix);
    if (problem.isEmpty()) return false;
    CEdPrompt::Warning(parent, caption,
                       path + QStringLiteral("\ncannot be written under this name: ") + problem +
                           QStringLiteral(".\nPlease enter another name."));
    return true;
}

void EdAddPathItem(QComboBox& combo, const std::string& bytes) {
    combo.addItem(EdPathText(bytes), QByteArray::fromStdString(bytes));
}

std::string EdCurrentPathBytes(const QComboBox& combo) {
    const QString text = combo.currentText();
    const int index = combo.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        const QVariant bytes = combo.itemData(index);
        if (bytes.isValid()) return bytes.toByteArray().toStdString();
    }
    return EdPathBytes(text);
}
