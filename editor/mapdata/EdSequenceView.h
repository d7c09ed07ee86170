#pragma once

class CEdCameraManager;
class IEdSplineTakeView;

// What the sequence editor uses of the central view: the open map's cameras, the view's size (its centre
// pixel aims new target points) and the camera-spline tool. The default reads the one CEdGameWidget; tests
// install their own with Install. GUI thread only.
class IEdSequenceView {
public:
    virtual ~IEdSequenceView() = default;

    // Null while no map exists (the view makes one manager per map).
    virtual CEdCameraManager* GetCameraManager() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The mouse tool of kind 14 when it is a spline view, else null.
    virtual IEdSplineTakeView* GetSplineTakeView() const = 0;

    // The installed view, else the one that reads the central view.
    static IEdSequenceView& Get();
    // Makes `view` the one Get answers (null: the central view again) and returns the previous one. The
    // caller keeps ownership.
    static IEdSequenceView* Install(IEdSequenceView* view);
};
