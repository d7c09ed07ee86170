#pragma once

#include <cstdint>
#include <memory>

#include "EdMerchantMaskBase.h"
#include "EdResourceTree.h"
#include "ResItemEquipment.h"
#include "ResItemGenericBase.h"
#include "ResItemGenericPrefix.h"
#include "ResItemGenericSuffix.h"
#include "ResItemMisc.h"
#include "ResItemSlot.h"

class CEdListView;
class IGtRandomSource;
class QLineEdit;
class QPushButton;

// The merchant goods dialog: composes one item slot (equipment or misc item by id, or a generic item of
// base, prefix, suffix and level) and its count. The property page owns it: SetItem presets a slot to edit,
// Exec runs it, GetItem is the slot to copy when Exec returns true; the dialog writes no game data itself.
// Choosers are built once from the game database (CResMain::GetInstance, which must load) and the product
// hub. Every modal run and box goes through CEdPrompt. GUI thread only.
class CEdMerchantMask : public CEdMerchantMaskBase {
    Q_OBJECT
public:
    static constexpr int kMaxGenericLevel = 30;
    // The slot stores the count in 16 bits.
    static constexpr uint32_t kMaxCount = 65535;

    explicit CEdMerchantMask(QWidget* parent);
    ~CEdMerchantMask() override;

    void SetItem(const CResItemSlot& item);
    // Runs the dialog; true when "Add" accepted the slot.
    bool Exec();
    const CResItemSlot& GetItem() const { return m_Item; }
    // Reads the generic fields into the item and checks it; refusals are shown. True when it may be added.
    bool CheckGenericItem();

    // Where the slot machine draws from; null: the game-logic generator. Not owned.
    void SetRandomSource(IGtRandomSource* random) { m_pRandom = random; }

protected slots:
    void OnSelectEquipmentItem() override;
    void OnSelectMiscItem() override;
    void OnItemTypeChanged(int kind) override;
    void OnSelectGenItem() override;
    void OnSelectPrefix() override;
    void OnSelectSuffix() override;
    void OnGenBaseIdChanged() override;
    void OnGenPrefixIdChanged() override;
    void OnGenSuffixIdChanged() override;
    void OnAdd() override;
    void OnSlotMachine() override;

private:
    void SetItemFields(uint32_t type, uint32_t item, const CResGenericItemID& generic, uint16_t count);
    void RefreshGenericCaptions();
    // Shows the named row of `chooser` for the id in `field`, or `caption` and "0" when none has it.
    void RefreshGenericRow(CEdListView& chooser, QLineEdit& field, QPushButton& button, const char* caption);
    void ChooseGenericPart(CEdListView& chooser, QLineEdit& field, QPushButton& button);

    CResItemSlot m_Item;
    CEdListView* m_pEquipmentChooser = nullptr;
    CEdListView* m_pMiscChooser = nullptr;
    CEdListView* m_pBaseChooser = nullptr;
    CEdListView* m_pPrefixChooser = nullptr;
    CEdListView* m_pSuffixChooser = nullptr;
    TEdResourceTree<CResItemEquipment> m_EquipmentTree{nullptr, nullptr};
    TEdResourceTree<CResItemMisc> m_MiscTree{nullptr, nullptr};
    TEdResourceTree<CResItemGenericBase> m_BaseTree{nullptr, nullptr};
    std::unique_ptr<TEdResourceTree<CResItemGenericPrefix>> m_pPrefixTree;
    std::unique_ptr<TEdResourceTree<CResItemGenericSuffix>> m_pSuffixTree;
    IGtRandomSource* m_pRandom = nullptr;
};
