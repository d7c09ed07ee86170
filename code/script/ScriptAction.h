#pragma once

#include <cstdint>

// Base of every script action: a type id fixed by each derived constructor and the id of the state machine that
// owns it (set when a transition takes the action over). The plain base does nothing when executed; Lua builds
// it as `CScriptAction(typeId)`.
class CScriptAction {
public:
    explicit CScriptAction(std::uint32_t typeId) : m_TypeId(typeId) {}
    virtual ~CScriptAction();

    virtual void Execute() {}

    std::uint32_t GetTypeId() const { return m_TypeId; }
    std::uint32_t GetOwnerId() const { return m_OwnerId; }
    void SetOwnerId(std::uint32_t ownerId) { m_OwnerId = ownerId; }

private:
    std::uint32_t m_TypeId;
    std::uint32_t m_OwnerId = 0;
};
