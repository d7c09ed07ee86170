/*
 * Applies key edits, reported as table row and frame, to the model; an unset timeline, unknown row
 * or missing key is ignored.
 */
#include "TMLTimelineObserver.h"

#include "TMLTimeline.h"
#include "TMLTimelineKey.h"

CTMLTimelineObserver::CTMLTimelineObserver() : QObject(nullptr) {}

CTMLTimelineObserver::~CTMLTimelineObserver() = default;

void CTMLTimelineObserver::OnKeyRemoved(int _iLayer, int _iFrame) {
    if (_iFrame == 0 || !m_pTimeline) return;
    if (CTMLTimelineLayer* layer = m_pTimeline->GetLayer(_iLayer)) layer->RemoveKey(_iFrame);
}

void CTMLTimelineObserver::OnKeyMoved(int _iLayer, int _iOldFrame, int _iNewFrame) {
    if (!m_pTimeline) return;
    CTMLTimelineLayer* layer = m_pTimeline->GetLayer(_iLayer);
    if (!layer) return;
    // If several keys share the old frame, only the first in the list moves.
    if (CTMLTimelineKey* key = layer->FindKey(_iOldFrame)) key->SetFrame(_iNewFrame);
}
