/*
 * Stores a new listener transform and forwards its position and two direction rows to the audio
 * backend, unless the channel pool is absent or has no free 3D channel.
 */
#include "SonoListener.h"

#include "SonoChannelPool.h"
#include "SonoSoundSystem.h"

void CSonoListener::Set(const CMatMatrix43& transform) {
    CSonoChannelPool* pool = m_Root->GetChannelPool();
    if (!pool || !pool->FindFree(kSonoChannel3d)) return;
    m_Transform = transform;
    IAudBackend& backend = m_Root->GetBackend();
    backend.SetListenerPosition(transform.t.x, transform.t.y, transform.t.z);
    const CMatVector3 facing = transform.GetRow(2), up = transform.GetRow(1);
    backend.SetListenerOrientation(facing.x, facing.y, facing.z, up.x, up.y, up.z);
}
