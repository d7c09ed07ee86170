// The preparation steps of CDrwRenderQueue::Sort: fog-of-war visibility, expansion of child nodes, render
// contexts with point lights, terrain lighting and the lighting environment.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DrwNode.h"
#include "DrwRenderQueue.h"
#include "DspBaseMain.h"
#include "DspView.h"
#include "IDrwAtmosphere.h"
#include "IDrwScene.h"
#include "SceDAQ.h"

namespace {
// Lighting gates both the terrain lighting and the lighting environment; fog chooses there between
// scattering and dimming by visibility.
constexpr uint32_t kFeatureLighting = 1u << 0;
constexpr uint32_t kFeatureFog = 1u << 1;
constexpr uint32_t kFeatureFogOfWar = 1u << 4;

// Without a display the result is 0, so the feature-gated steps act as switched off.
uint32_t DisplayFeatures() {
    const CDspBaseMain* display = DspGetDisplay();
    return display ? display->GetDisplayParameters().features : 0u;
}
}  // namespace

// The locator offset goes through the world transform first, so that it can be added to the
// world-space box centre.
CMatVector3 CDrwRenderQueue::ProbePoint(const CDrwQueueEntry& entry) const {
    return entry.box.GetCenter() + entry.node->GetWorldTransform().TransformVector(entry.node->GetLocatorOffset());
}

void CDrwRenderQueue::PrepareVisibility() {
    const IDrwTerrain* terrain = m_Scene ? m_Scene->GetTerrain() : nullptr;
    const bool fogOfWar = terrain && (DisplayFeatures() & kFeatureFogOfWar);
    for (CDrwQueueEntry& entry : m_Entries) {
        if (!entry.node) continue;
        // Without terrain or the feature, entries count as fully visible, which also lets them
        // pass the point-light test later.
        if (!fogOfWar) {
            entry.visibility = 255;
            continue;
        }
        const uint32_t v = terrain->GetVisibility(ProbePoint(entry));
        entry.visibility = v;
        // The order of these tests matters. The first uses the terrain's value, the second lifts
        // low values to 80, and the last sees the lifted value, so only entries with
        // FlagTrueVisibility can fall under 32. A value of 20 becomes 80 without that flag and
        // drops the entry with it.
        if (v < 128 && (entry.flags & CDrwNode::FlagHideInFog)) entry.node = nullptr;
        if (v < 80 && !(entry.flags & CDrwNode::FlagTrueVisibility)) entry.visibility = 80;
        if (entry.visibility < 32) entry.node = nullptr;
    }
}

// A child that is invisible or outside the pass cuts off its whole subtree, while one without
// FlagOwnEntry adds no entry but still has its children walked. Deeper descendants get the same
// parentEntry, the queue entry the walk began at, and take over its visibility instead of asking
// the terrain.
void CDrwRenderQueue::ExpandChildren(const CDrwNode& node, int32_t parentEntry, uint32_t visibility) {
    for (CDrwNode* child : node.GetChildren()) {
        if (!(child->GetFlags() & CDrwNode::FlagVisible) || (m_PassKind & child->GetPassMask()) == 0) continue;
        if (child->GetFlags() & CDrwNode::FlagOwnEntry) {
            CDrwQueueEntry entry;
            entry.node = child;
            entry.flags = child->GetFlags();
            entry.passMask = child->GetPassMask();
            entry.box = child->GetVolumes().GetBBox(CDrwVolumes::Draw);
            entry.parentEntry = parentEntry;
            entry.visibility = visibility;
            m_Entries.push_back(entry);
        }
        ExpandChildren(*child, parentEntry, visibility);
    }
}

void CDrwRenderQueue::PrepareExpansion() {
    // New entries are appended; they are not expanded again (their subtree is walked here already).
    const size_t count = m_Entries.size();
    // Entries are reached by index, since ExpandChildren appends to the same list and that can
    // move its elements.
    for (size_t i = 0; i < count; ++i) {
        CDrwNode* node = m_Entries[i].node;
        if (!node) continue;
        const uint32_t visibility = m_Entries[i].visibility;
        // The slot stays with a null node instead of being erased, so parentEntry indices remain
        // valid.
        if (!(m_Entries[i].flags & CDrwNode::FlagOwnEntry)) m_Entries[i].node = nullptr;
        ExpandChildren(*node, int32_t(i), visibility);
    }
}

// Runs after the expansion, so that appended entries get a context too, and before the two
// lighting steps, which find the context through contextIndex.
void CDrwRenderQueue::PrepareContexts(float maximumDistance) {
    if (IsShadowPass()) {
        for (CDrwQueueEntry& entry : m_Entries) {
            if (!entry.node) continue;
            entry.contextIndex = uint32_t(m_Contexts.size());
            m_Contexts.emplace_back().opacity = entry.node->GetEffectiveOpacity();
        }
        return;
    }
    const CMatMatrix43 camera = m_View ? m_View->GetCamera().GetCameraMatrix() : CMatMatrix43();
    const CMatVector3 eye = camera.t;
    const CMatVector3 forward = camera.GetRow(2);
    const CDspBaseMain* display = DspGetDisplay();
    const uint32_t lightCap = display ? display->GetDetailCap() : 2u;
    const SDrwLightingEnvironment* environment = m_Scene ? m_Scene->GetLightingEnvironment() : nullptr;
    for (CDrwQueueEntry& entry : m_Entries) {
        if (!entry.node) continue;
        // A parent entry that draws nothing has no context of its own to share.
        if ((entry.flags & CDrwNode::FlagShareContext) && entry.parentEntry >= 0 &&
            m_Entries[size_t(entry.parentEntry)].node) {
            // The parent's index is already set, because expansion appends children behind their
            // parents and this loop runs front to back.
            entry.contextIndex = m_Entries[size_t(entry.parentEntry)].contextIndex;
            continue;
        }
        entry.contextIndex = uint32_t(m_Contexts.size());
        CDrwRenderContext& context = m_Contexts.emplace_back();
        const CMatVector3 centre = entry.box.GetCenter();
        const CMatVector3 size = entry.box.max - entry.box.min;
        entry.eyeRelativeCentre = centre - eye;
        const float depth = forward.Dot(centre - eye);
        // Half the box's extent along the view direction. A size of (4, 2, 6) seen along (0, 0, 1)
        // gives 3, so a centre depth of 50 spans 47 to 53.
        const float half = 0.5f * (std::fabs(size.x * forward.x) + std::fabs(size.y * forward.y) +
                                   std::fabs(size.z * forward.z));
        entry.farDepth = depth + half;
        const float nearDepth = depth - half;
        context.shadowMatrix[0] = (entry.flags & CDrwNode::FlagReceiveShadow) ? 1.0f : 0.0f;
        // Such a node fills the context itself, so the environment, opacity and fade below are
        // skipped, as are both lighting steps.
        if (entry.flags & CDrwNode::FlagOwnContext) {
            entry.node->SetupRenderContext(context, m_LightSources);
            continue;
        }
        if (m_Scene) {
            context.sceneTargets = m_Scene->GetSceneTargets();
            if (environment) {
                std::copy(&environment->lightRecord[0][0], &environment->lightRecord[0][0] + 12,
                          &context.objectBlock[0][0]);
                context.lighting = environment->lightingValues;
            }
            if (entry.visibility > 127 && m_GatherPointLights) {
                // The list is reused between entries and therefore emptied first. The cap counts
                // sources before their kind is tested: with a cap of 2 and a source of another
                // kind in front, at most one light is added.
                m_LightSources.clear();
                m_Scene->GetDAQ().QueryBox(entry.box, 2, 0, m_LightSources);
                const size_t n = std::min<size_t>(m_LightSources.size(), lightCap);
                for (size_t i = 0; i < n; ++i) {
                    if (m_LightSources[i]->GetLightKind() == 2) m_LightSources[i]->AddLightTo(context);
                }
            }
        }
        float opacity = entry.node->GetEffectiveOpacity();
        // The fade runs from the near side of the box to its centre. With near depth 47, half 3
        // and a maximum distance of 48.5 the factor is 0.5; from 50 on it is 1.
        if (entry.flags & CDrwNode::FlagFade) {
            // Fully opaque up to the near depth's reach of the maximum distance; a flat box (h = 0) is
            // either wholly in (D ≥ n) or out.
            const float factor = half > 0.0f ? std::clamp((maximumDistance - nearDepth) / half, 0.0f, 1.0f)
                                             : (maximumDistance >= nearDepth ? 1.0f : 0.0f);
            opacity *= factor;
        }
        context.opacity = opacity;
        context.secondFactor = entry.node->GetEffectiveSecondFactor();
    }
}

void CDrwRenderQueue::PrepareTerrainLighting() {
    const IDrwTerrain* terrain = m_Scene ? m_Scene->GetTerrain() : nullptr;
    if (IsShadowPass() || !terrain || !(DisplayFeatures() & kFeatureLighting)) return;
    const auto lighting = terrain->GetLighting();
    for (CDrwQueueEntry& entry : m_Entries) {
        if (!entry.node || (entry.flags & CDrwNode::FlagOwnContext)) continue;
        CDrwRenderContext& c = m_Contexts[entry.contextIndex];
        const CMatVector3 centre = entry.box.GetCenter();
        if (entry.flags & CDrwNode::FlagTerrainShadow) {
            const CMatVector3 p = ProbePoint(entry);
            float g = terrain->GetHeight(centre);
            // The ground height is kept within the box and then raised to the probe point, so m is
            // the middle of a box standing at g.
            g = std::max(std::min(g, entry.box.max.y), entry.box.min.y);
            g = std::max(g, p.y);
            const float o = entry.box.max.y - entry.box.min.y;
            const float m = g + o / 2.0f, s = o / 2.0f;
            // The weight rises from 0 to 1 as that middle passes the shadow height. For a box from
            // 10 to 14 with ground and probe at 10, s is 2 and m is 12; a shadow height of 11.5
            // gives d = 0.5, w = 0.75 and a factor of 0.5625. A flat box has s = 0 and meets one
            // of the first two cases, so the division is not reached.
            const float d = m - terrain->ShadowHeightAt(p);
            float w;
            if (d < -s / 2.0f)
                w = 0.0f;
            else if (d >= s / 2.0f)
                w = 1.0f;
            else
                w = d / s + 0.5f;
            for (float& v : c.objectBlock[1]) v *= w * w;
        }
        if ((entry.flags & CDrwNode::FlagGroundLight) && !m_GroundLightDisabled) {
            // Must follow the terrain shadow, which has already scaled objectBlock[1]. With row
            // values 0.6 and 0.4, up 0.5, light 1 and a terrain colour of 0.5, b is 0.4 and the
            // result 0.1.
            const float light = terrain->LightAt(centre);
            const CMatVector3 k = terrain->GetTerrainColor(centre);
            const float up = std::max(0.0f, c.objectBlock[0][1]);
            float b[3];
            for (int i = 0; i < 3; ++i) b[i] = (c.objectBlock[2][i] + c.objectBlock[1][i]) * up * light * 0.8f;
            c.objectBlock[3][0] = k.x * k.x * b[0];
            c.objectBlock[3][1] = k.y * k.y * b[1];
            c.objectBlock[3][2] = k.z * k.z * b[2];
        }
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 4; ++j) c.lightingVectors[i][j] = lighting[size_t(i)][size_t(j)];
    }
}

void CDrwRenderQueue::PrepareLightingEnvironment() {
    const IDrwAtmosphere* atmosphere = m_Scene ? m_Scene->GetAtmosphere() : nullptr;
    const uint32_t features = DisplayFeatures();
    if (IsShadowPass() || !atmosphere || !(features & kFeatureLighting)) return;
    const SDrwAtmosphereSettings settings = m_Scene->GetAtmosphereSettings();
    const CDspBaseMain* display = DspGetDisplay();
    const bool linearSpace = display && display->GetColorSpace() == DSP_COLORSPACE_LINEAR;
    for (CDrwQueueEntry& entry : m_Entries) {
        if (!entry.node || (entry.flags & CDrwNode::FlagOwnContext)) continue;
        CDrwRenderContext& c = m_Contexts[entry.contextIndex];
        c.linearColor = settings.linearColor;
        c.intensityBase = settings.intensityBase;
        c.intensityScale = settings.intensity * settings.intensityFactor;
        if (features & kFeatureFog) {
            if (entry.flags & CDrwNode::FlagScattering) {
                // Depends on PrepareContexts having run for the current view, since that computes
                // eyeRelativeCentre.
                const SDrwScattering s = atmosphere->GetScattering(entry.eyeRelativeCentre);
                const float in[3] = {s.inScattered.x, s.inScattered.y, s.inScattered.z};
                c.colorFactor[0] = s.extinction.x;
                c.colorFactor[1] = s.extinction.y;
                c.colorFactor[2] = s.extinction.z;
                std::memcpy(c.inScattering, in, sizeof(in));
            }
        } else if (entry.flags & CDrwNode::FlagGroundLight) {
            // Reached only with the fog feature off. A visibility of 128 gives about 0.50, or 0.25
            // once squared for linear space; 255 leaves the colour factor unchanged.
            float q = float(entry.visibility) / 255.0f;
            if (linearSpace) q *= q;
            for (float& v : c.colorFactor) v *= q;
        }
    }
}
