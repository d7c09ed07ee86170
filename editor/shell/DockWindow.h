#pragma once

#include <QDockWidget>
#include <QSize>
#include <string>

class CDockGuard;
class QMainWindow;

// The dock window every tool and property panel of the editor lives in: always closable (docked or floating) and
// hidden until shown. The panel stands in the dock's widget, a scroll area that shows it alone while it gets at
// least its own minimum size (its layout's, or for a panel placed by coordinates its designed size), and scrolls
// it only on a screen too small for it, so no control of it is ever out of reach: docks that do not fit
// one column (or row) of their area beside each other open a new one (setVisible). Docked at a side a dock is no
// taller than its panel (+ 25 for the title) and opens at its panel's width; at the top or bottom it opens at
// its panel's height. The object name is what QMainWindow::saveState finds the dock by, so it must be set,
// stable and unique in its window. GUI thread only.
class CDockWindowBase : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kTitleHeight = 25;
    // What the main window's view (its central widget) keeps whatever docks open: docks that do not fit beside it
    // join tabs, and the window grows for them only as far as the screen lets it.
    static constexpr QSize kLeastViewSize{240, 180};

    explicit CDockWindowBase(QWidget* parent);

    // Installs `panel` (which the dock then owns) with the caption. Precondition: the panel has its size.
    void SetPanel(QWidget* panel, const std::string& caption);
    const QSize& GetDockedSize() const { return m_DockedSize; }
    // The panel; null before SetPanel. The dock's widget holds it, and scrolls it only when the dock gets
    // less room than the panel's least size (SetRoom).
    QWidget* GetPanelWidget() const;
    // The most the dock's content may need (the guard's cap on a screen too small for the panel); a larger
    // panel scrolls. Unlimited by default.
    void SetRoom(const QSize& room);
    QSize GetRoom() const;

    // Shows the dock (as show() does) and raises it among docks tabbed with it.
    void Open();
    // Showing a dock docked in a main window that shows places it first: it joins the first column (at the top or
    // bottom: row) of open docks of its area that still holds its whole least length, else it opens a new column
    // beside them, unless that would leave the view less than 240 pixels (or its least size, when larger): then
    // it joins the tabs of the area's widest dock (whose column still fits). A dock that opens a column, or has
    // its area to itself, gets its panel's width (height). The window keeps its size: docks that no longer fit
    // their column move or join tabs; only when they cannot fit does the window grow, never past the screen nor
    // out of its maximised state.
    // Hiding a dock leaves the other docks of its area their sizes; the view takes the room, and docks that moved
    // to make room for this one go back where they were. Docks that a hidden window shows (a restored layout) stay
    // where they are.
    // Whatever else changes the docks or the window (floating, docking, tabbing, a resize, a panel's least size),
    // the window's guard fits them again at the next turn of the event loop: the view keeps kLeastViewSize, the
    // window keeps to the screen (so do floating docks) and is never smaller than its docks need.
    void setVisible(bool visible) override;

    // Vertical (docked left or right): height capped at the docked height; horizontal: no cap.
    virtual void setOrientation(Qt::Orientation orientation);

protected slots:
    // Follows the dock's area (floating counts as horizontal). Placed at a side for the first time or dropped
    // there after a drag, it takes its panel's width (at the top or bottom its height); a restored layout keeps
    // its sizes.
    void OnDockStateChanged(Qt::DockWidgetArea area);

protected:
    // Accepted here so the main window's dock-area menu never opens over a panel.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class CDockGuard;
    // The width the dock needs for its title beside the title bar's buttons.
    int TitleWidth() const;
    // The panel's width (docked at a side) or height with the title (at the top or bottom).
    void TakePreferredSize(Qt::DockWidgetArea area);

    // The line rules below, like setVisible, are the window's layout rules: they are defined with its guard
    // (DockGuard.cpp).
    // Moves the dock to the line of its area it fits (see setVisible), measuring lines along `length` when given
    // (else the area's); true when it opens a line of its own.
    bool JoinALine(QMainWindow& window, Qt::DockWidgetArea area, int length = -1);
    // While the docks' least sizes need more than `size`, the columns (rows) that need most give their last dock
    // another place, and rows at the top or bottom join tabs; when the side columns and the view need more width
    // than `size`, the narrowest column joins the tabs of its neighbour. Docks moved are remembered as moved for
    // `cause`.
    static void FitLines(QMainWindow& window, const QSize& size, CDockWindowBase* cause);
    static bool TabARow(QMainWindow& window);
    static bool MergeAColumn(QMainWindow& window);
    // Hides the dock; the other docks of its area keep their sizes.
    void HideKeepingSizes(QMainWindow& window, Qt::DockWidgetArea area);

    QSize m_DockedSize;
    bool m_SizePending = true;
    bool m_Placing = false;
    // Floating as Qt last announced it (topLevelChanged).
    bool m_Floating = false;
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
