#include "XmlIo.h"

#include <tinyxml.h>

#include "FsFileInput.h"
#include "FsFileOutput.h"

std::string XmlReadFile(const std::string& path) {
    CFsFileInput in(path);
    std::string text(in.GetSize(), '\0');
    if (!text.empty()) in.Read(text.data(), uint32_t(text.size()));
    return text;  // c_str() gives the zero-terminated buffer the parser reads
}

void XmlWriteFile(const TiXmlNode& document, const std::string& path) {
    TiXmlPrinter printer;
    document.Accept(&printer);
    CFsFileTextOutput out(path);
    out.Write(printer.Str());
}
