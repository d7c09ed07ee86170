#pragma once

#include <QDockWidget>
#include <QSize>
#include <string>

// The dock window every tool and property panel of the editor lives in: always closable (docked or floating),
// hidden until shown, 250 pixels wide when docked at a side, and no taller than its panel (+ 25 for the
// title) while docked left or right. The panel is installed by SetPanel inside a scroll area that scrolls it
// up and down, so docks at one side share the window's height rather than growing the window past the screen.
// The object name is what QMainWindow::saveState finds the dock by, so it must be set, stable and unique in its
// window. GUI thread only.
class CDockWindowBase : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kDockedWidth = 250;
    static constexpr int kTitleHeight = 25;

    explicit CDockWindowBase(QWidget* parent);

    // Installs `panel` (which the dock then owns) with the caption. Precondition: the panel has its size.
    void SetPanel(QWidget* panel, const std::string& caption);
    const QSize& GetDockedSize() const { return m_DockedSize; }
    // The panel inside the dock's scroll area; a widget set with setWidget in place of the scroll area is the panel
    // itself. Null before SetPanel.
    QWidget* GetPanelWidget() const;

    // Vertical (docked left or right): height capped at the docked height; horizontal: no cap.
    virtual void setOrientation(Qt::Orientation orientation);

protected slots:
    // Follows the dock's area (floating counts as horizontal). Placed at a side for the first time or dropped
    // there after a drag, it becomes 250 wide; a restored layout keeps its widths.
    void OnDockStateChanged(Qt::DockWidgetArea area);

protected:
    // Accepted here so the main window's dock-area menu never opens over a panel.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QSize m_DockedSize;
    bool m_WidthPending = true;
};

// One dock window per panel class T (a QWidget taking its parent): creates the panel inside itself. The
// object name is `objectName` when given, else T's class name.
template <typename T>
class CDockWindow : public CDockWindowBase {
public:
    CDockWindow(QWidget* parent, const std::string& caption, const char* objectName = nullptr)
        : CDockWindowBase(parent), m_pPanel(new T(this)) {
        setObjectName(QString::fromLatin1(objectName ? objectName : m_pPanel->metaObject()->className()));
        SetPanel(m_pPanel, caption);
    }
    ~CDockWindow() override {
        delete m_pPanel;
        m_pPanel = nullptr;
    }

    T* GetPanel() const { return m_pPanel; }

    T* m_pPanel;
};
