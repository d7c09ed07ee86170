#pragma once

#include <string>

class CGeoHeightField;

// The status line the central view writes to. The base shows nothing; the main window installs the Qt one.
class CEdStatusBarBase {
public:
    virtual ~CEdStatusBarBase() = default;
    // A zero-terminated byte string in the game's code page.
    virtual void SetText(const char* text) { (void)text; }
    // The map position under the mouse (world units) with the terrain height and slope there, passed to
    // SetText; nothing happens while no world is loaded.
    virtual void ShowPosition(float x, float z);

    // "(x:z) Height: h m  [Slope: s Degrees] " for the field; x and z with one decimal, height and slope (in
    // degrees) with three. The slope samples the four corners of the cell under (x, z), wrapping at the
    // edges. Precondition: the field is not empty.
    static std::string FormatPosition(const CGeoHeightField& heights, float x, float z);
};
