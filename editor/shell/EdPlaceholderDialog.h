#pragma once

#include <QDialog>

// Stands for a map-data dialog whose own class is not built yet: an empty modeless dialog with the dialog's
// caption, and the show operations the main window calls on it. Its object name is the real dialog's class.
class CEdPlaceholderDialog : public QDialog {
    Q_OBJECT
public:
    CEdPlaceholderDialog(QWidget* parent, const char* caption, const char* dialogClass) : QDialog(parent) {
        setObjectName(QString::fromLatin1(dialogClass));
        setWindowTitle(QString::fromLatin1(caption));
        resize(300, 200);
    }

    void SetShown(bool shown) { setVisible(shown); }
};
