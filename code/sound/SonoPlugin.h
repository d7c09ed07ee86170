#pragma once

class CSonoSoundSystem;

// A part of the visualisation's sound that the root updates once per frame. Its creator adds it to the root
// and removes it again before the root goes.
class CSonoPlugin {
public:
    explicit CSonoPlugin(CSonoSoundSystem* root) : m_Root(root) {}
    virtual ~CSonoPlugin() = default;
    CSonoPlugin(const CSonoPlugin&) = delete;
    CSonoPlugin& operator=(const CSonoPlugin&) = delete;

    virtual void Update() = 0;
    CSonoSoundSystem* GetRoot() const { return m_Root; }

private:
    CSonoSoundSystem* m_Root;
};
