#pragma once

// How long a window test waits for its window to become active. An X server of its own has no window manager
// and activates at once, but on a loaded machine (two cores building and drawing) the first expose can take
// longer than Qt's five seconds.
inline constexpr int kEdWindowActiveMs = 20000;
