#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <string>

// Engine strings (record names, messages, texts the game keeps in its files) are bytes in the game's code
// page; the editor converts them to and from Qt text through these two only.
inline QString EdText(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}
inline std::string EdBytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// A file name is the file system's, not a text of the game: Linux names files by bytes, UTF-8 as Qt names
// them. Paths the editor writes, opens, lists or shows go through these two; the engine carries the bytes
// unchanged.
inline std::string EdPathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
// A name that is no UTF-8 (an earlier version wrote names in the code page) shows byte for byte.
inline QString EdPathText(const std::string& bytes) {
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    return view.isValidUtf8() ? QFile::decodeName(view.toByteArray()) : EdText(bytes);
}
