#pragma once

#include <string>

class TiXmlNode;

// Shared by the XML classes: files are read through the file system (disk, fallback directory, archives)
// and written straight to the disk in text mode.

// The whole file (its size taken from the stream) followed by four zero bytes, ready for the parser's
// c_str(); the file input's errors pass through.
std::string XmlReadFile(const std::string& path);
// The document as the XML library prints it. Throws the file output's CFsException (7 or 8) on failure.
void XmlWriteFile(const TiXmlNode& document, const std::string& path);
