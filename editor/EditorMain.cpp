/*
 * Hands control to RunEditor with a factory that makes the main window when called.
 */
#include "EdStartup.h"
#include "MainWindow.h"

int main(int argc, char** argv) {
    return RunEditor(argc, argv, [] { return std::make_unique<CMainWindow>(); });
}
