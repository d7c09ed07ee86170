#pragma once

#include <cstdint>

#include "GdAspect.h"
#include "GdListenerList.h"

class CGdAspectClanMember;

// Told when a clan member's group changes (the computer player's group factory listens).
class CGdAspectClanMemberListener : public CGdListenerSink {
public:
    virtual ~CGdAspectClanMemberListener() = default;
    virtual void OnGroupChanged(CGdAspectClanMember* /*aspect*/) {}
};

// Ties a figure to a group of a computer player's clan (aspect type 0): the group's entity id and the
// activity it serves, both set by the AI. Save games only; a map holds the bare type. Owned by its figure;
// the listeners are not owned.
class CGdAspectClanMember : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 1;

    explicit CGdAspectClanMember(CGdEntity& figure);
    // Outside mode 1: version 1, GroupID, Activity; the listener list is announced to `links` for its links.
    // Throws std::runtime_error "CGdAspectClanMember::CGdAspectClanMember: save, unhandled version!
    // (Version: v / Current: 1\n" on another version, the stream's errors on short data.
    CGdAspectClanMember(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    void AddListener(CGdAspectClanMemberListener* listener, const char* description) {
        m_Listeners.Add(listener, description);
    }
    // A listener that goes away before the figure takes itself out.
    void RemoveListener(const CGdAspectClanMemberListener* listener) { m_Listeners.Remove(listener); }
    // Tells the listeners only when the group really changes.
    void SetGroupID(uint32_t groupId);
    void SetActivity(uint8_t activity) { m_Activity = activity; }
    uint32_t GetGroupID() const { return m_GroupID; }
    uint8_t GetActivity() const { return m_Activity; }
    const CGdListenerList<CGdAspectClanMemberListener>& GetListeners() const { return m_Listeners; }

private:
    CGdListenerList<CGdAspectClanMemberListener> m_Listeners;
    uint32_t m_GroupID = 0;
    uint8_t m_Activity = 0;
};
