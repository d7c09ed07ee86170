/*
 * Holds the timeline model: a timeline owns its layers, and a layer owns its keys. Key changes
 * reach the widget cell by cell through UpdateCell, while changes to the layers or the length go
 * through RebuildWidget. Both do nothing while no widget is set, so the model also works alone.
 */
#include "TMLTimeline.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "TMLTimelineKey.h"
#include "TMLTimelineWidget.h"

namespace {
// Layer ids are unique over the whole run, across timelines.
int s_iNextLayerId = 1;
}  // namespace

CTMLTimelineLayer::CTMLTimelineLayer(CTMLTimeline* timeline, QString name, int id)
    : m_Name(std::move(name)), m_pTimeline(timeline), m_iId(id) {}

CTMLTimelineLayer::~CTMLTimelineLayer() = default;

CTMLTimelineKey* CTMLTimelineLayer::FindKey(int frame) const {
    for (const auto& key : m_Keys)
        if (key->GetFrame() == frame) return key.get();
    return nullptr;
}

void CTMLTimelineLayer::AddKey(std::unique_ptr<CTMLTimelineKey> key) {
    if (!key) return;
    const int frame = key->GetFrame();
    // A key with an equal frame goes in front: adding 4 to frames 0, 4, 8 puts it at index 1,
    // where FindKey and RemoveKey meet it before the older one.
    auto at = std::find_if(m_Keys.begin(), m_Keys.end(),
                           [frame](const auto& existing) { return existing->GetFrame() >= frame; });
    at = m_Keys.insert(at, std::move(key));
    for (auto it = at; it != m_Keys.end(); ++it) (*it)->SetIndex(int(it - m_Keys.begin()));
    UpdateCell(frame);
}

bool CTMLTimelineLayer::RemoveKey(int frame) {
    auto at = std::find_if(m_Keys.begin(), m_Keys.end(),
                           [frame](const auto& existing) { return existing->GetFrame() == frame; });
    if (at == m_Keys.end()) return false;
    UpdateCell(frame);
    m_Keys.erase(at);
    return true;
}

void CTMLTimelineLayer::RemoveAllKeys() {
    for (const auto& key : m_Keys) UpdateCell(key->GetFrame());
    m_Keys.clear();
}

void CTMLTimelineLayer::UpdateCell(int frame) const {
    if (m_pTimeline && m_pTimeline->GetWidget()) m_pTimeline->GetWidget()->UpdateKeyCell(m_iId, frame);
}

CTMLTimeline::CTMLTimeline() = default;

CTMLTimeline::~CTMLTimeline() {
    // Emptied first, so that the rebuild finds a model without layers.
    m_Layers.clear();
    RebuildWidget();
}

int CTMLTimeline::AddLayer(const QString& name) {
    const int id = s_iNextLayerId++;
    m_Layers.push_back(std::make_unique<CTMLTimelineLayer>(this, name, id));
    RebuildWidget();
    return id;
}

void CTMLTimeline::SetLength(float seconds) {
    // A negative length ends as 0 frames, because SetFrameCount clamps it.
    SetFrameCount(SecondsToFrames(seconds));
    RebuildWidget();
}

float CTMLTimeline::FramesToSeconds(int frames) const {
    return float(frames) / float(m_iKeysPerSecond);
}

int CTMLTimeline::SecondsToFrames(float seconds) const {
    // Adding 0.5 rounds to the nearest frame for positive times: at 2 keys per second, 1.3 s gives
    // 3.1 and so frame 3. Negative times differ: -1 s gives -1.5 and so -1.
    const float frames = float(m_iKeysPerSecond) * seconds + 0.5f;
    // Truncation toward zero; out-of-range and NaN inputs saturate instead of overflowing.
    if (!(frames == frames)) return 0;
    // As a float this limit is 2147483648, so anything below it fits an int.
    if (frames >= 2147483647.0f) return std::numeric_limits<int>::max();
    if (frames <= -2147483648.0f) return std::numeric_limits<int>::min();
    return int(frames);
}

int CTMLTimeline::GetVisibleLayerCount() const {
    return int(std::count_if(m_Layers.begin(), m_Layers.end(),
                             [](const auto& layer) { return layer->GetVisible() != 0; }));
}

CTMLTimelineLayer* CTMLTimeline::GetLayer(int row) const {
    if (row < 0 || row >= GetLayerCount()) return nullptr;
    return m_Layers[size_t(row)].get();
}

// Rows are positions and ids are not, so callers holding an id must translate it before using
// GetLayer.
int CTMLTimeline::FindLayerRow(int id) const {
    for (size_t i = 0; i < m_Layers.size(); ++i)
        if (m_Layers[i]->GetId() == id) return int(i);
    return -1;
}

void CTMLTimeline::RebuildWidget() const {
    if (m_pWidget) m_pWidget->Rebuild();
}
