/*
 * Checks typed paths and converts them to the bytes that name files. EdPathProblem returns the
 * first problem it finds as part of a sentence; both refusal functions hand that to
 * RefuseNamedPath, which builds the box around it, or shows none when it is empty. The two combo
 * functions work as a pair: one stores an item's bytes as its data, the other finds them again by
 * the item's text.
 */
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
    // pathconf gives -1 on an error and also when there is no limit; both take the fallback.
    const long limit = ::pathconf(bytes.c_str(), _PC_NAME_MAX);
    return limit > 0 ? limit : kNameBytes;
}

}  // namespace

std::string EdExistingPathBytes(const QString& path) {
    const std::string bytes = EdPathBytes(path);
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    if (files.FileExists(bytes)) return bytes;
    const std::string codePage = EdBytes(path);
    // Text that does not survive the way to the code page and back could name a different file, so
    // only an exact round trip counts. When neither name exists, the file-system bytes are
    // returned.
    const bool sameText = EdText(codePage) == path;
    return sameText && codePage != bytes && files.FileExists(codePage) ? codePage : bytes;
}

QString EdPathProblem(const QString& path, const QString& suffix) {
    const std::string bytes = EdPathBytes(path);
    if (path.contains(QChar(0)) || QFile::decodeName(QByteArray::fromStdString(bytes)) != path)
        return QStringLiteral("it holds a character no file name can hold");
    // The engine's paths are the game's: it would write or read another file than the one named.
    if (path.contains(QLatin1Char('\\')))
        return QStringLiteral("the game's paths read \"\\\" as a folder separator");
    if (path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?')))
        return QStringLiteral("the game's paths read \"*\" and \"?\" as wildcards");
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1) + suffix;
    // The slash stays on the folder: "/a.map" asks about "/", while an empty folder would mean the
    // working directory.
    const long limit = NameBytesOf(slash < 0 ? QString() : path.left(slash + 1));
    // The limit counts bytes, not characters: 130 letters of two bytes each make 260, too long for
    // a limit of 255.
    const long length = long(EdPathBytes(name).size());
    if (length <= limit) return QString();
    // A name that fits may not once the writer's suffix is on it: the user is told what made it too long.
    if (suffix.isEmpty())
        return QStringLiteral("the name (%1 bytes) is longer than the file system's %2 bytes").arg(length).arg(limit);
    return QStringLiteral("the name with the \"%1\" the editor appends (%2 bytes) is longer than the file system's "
                          "%3 bytes")
        .arg(suffix)
        .arg(length)
        .arg(limit);
}

namespace {

// "<path>\n<refusal><problem>.<after>" in a warning box, when there is a problem.
bool RefuseNamedPath(QWidget* parent, const QString& caption, const QString& path, const QString& problem,
                     const QString& refusal, const QString& after) {
    if (problem.isEmpty()) return false;
    CEdPrompt::Warning(parent, caption, path + QLatin1Char('\n') + refusal + problem + QLatin1Char('.') + after);
    return true;
}

}  // namespace

bool EdRefusePath(QWidget* parent, const QString& caption, const QString& path, const QString& suffix) {
    return RefuseNamedPath(parent, caption, path, EdPathProblem(path, suffix),
                           QStringLiteral("cannot be written under this name: "),
                           QStringLiteral("\nPlease enter another name."));
}

bool EdRefuseReadPath(QWidget* parent, const QString& caption, const QString& path) {
    return RefuseNamedPath(parent, caption, path, EdPathProblem(path),
                           QStringLiteral("cannot be opened under this name: "), QString());
}

bool EdAskOverwrite(QWidget* parent, const QString& path) {
    const int answer = CEdPrompt::Question(
        parent, QStringLiteral("Overwrite File?"),
        QStringLiteral("A file called %1 already exists.Do you want to overwrite it?").arg(path),
        {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1);
    // The answer is the button's index in the list, so the order of the buttons must match this
    // test.
    return answer == 0;
}

void EdAddPathItem(QComboBox& combo, const std::string& bytes) {
    combo.addItem(EdPathText(bytes), QByteArray::fromStdString(bytes));
}

std::string EdCurrentPathBytes(const QComboBox& combo) {
    const QString text = combo.currentText();
    // Looked up by text, not by current index, since typing in an editable combo can leave the
    // index on an item whose text differs.
    const int index = combo.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        const QVariant bytes = combo.itemData(index);
        // An item added without data has no bytes of its own and is named by its text, as typed
        // text is.
        if (bytes.isValid()) return bytes.toByteArray().toStdString();
    }
    return EdPathBytes(text);
}
