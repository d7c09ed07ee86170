#pragma once

#include <cstdint>
#include <string>

#include "DrwNode.h"

struct SFxContext;

// How an effect element hangs under its effect master: at the effect, at a joint of the effect's own
// skeleton or of the source object, standing on the terrain, aimed or stretched at the destination, or
// world-aligned. The parent must be the draw node of a CFxNodeMaster, whose context supplies the objects,
// skeletons and height field (read at each computation; joint indices are resolved at construction).
class CFxNodeLink : public CDrwNodeLink {
public:
    enum EFlag : int32_t {
        FlagWorld = 1,
        FlagFloor = 2,
        FlagSpan = 8,
        FlagAim = 16,
        FlagNode = 32,
        FlagSource = 64,
        FlagDestination = 128,  // recorded and written back only
    };

    // Resolves the slot in the source skeleton (found: adds FlagSource), the destination slot in the
    // destination skeleton (found: adds FlagDestination) and the node name in the effect's own skeleton
    // (found: clears every flag).
    CFxNodeLink(CDrwNode* parent, const std::string& slot, int32_t flags, const std::string& destinationSlot,
                const std::string& nodeName, const std::string& slotAsWritten,
                const std::string& destinationSlotAsWritten);

    CMatMatrix43 GetWorldTransform(const CMatMatrix43& local) const override;

    int32_t GetFlags() const { return m_Flags; }
    const std::string& GetSlot() const { return m_Slot; }
    const std::string& GetDestinationSlot() const { return m_DestinationSlot; }
    const std::string& GetNodeName() const { return m_NodeName; }
    const std::string& GetSlotAsWritten() const { return m_SlotAsWritten; }
    const std::string& GetDestinationSlotAsWritten() const { return m_DestinationSlotAsWritten; }
    int32_t GetSourceJoint() const { return m_SourceJoint; }
    int32_t GetDestinationJoint() const { return m_DestinationJoint; }
    int32_t GetOwnJoint() const { return m_OwnJoint; }
    // 1 at the start of each computation; the source-to-target distance after an aim. Elements multiply
    // their "Translate" values by it.
    float GetTranslationScale() const { return m_TranslationScale; }
    // The effect context reached through the parent (null when the parent is no effect or has none).
    const SFxContext* GetContext() const;

private:
    void ResolveSourceSlot(const std::string& slot, const std::string& slotAsWritten);
    void ResolveDestinationSlot(const std::string& slot, const std::string& slotAsWritten);
    void ResolveNode(const std::string& nodeName);

    int32_t m_Flags;
    std::string m_Slot;
    std::string m_DestinationSlot;
    std::string m_NodeName;
    int32_t m_SourceJoint = 0;
    mutable int32_t m_DestinationJoint = 0;  // 0 is looked up again at each computation
    int32_t m_OwnJoint = 0;
    mutable float m_TranslationScale = 1.0f;
    std::string m_SlotAsWritten;
    std::string m_DestinationSlotAsWritten;
};
