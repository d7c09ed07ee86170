#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BaseMemoryStream.h"
#include "GdListenerLoadSaveBase.h"

class CCnkFileOutput;
class CGdListenerListBase;

// Collects, while a save game is written, which listener sat in which listener list. Lists announce
// themselves as sources (with their links), listener objects as sinks; each announcement hands out the
// next id of its kind (sources and sinks are numbered separately from 1) and appends it to the id stream.
// AllEntitiesSaved then writes the links between announced sources and sinks as chunk 2001 "ListenerLink"
// and the ids as chunk 2000 "ListenerID". Misuse (double announcements, links to unknown sources) is
// reported as a critical error and the save goes on. One per save; single-threaded.
class CGdListenerLoadSaveSave : public CGdListenerLoadSaveBase {
public:
    static constexpr uint16_t kIdChunk = 2000;
    static constexpr uint16_t kLinkChunk = 2001;
    static constexpr uint16_t kChunkVersion = 1;

    CGdListenerLoadSaveSave();
    ~CGdListenerLoadSaveSave() override;

    // At the point of the owner's record where the list belongs.
    void SaveSourceInfo(const CGdListenerListBase* source, const char* description);
    // Right after SaveSourceInfo, once per listener the list holds (the pointer the list holds).
    void SaveLinkInfo(const CGdListenerListBase* source, const void* listener, const char* description);
    // A listener object announcing itself, with the pointer the lists hold for it.
    void SaveSinkInfo(const void* sink, const char* description);

    // Writes chunks 2000 and 2001 (version 1, key 0). Links whose listener was never announced as a sink are
    // dropped. Groups of links come in order of the source ids.
    void AllEntitiesSaved(CCnkFileOutput& writer);

    const CBaseMemoryStreamOutput& GetIdStream() const { return m_IdStream; }
    const CBaseMemoryStreamOutput& GetLinkStream() const { return m_LinkStream; }

private:
    struct SSource {
        std::string description;
        std::vector<std::pair<const void*, std::string>> links;
    };
    struct SNamedId {
        std::string description;
        uint32_t id = 0;
    };

    CBaseMemoryStreamOutput m_IdStream;
    CBaseMemoryStreamOutput m_LinkStream;
    uint32_t m_NextSourceId = 1;
    uint32_t m_NextSinkId = 1;
    std::map<const void*, SSource> m_SourceMap;
    std::map<const void*, SNamedId> m_SourceIds;
    std::map<const void*, SNamedId> m_SinkMap;
};
