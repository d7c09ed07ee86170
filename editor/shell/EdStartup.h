#pragma once

#include <functional>
#include <memory>

class QPixmap;
class QWidget;

// Makes the editor's main window (after the application object and the splash screen exist). May throw a
// std::runtime_error: start-up then shows it and ends.
using EdMainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

// Set in the environment (to anything), the main window closes itself through its normal close path once the
// display has drawn its first frame: lets an automated run start and stop the whole editor.
inline constexpr const char kEdCloseAfterFirstFrame[] = "KV2_EDITOR_CLOSE_AFTER_FIRST_FRAME";
// Set to a file name, the screen is saved there (PNG) after the display's 40th frame and the main window then
// closes: evidence of what the editor shows, for automated runs under a virtual display.
inline constexpr const char kEdScreenshotAndClose[] = "KV2_EDITOR_SCREENSHOT_AND_CLOSE";

// The whole run of the editor: crash reports for fatal signals, the application object, the splash screen
// "Loading Editor... " while the main window is made, the event loop until the main window closes, then the
// main window and after it every registered singleton (newest first) are destroyed. A std::runtime_error
// from start-up or from the loop is shown in the box "Editor exception caught" and ends the run; the
// singleton teardown is skipped then. Returns 0 on every path it handles. Main thread only, once per
// application object.
int RunEditor(int argc, char** argv, const EdMainWindowFactory& makeMainWindow);

// The splash picture, read from the program's own resources (no file on disk).
QPixmap EdSplashPixmap();
