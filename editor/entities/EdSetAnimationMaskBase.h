#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "GdEntityRef.h"

class CGdEntity;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QResizeEvent;

// The form both preview panels share ("Set Animation"): a combo box of entries and a fixed-size "Copy"
// button in one row on an inner widget. Its slots only warn; CEdSetAnimationMask and CEdSetEffectMask
// implement them.
class CEdSetAnimationMaskBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdSetAnimationMaskBase" when `name` is null.
    explicit CEdSetAnimationMaskBase(QWidget* parent = nullptr, const char* name = nullptr,
                                     Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdSetAnimationMaskBase() override;

public slots:
    virtual void languageChange();
    virtual void OnCopy();
    virtual void OnAnimSelected();
    virtual void OnSelectionChanged();

protected:
    // The inner widget takes the panel's size.
    void resizeEvent(QResizeEvent* event) override;

    // What both panels share: the entity a kept reference names (null when it or the world is gone), the
    // names of the files (not folders) matching a pattern in listing order (none when the folder cannot be
    // listed), and the emptied clipboard given a text.
    static CGdEntity* FindEntity(const std::optional<CGdEntityRef>& ref);
    static std::vector<std::string> ListFiles(const std::string& pattern);
    static void PutIntoClipboard(const QString& text);

    QWidget* m_pLayout = nullptr;
    QHBoxLayout* m_pRowLayout = nullptr;
    QComboBox* m_pLstAnims = nullptr;
    QPushButton* m_pBtnCopy = nullptr;
};
