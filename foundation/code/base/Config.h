#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BaseSingleton.h"

// The new value of a changed setting; only the slot of the setting's type is filled.
struct CConfigValue {
    float m_Float = 0.0f;
    int32_t m_Int = 0;
    int32_t m_Bool = 0;  // 0 or 1
    std::string m_String;  // always empty
};

// Told of every change that really changes a stored setting. Listeners add themselves in their
// constructors and remove themselves in their destructors.
class CConfigListener {
public:
    virtual ~CConfigListener();
    // Section and key as the setter's caller spelled them. May add or remove listeners, itself included.
    virtual void OnConfigChanged(const std::string& section, const std::string& key, CConfigValue value);
};

// The user's settings in "config.xml" in the user's game folder: ints, bools and floats by section and key
// (any case; stored lower case, one top-level element per section, one attribute per key). Nothing is
// cached: every call reads (and a setter writes) the file anew. A read of a missing or empty setting
// writes the default back. Threading: GUI thread only.
class CConfig : public TBaseSingleton<CConfig> {
public:
    // Reads: the stored value, else the default (which is then written back, whatever that gives).
    // File-system errors while creating the file throw CFsException.
    int GetInt(const std::string& section, const std::string& key, int defaultValue);
    bool GetBool(const std::string& section, const std::string& key, bool defaultValue);
    float GetFloat(const std::string& section, const std::string& key, float defaultValue);

    // Writes: true when the value is stored (changed, or already equal: then nothing is written or told);
    // false when the file does not parse or cannot be saved. A missing file is created first (its errors
    // throw CFsException), a read-only one made writable.
    bool SetInt(const std::string& section, const std::string& key, int value);
    bool SetBool(const std::string& section, const std::string& key, bool value);
    bool SetFloat(const std::string& section, const std::string& key, float value);

    // Not owned. The same listener added twice is told twice; RemoveListener removes its first entry and
    // ignores a listener that is not there. `label` only identifies the entry (not copied).
    void AddListener(CConfigListener* listener, const char* label);
    void RemoveListener(CConfigListener* listener);
    std::size_t GetListenerCount() const { return m_Listeners.size(); }

    // The file's path: the user's game folder + "config.xml".
    const std::string& GetPath() const { return m_Path; }

private:
    friend class TBaseSingleton<CConfig>;
    // Computes the path (creating the game folder when missing); the file itself is not touched.
    CConfig();

    enum class EType { Int, Bool, Float };
    struct SListenerEntry {
        CConfigListener* listener;
        const char* label;
    };

    void EnsureFile();
    bool ReadSetting(const std::string& section, const std::string& key, std::string& value);
    bool Set(const std::string& section, const std::string& key, EType type, const CConfigValue& value);

    std::string m_Path;
    std::vector<SListenerEntry> m_Listeners;
};
