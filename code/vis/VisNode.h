#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DrwNode.h"

class CGdEntity;
class CSkSkeletonInstance;
class CVisAnimationSet;
class CVisDialogState;
class CVisDonutDecal;
class CVisHealthBar;
class CVisNotificationNode;
class CVisText;

// Seam towards the fog-of-war display: the visibility (0..255) of a world point. None installed: fully
// visible.
class IVisFogVisibility {
public:
    virtual ~IVisFogVisibility() = default;
    virtual std::uint8_t GetVisibility(const CMatVector3& point) const = 0;
};

// The common layer of every visual node: an owned attachment and the frame of its last update (for the
// once-per-frame guards of derived visuals). GUI thread only.
class CVisNodeBase : public CDrwNode {
public:
    // An object a derived visual hangs on the node; deleted with it.
    class CAttachment {
    public:
        virtual ~CAttachment() = default;
    };

    explicit CVisNodeBase(IDrwScene* scene);
    ~CVisNodeBase() override;

    bool Update(CDspView&) override { return true; }
    virtual CGdEntity* GetEntity() const { return nullptr; }
    virtual void RegisterListeners() {}
    virtual void UnregisterListeners() {}
    virtual std::uint8_t GetVisualKind() const { return 2; }

    void SetAttachment(std::unique_ptr<CAttachment> attachment);
    CAttachment* GetAttachment() const { return m_Attachment.get(); }
    std::uint64_t GetLastUpdateFrame() const { return m_LastUpdateFrame; }
    void SetLastUpdateFrame(std::uint64_t frame) { m_LastUpdateFrame = frame; }

    // The box the node takes in the scene's spatial tree: its draw box (enclosing its subtree), or its
    // position alone while it has none.
    CGeoAABox GetTreeBox() const;

    bool IsVisible() const { return (GetFlags() & FlagVisible) != 0; }
    // The draw flag; a hidden node keeps it clear, whatever its per-frame update decides.
    void SetVisible(bool visible) {
        SetFlags(visible && !m_Hidden ? GetFlags() | FlagVisible : GetFlags() & ~FlagVisible);
    }
    // Hidden by the editor (render filter, entity list) until shown again; showing sets the draw flag, which the
    // next update may clear again (fog, fade).
    void SetHidden(bool hidden);
    bool IsHidden() const { return m_Hidden; }

private:
    std::unique_ptr<CAttachment> m_Attachment;
    std::uint64_t m_LastUpdateFrame = 0;
    bool m_Hidden = false;
};

// The overlays above an entity, created on the first overlay operation and deleted with the node.
struct SVisNodeOverlays {
    explicit SVisNodeOverlays(CVisNotificationNode* node);
    ~SVisNodeOverlays();
    SVisNodeOverlays(const SVisNodeOverlays&) = delete;
    SVisNodeOverlays& operator=(const SVisNodeOverlays&) = delete;
    // In this order at destruction: health bar, donut, text, dialog.
    void DeleteAll();

    CVisNotificationNode* owner;
    std::unique_ptr<CVisDonutDecal> donut;
    std::unique_ptr<CVisHealthBar> healthBar;
    std::unique_ptr<CVisText> text;
    // A child of the owner node, deleted here (it leaves the owner's children then).
    CVisDialogState* dialog = nullptr;
};

// A visual showing one game entity (not owned): the fog flag and the near-camera fade. The overlay
// operations do nothing here; CVisNotificationNode has them.
class CVisNode : public CVisNodeBase {
public:
    CVisNode(IDrwScene* scene, CGdEntity* entity);
    ~CVisNode() override;

    // Fog flag from the visibility at the draw box's centre; opacity from the near-camera fade. True.
    bool Update(CDspView& view) override;
    CGdEntity* GetEntity() const override { return m_Entity; }

    virtual void SetDonut(int) {}
    virtual void RemoveDonut() {}
    virtual void ShowHealthBar(bool) {}
    virtual void SetText(const std::wstring&, const CMatVector3&, std::uint32_t, int = 0) {}
    virtual void RemoveText() {}
    virtual void StartDialog(int, const CMatVector3&) {}
    virtual void EndDialog() {}
    virtual CMatVector3 GetNotificationOffset() const { return {}; }
    // The model's skeleton instances (figures: the body's and the attached body's).
    virtual CSkSkeletonInstance* GetSkeleton() const { return nullptr; }
    virtual CSkSkeletonInstance* GetSecondSkeleton() const { return nullptr; }
    // The animation set whose attachment points effects on this visual resolve their slots against.
    virtual const CVisAnimationSet* GetAttachmentTable() const { return nullptr; }
    virtual CDspMaterialDynamicData* GetPlayerColor() const { return nullptr; }
    // The owner's team colour record (not owned). The base hands it to the draw node; figure and building
    // visuals keep it for their parts.
    virtual void SetPlayerColor(CDspMaterialDynamicData* colour) { SetDynamicData(colour); }

    // Clears (hide) or sets the visible bit of the health bar and the text overlay.
    void HideOverlays(bool hide);
    bool IsFogged() const { return m_Fogged; }
    SVisNodeOverlays* GetOverlays() const { return m_Overlays.get(); }

    // The opacity the near-camera fade gives a box seen from the camera (a box of 1.4 or less: 1).
    static float NearFadeOpacity(const CGeoAABox& box, const CMatMatrix43& camera);
    // On by default; an editor tool switches it off while active.
    static void SetNearFadeEnabled(bool enabled);
    static bool IsNearFadeEnabled();
    // Not owned; null: everything visible.
    static void SetFogVisibility(const IVisFogVisibility* fog);
    static const IVisFogVisibility* GetFogVisibility();

protected:
    SVisNodeOverlays& Overlays();
    // Detaches and deletes a child node the pointer holds, if it still is a child (a timed effect may have
    // been swept away already); the pointer is cleared.
    void DeleteChild(CDrwNode*& child);
    // The fog rule of Update: the fog source's visibility at the draw box's centre below 128. Figures
    // replace it with their own test.
    virtual bool TestFogged(const CMatVector3& centre) const;

private:
    bool m_Fogged = false;
    CGdEntity* m_Entity;
    std::unique_ptr<SVisNodeOverlays> m_Overlays;
};

// A visual with overlays: selection ring, health bar, caption and dialog icon, placed at the notification
// offset the derived visual sets.
class CVisNotificationNode : public CVisNode {
public:
    CVisNotificationNode(IDrwScene* scene, CGdEntity* entity);
    ~CVisNotificationNode() override;

    // Kind 0 without a ring creates none; otherwise the ring takes the kind (created when missing).
    void SetDonut(int kind) override;
    void RemoveDonut() override;
    // Creates the bar (CreateHealthBar) only to show it; fades it in or out.
    void ShowHealthBar(bool show) override;
    void RemoveHealthBar();
    // A non-empty caption replaces the node's; the text overlay is rebuilt for the caption in either case
    // (font "Medium").
    void SetText(const std::wstring& caption, const CMatVector3& offset, std::uint32_t colour, int = 0) override;
    void RemoveText() override;
    // Replaces any icon at once with one of the kind at the offset, fading in.
    void StartDialog(int kind, const CMatVector3& offset) override;
    // Fades the icon out; nothing without one.
    void EndDialog() override;
    // Detaches the icon, deletes it and forgets it.
    void RemoveDialog();
    CMatVector3 GetNotificationOffset() const override { return m_NotificationOffset; }
    void SetNotificationOffset(const CMatVector3& offset) { m_NotificationOffset = offset; }

    const std::string& GetLabel() const { return m_Label; }
    void SetLabel(const std::string& label) { m_Label = label; }
    const std::wstring& GetCaption() const { return m_Caption; }

protected:
    // Figures and buildings make their bar; the base makes none.
    virtual std::unique_ptr<CVisHealthBar> CreateHealthBar();

private:
    CMatVector3 m_NotificationOffset;
    std::string m_Label;
    std::wstring m_Caption;
};
