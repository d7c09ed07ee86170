#pragma once

#include "EdGotoFormBase.h"

// The go-to panel: a map position typed into the two fields (0 to the world's extent, at most three
// decimals) moves the central view's camera there, at the terrain's height and the camera's current
// distance. Empty fields take the map centre. Without a world (or a view) the extents are 0 and Return does
// nothing. GUI thread only.
class CEdGotoForm : public CEdGotoFormBase {
    Q_OBJECT
public:
    // Parent: the dock window.
    explicit CEdGotoForm(QWidget* parent);
    ~CEdGotoForm() override;

    // Each empty field gets the map centre's coordinate ("%g").
    void FillDefaults();

public slots:
    // New validators for the new map's extents; both fields emptied and filled again.
    void OnMapChanged() override;
    void OnReturnPressed() override;

protected:
    // Return in a field the validator does not accept yet (an empty one) still moves the camera; Qt only
    // signals returnPressed for acceptable input.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetValidators();
};
