#pragma once

#include <QTableWidget>
#include <set>

#include "TMLTypes.h"

class QIcon;

// The key table of a timeline widget: layers as rows, frames as columns, a key as a cell showing the key
// image. It reports the user's actions and changes no model: a double click asks for a key to be added or
// removed; a drag moves the image along its row at once (skipping occupied cells) and reports the move on
// release. No cell selection, read-only. Nothing is sent while its signals are blocked.
class CTMLTimelineTable : public QTableWidget {
    Q_OBJECT
public:
    explicit CTMLTimelineTable(QWidget* parent = nullptr);
    ~CTMLTimelineTable() override;

    // True when the cell shows an image (false outside the table).
    bool HasImage(int row, int column) const;
    // Puts the image into the cell, or clears it for a null icon; cells outside the table are left alone.
    void SetImage(int row, int column, const QIcon& image);

public slots:
    void OnCurrentChanged(int _iLayer, int _iFrame);
    // Only the left button counts.
    void OnDoubleClicked(int _iLayer, int _iFrame, int _iButton);

signals:
    void SigKeyAdded(int _iLayer, int _iFrame);
    void SigKeyRemoved(int _iLayer, int _iFrame);
    void SigKeyMoved(int _iLayer, int _iOldFrame, int _iNewFrame);
    void SigSelectionChanged(int _iLayer, int _iFrame, b32 _bHasKey);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int m_iDragRow = 0;
    int m_iDragColumn = 0;
    int m_iStartColumn = 0;
    int m_iDragging = 0;
    // Moving every key right of the pressed one along with it is not offered: the flag stays 0.
    int m_iGroupMove = 0;
    std::set<int> m_GroupColumns;
};
