/*
 * Builds the text of a fatal device error and shows it in a message box.
 */
#include "DspFatalError.h"

#include "OsMessageBox.h"

std::string DspFatalErrorText(gpu::Result result, const char* text) {
    // A std::string must not be built from a null pointer, so null becomes empty text.
    std::string given = text ? text : "";
    if (given.size() > 2000) given.resize(2000);
    return std::string("(") + gpu::ResultName(result) + ") '" + given + "'\n";
}

void DspFatalError(gpu::Result result, const char* text) {
    os::MessageBoxRequest request;
    request.title = "Fatal DX9 Error";
    request.text = DspFatalErrorText(result, text);
    request.buttons = os::MessageBoxButtons::Ok;
    os::ShowMessageBox(request);
}
