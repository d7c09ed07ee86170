#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "EdLootMaskBase.h"
#include "EdResourceTree.h"
#include "GdAspectLoot.h"
#include "ResItemEquipment.h"
#include "ResItemMisc.h"
#include "ResSkill.h"

class CEdListView;

// The loot dialog: composes one loot entry (equipment or misc item by id, or a generic item by level and
// an optional required skill) with its drop chance. The property page owns it, opens it with Exec and copies
// GetLootSlot into the entity's loot aspect when Exec returns true; the dialog writes no game data itself.
// Choosers and lists are built once from the game database (CResMain::GetInstance, which must load). Every
// modal run and box goes through CEdPrompt. GUI thread only.
class CEdLootMask : public CEdLootMaskBase {
    Q_OBJECT
public:
    // Highest level of a generic item.
    static constexpr int kMaxGenericLevel = 30;

    explicit CEdLootMask(QWidget* parent);
    ~CEdLootMask() override;

    // Presets the dialog unless `id` is negative (id names the equipment item for type 1, the required
    // skill for type 2, the misc item for type 3), then runs it; true when "Add" accepted a slot.
    bool Exec(int32_t id, int32_t dropChance, int32_t itemType, int32_t level);
    // The last slot read by "Add" (refused ones included).
    const CGdLootEntry& GetLootSlot() const { return m_Result; }

    // The lowest generic item level that may require `skill`: 1 for no skill, a skill not in the table or
    // an entry of 0.
    uint32_t GetMinLevel(uint32_t skill) const;

protected slots:
    void OnSelectEquipmentItem() override;
    void OnSelectMiscItem() override;
    void OnAddGenericSkill() override;
    void OnAdd() override;
    void OnItemTypeChanged(int kind) override;
    void OnClearSkill() override;

private:
    void ShowSkill(const QString& name, uint32_t skill);
    void ShowNoSkill();

    CGdLootEntry m_Result;
    CEdListView* m_pEquipmentChooser = nullptr;
    CEdListView* m_pMiscChooser = nullptr;
    CEdListView* m_pSkillChooser = nullptr;
    TEdResourceTree<CResItemEquipment> m_EquipmentTree{nullptr, nullptr};
    TEdResourceTree<CResItemMisc> m_MiscTree{nullptr, nullptr};
    std::unique_ptr<TEdResourceTree<CResSkill>> m_pSkillTree;
    std::map<uint32_t, uint32_t> m_MinLevels;
};
