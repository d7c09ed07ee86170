#pragma once

class CEdSequenceEdit;
class CVisCameraTake;

// What the sequence editor tells the camera-spline tool (mouse tool kind 14), which draws the takes' tracks
// as splines in the central view. Takes are addressed by their list position ("Order" − 1), in the order the
// editor added them. Pointers to takes are not owned; a take stays valid until it is removed here or all
// are. GUI thread only; nothing throws.
class IEdSplineTakeView {
public:
    virtual ~IEdSplineTakeView() = default;

    // The panel that gets RecordKeyFromCamera when the user presses Space in the view (null: none).
    virtual void SetSequenceEditor(CEdSequenceEdit* editor) = 0;
    // Appends a take's tracks.
    virtual void AddTake(CVisCameraTake* take) = 0;
    // Removes the take at that list position; later positions move down by one.
    virtual void RemoveTake(int index) = 0;
    virtual void RemoveAllTakes() = 0;
    // Makes the take at that list position the edited one.
    virtual void SelectTake(int index) = 0;
    // The edited take changed its tracks (a track kind was switched): rebuild its splines.
    virtual void SetTake(CVisCameraTake* take) = 0;
    // Keys of the edited take were added, moved or changed: redraw from its current tracks.
    virtual void RefreshTracks() = 0;
    // Black bars at the top and bottom of the view while set, as the cutscene will show.
    virtual void SetCutBar(bool on) = 0;
};

// Answers while there is no central view, and so no spline tool: nothing is drawn.
class CEdSplineTakeViewNull final : public IEdSplineTakeView {
public:
    void SetSequenceEditor(CEdSequenceEdit*) override {}
    void AddTake(CVisCameraTake*) override {}
    void RemoveTake(int) override {}
    void RemoveAllTakes() override {}
    void SelectTake(int) override {}
    void SetTake(CVisCameraTake*) override {}
    void RefreshTracks() override {}
    void SetCutBar(bool) override {}
};
