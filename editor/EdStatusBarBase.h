#pragma once

// The status line the central view writes to. The base shows nothing; the main window installs the Qt one.
class CEdStatusBarBase {
public:
    virtual ~CEdStatusBarBase() = default;
    // A zero-terminated byte string in the game's code page.
    virtual void SetText(const char* text) { (void)text; }
    // The map position under the mouse (cell corner, world units); the base shows nothing.
    virtual void ShowPosition(float x, float z) { (void)x; (void)z; }
};
