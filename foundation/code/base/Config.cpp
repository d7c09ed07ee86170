/*
 * Keeps settings as attributes of section elements in an XML file, which is parsed again on each
 * read and each write; no values are cached here. A getter that finds nothing stores its default
 * through the matching setter, so reading can create the file and notify listeners. The typed
 * setters all end in Set, which skips unchanged values, saves the file and only then tells the
 * listeners.
 */
#include "Config.h"

#include <cstdlib>

#include "BaseRegistration.h"
#include "BaseStringConversion.h"
#include "BaseStringList.h"
#include "FsFileOutput.h"
#include "FsFileSystem.h"
#include "XmlFile.h"

CConfigListener::~CConfigListener() = default;

void CConfigListener::OnConfigChanged(const std::string&, const std::string&, CConfigValue) {}

CConfig::CConfig() : m_Path(CFsFileSystem::GetInstance().GetHomeDirectory(CFsFileSystem::kGameFolderName) + "config.xml") {}

void CConfig::EnsureFile() {
    CFsFileSystem& fs = CFsFileSystem::GetInstance();
    // The stream closes at the end of this block, before the access check and before Set parses
    // the file.
    if (!fs.FileExists(m_Path)) {
        CFsFileTextOutput out(m_Path);
        out.Write(std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"));
    }
    // Both bits of the mask must be present: an access of 4 gives 4 & 6 = 4, so the attributes are
    // set again.
    if ((fs.GetFileAccess(m_Path) & 6) != 6) fs.SetFileAttributes(m_Path, 6);
}

bool CConfig::ReadSetting(const std::string& section, const std::string& key, std::string& value) {
    if (!CFsFileSystem::GetInstance().FileExists(m_Path)) return false;
    CXmlFile file(m_Path);
    if (!file.IsLoaded()) return false;
    // From the root element the search covers its subtree and every later top-level section.
    CXmlNodeHandle handle(file);
    // Section and key are lowercased here and in Set, so "Video" and "video" name the same
    // setting.
    if (!handle.Find(ToLower(section))) return false;
    return handle.GetAttributeString(ToLower(key), value);
}

int CConfig::GetInt(const std::string& section, const std::string& key, int defaultValue) {
    std::string text;
    // Text that is not a number reads as 0, not as the default, and stays in the file. The default
    // is used only when the setting cannot be read, and is returned even if storing it fails.
    if (ReadSetting(section, key, text)) return std::atoi(text.c_str());
    SetInt(section, key, defaultValue);
    return defaultValue;
}

bool CConfig::GetBool(const std::string& section, const std::string& key, bool defaultValue) {
    std::string text;
    // Any nonzero number counts as true, so "2" is true, but the word "true" parses as 0 and gives
    // false.
    if (ReadSetting(section, key, text)) return std::atoi(text.c_str()) != 0;
    SetBool(section, key, defaultValue);
    return defaultValue;
}

float CConfig::GetFloat(const std::string& section, const std::string& key, float defaultValue) {
    std::string text;
    if (ReadSetting(section, key, text)) return float(std::atof(text.c_str()));
    SetFloat(section, key, defaultValue);
    return defaultValue;
}

bool CConfig::SetInt(const std::string& section, const std::string& key, int value) {
    CConfigValue v;
    v.m_Int = value;
    return Set(section, key, EType::Int, v);
}

bool CConfig::SetBool(const std::string& section, const std::string& key, bool value) {
    CConfigValue v;
    v.m_Bool = value ? 1 : 0;
    return Set(section, key, EType::Bool, v);
}

bool CConfig::SetFloat(const std::string& section, const std::string& key, float value) {
    CConfigValue v;
    v.m_Float = value;
    return Set(section, key, EType::Float, v);
}

bool CConfig::Set(const std::string& section, const std::string& key, EType type, const CConfigValue& value) {
    EnsureFile();
    CXmlFile file(m_Path);
    if (!file.IsLoaded()) return false;

    // A section nested in the root element is used where it stands; otherwise a top-level one is found or
    // appended.
    CXmlNodeHandle handle(file);
    CBaseStringList path;
    path.Add(ToLower(section));
    if (!handle.GoToPath(path, false)) handle.GoToPath(path, true);

    const std::string attribute = ToLower(key);
    std::string current;
    // Values are compared as the given type, not as text: a stored "05" equals the integer 5, and
    // "2" equals true. Equal values cause neither a save nor a notification. A missing attribute
    // skips the comparison, so even a 0 is written the first time.
    if (handle.GetAttributeString(attribute, current)) {
        bool equal = false;
        switch (type) {
            case EType::Int: equal = std::atoi(current.c_str()) == value.m_Int; break;
            case EType::Bool: equal = (std::atoi(current.c_str()) != 0) == (value.m_Bool != 0); break;
            case EType::Float: equal = float(std::atof(current.c_str())) == value.m_Float; break;
        }
        if (equal) return true;
    }

    const bool set = type == EType::Float ? handle.SetAttributeFloat(attribute, value.m_Float)
                                          : handle.SetAttributeInt(attribute, type == EType::Int ? value.m_Int : value.m_Bool);
    if (!set || !file.Save()) return false;

    // Told over a copy: listeners may add or remove listeners while being told.
    const std::vector<SListenerEntry> listeners = m_Listeners;
    // Listeners get section and key as the caller spelled them, not lowercased. One that is
    // removed during this loop may still be called from the copy, so it must stay alive until the
    // loop ends.
    for (const SListenerEntry& entry : listeners) entry.listener->OnConfigChanged(section, key, value);
    return true;
}

void CConfig::AddListener(CConfigListener* listener, const char* label) {
    m_Listeners.push_back({listener, label});
    BaseNoteRegistration(label);
}

// Removes one registration per call: a listener added twice is told twice and needs two removals.
// An unknown pointer changes nothing.
void CConfig::RemoveListener(CConfigListener* listener) {
    for (auto it = m_Listeners.begin(); it != m_Listeners.end(); ++it) {
        if (it->listener == listener) {
            m_Listeners.erase(it);
            return;
        }
    }
}
