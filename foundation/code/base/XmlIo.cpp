#include "XmlIo.h"

#include <tinyxml.h>

#include "FsFileInput.h"
#include "FsFileOutput.h"

std::string XmlReadFile(const std::string& path) {
    CFsFileInput in(path);
    std::string text(in.GetSize(), '\0');
    if (!text.empty()) in.Read(text.data(), uint32_t(text.size()));
    // The parser steps over a whole UTF-8 sequence from its lead byte, so a lead byte at the very end made it
    // read past the terminator: pad with zeros it can step onto.
    text.append(4, '\0');
    return text;
}

void XmlWriteFile(const TiXmlNode& document, const std::string& path) {
    TiXmlPrinter printer;
    document.Accept(&printer);
    CFsFileTextOutput out(path);
    out.Write(printer.Str());
}
