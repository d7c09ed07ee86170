#pragma once

#include <optional>
#include <string>
#include <vector>

#include "EdSetAnimationMaskBase.h"

class CVisEffectNode;

// The effect preview panel: lists "<none>" and then the effect files of every data root the product hub
// offers (read once, at construction); the chosen effect is hung on the one selected entity's visual for
// viewing. An effect without a length is kept and removed by the panel (on a new choice, a selection change
// and its destruction); one with a length ends by itself. Copy puts the chosen file's name without its
// extension into the clipboard. Changes no game data and records no undo entry. GUI thread only.
class CEdSetEffectMask : public CEdSetAnimationMaskBase {
    Q_OBJECT
public:
    // Parent: the dock window.
    explicit CEdSetEffectMask(QWidget* parent);
    ~CEdSetEffectMask() override;

    // Entry i belongs to combo entry i + 1.
    const std::vector<std::string>& GetEffectPaths() const { return m_Paths; }
    // The effect created last (null when none) and whether the panel removes it.
    CVisEffectNode* GetEffect() const { return m_Effect; }
    bool GetKeepEffect() const { return m_KeepEffect; }

public slots:
    void OnCopy() override;
    void OnAnimSelected() override;
    void OnSelectionChanged() override;

private:
    void FillEffectList();
    void CreatePreviewEffect(const std::string& path);
    void RemoveKeptEffect();

    std::optional<CGdEntityRef> m_Entity;
    std::vector<std::string> m_Paths;
    CVisEffectNode* m_Effect = nullptr;
    // The entity whose visual the effect hangs under.
    std::optional<CGdEntityRef> m_EffectHost;
    bool m_KeepEffect = false;
};
