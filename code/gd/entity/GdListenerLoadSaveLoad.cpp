/*
 * Puts saved listener links back in two phases. While entities are read, each announced source or
 * sink takes the next id from a private copy of chunk 2000 and is filed in one of two maps; a
 * journal of what was replaced lets a caller undo a failed attempt. After the last announcement
 * AllEntitiesLoaded walks the copy of chunk 2001, turns its id pairs into pointers through those
 * maps and attaches them. The pointers are raw, so the announced objects must still exist then.
 */
#include "GdListenerLoadSaveLoad.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "BaseAssert.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "CnkFileInput.h"
#include "GdListenerList.h"

namespace {
constexpr const char* kSourceFile = ".\\GdListenerLoadSaveLoad.cpp";
constexpr uint16_t kIdChunk = 2000;
constexpr uint16_t kLinkChunk = 2001;
constexpr uint16_t kChunkVersion = 1;

// A missing chunk throws CCnkException 4 "Chunk not found" from OpenChunk: loading on with an empty stream
// would fail later with an unspecific read error, or silently lose every listener link.
std::unique_ptr<CBaseMemoryStreamInput> CopyChunk(CCnkFileInput& file, uint16_t id) {
    // The opened input is used only up to CloseChunk, so its data is copied in between. A null
    // result becomes an empty, non-null stream, which lets the other methods dereference the
    // member without a check.
    CBaseMemoryStreamInput* in = file.OpenChunk(id, 0, kChunkVersion);
    auto copy = in ? std::make_unique<CBaseMemoryStreamInput>(*in)
                   : std::make_unique<CBaseMemoryStreamInput>(nullptr, 0, false);
    file.CloseChunk();
    return copy;
}

// Reads a link-record field only when the data holds it; otherwise reports the shortfall once.
class CLinkReader {
public:
    explicit CLinkReader(CBaseMemoryStreamInput& in) : m_In(in) {}

    bool ReadU32(uint32_t& value) {
        if (!Require(4)) return false;
        m_In >> value;
        return true;
    }
    bool ReadString(std::string& text) {
        uint32_t length = 0;
        // With 10 bytes left and a length field of 100, 6 bytes remain after the field, so the
        // call fails before the string grows.
        if (!ReadU32(length) || !Require(length)) return false;
        text.assign(length, '\0');
        if (length != 0) m_In.Read(text.data(), length);
        return true;
    }

private:
    bool Require(uint32_t needed) {
        // An unknown remainder (no value) counts as 0, so only a request for 0 bytes passes then.
        if (m_In.BytesLeft().value_or(0) >= needed) return true;
        AssertFailedMsg(
            kSourceFile, 85, "CGdListenerLoadSaveLoad::AllEntitiesLoaded",
            "CGdListenerLoadSaveLoad::AllEntitiesLoaded: Not enough data left in linkstream (size: %u, "
            "position: %u, needed: 2x %u bytes).",
            m_In.GetWindowLength(), m_In.Tell(), needed);
        return false;
    }

    CBaseMemoryStreamInput& m_In;
};
}  // namespace

CGdListenerLoadSaveLoad::CGdListenerLoadSaveLoad(CCnkFileInput& file) {
    if (!file.HasChunk(kIdChunk, 0, kChunkVersion)) {
        AssertFailedMsg(kSourceFile, 19, "CGdListenerLoadSaveLoad::CGdListenerLoadSaveLoad", "%s",
                        "CGdLIstenerLoadSaveLoad::Constructor: Chunk ListenerID not existing.");
    }
    if (!file.HasChunk(kLinkChunk, 0, kChunkVersion)) {
        AssertFailedMsg(kSourceFile, 20, "CGdListenerLoadSaveLoad::CGdListenerLoadSaveLoad", "%s",
                        "CGdLIstenerLoadSaveLoad::Constructor: Chunk ListenerLink not existing.");
    }
    m_IdStream = CopyChunk(file, kIdChunk);
    m_LinkStream = CopyChunk(file, kLinkChunk);
}

CGdListenerLoadSaveLoad::~CGdListenerLoadSaveLoad() = default;

void CGdListenerLoadSaveLoad::LoadSourceInfo(CGdListenerListBase* source, const char* /*description*/) {
    uint32_t id = 0;
    *m_IdStream >> id;
    const auto held = m_SourceMap.find(id);
    // The journal takes the old map entry before the next line overwrites it. Source and sink ids
    // share one stream but not one map: both count from 1, so source 1 and sink 1 are different
    // objects.
    m_Journal.push_back({true, id, held != m_SourceMap.end(), held != m_SourceMap.end() ? held->second : nullptr, {}});
    m_SourceMap[id] = source;
}

// Same steps as LoadSourceInfo, for the other map. Only the address of the interface description
// is stored, and AllEntitiesLoaded reads through it, so that object must live until then.
void CGdListenerLoadSaveLoad::LoadSink(void* sink, const SGdListenerInterface& interface,
                                       const char* /*description*/) {
    uint32_t id = 0;
    *m_IdStream >> id;
    const auto held = m_SinkMap.find(id);
    m_Journal.push_back({false, id, held != m_SinkMap.end(), nullptr, held != m_SinkMap.end() ? held->second : SSink{}});
    m_SinkMap[id] = {sink, &interface};
}

CGdListenerLoadSaveLoad::SMark CGdListenerLoadSaveLoad::Mark() const {
    return {m_IdStream->Tell(), m_Journal.size()};
}

void CGdListenerLoadSaveLoad::Rollback(const SMark& mark) {
    // Undone newest first, so an id announced repeatedly ends with its oldest value. If id 5 held
    // A at the mark and then became B and C, the journal saved A and B; the loop restores B, then
    // A.
    while (m_Journal.size() > mark.journalSize) {
        const SAnnounced& announced = m_Journal.back();
        if (announced.source) {
            if (announced.held)
                m_SourceMap[announced.id] = announced.sourceBefore;
            else
                m_SourceMap.erase(announced.id);
        } else if (announced.held) {
            m_SinkMap[announced.id] = announced.sinkBefore;
        } else {
            m_SinkMap.erase(announced.id);
        }
        m_Journal.pop_back();
    }
    // The next attempt must get the same ids again.
    m_IdStream->Seek(mark.idPosition);
}

void CGdListenerLoadSaveLoad::AllEntitiesLoaded() {
    struct SLink {
        CGdListenerListBase* source;
        void* sink;
    };
    std::vector<SLink> links;
    CLinkReader reader(*m_LinkStream);
    // One record is source description, source id, sink description, sink id, as AllEntitiesSaved
    // writes them. With descriptions of 2 and 1 bytes it takes 4+2+4+4+1+4 = 19 bytes.
    while (m_LinkStream->BytesLeft().value_or(0) > 0) {
        std::string sourceDescription;
        std::string sinkDescription;
        uint32_t sourceId = 0;
        uint32_t sinkId = 0;
        // Every length is checked against what is left: a corrupt length must neither over-read nor
        // allocate more than the chunk holds.
        if (!reader.ReadString(sourceDescription) || !reader.ReadU32(sourceId) ||
            !reader.ReadString(sinkDescription) || !reader.ReadU32(sinkId)) {
            // A short record ends the reading but not the method: links gathered before it are
            // still attached below. An unknown id skips just its own record, since the stream
            // already stands at the next one.
            break;
        }
        auto sink = m_SinkMap.find(sinkId);
        if (sink == m_SinkMap.end()) {
            AssertFailedMsg(
                kSourceFile, 98, "CGdListenerLoadSaveLoad::AllEntitiesLoaded",
                "CGdListenerLoadSaveLoad::AllEntitiesLoaded: sink id %u, desc %s not found in sinkmap.",
                sinkId, sinkDescription.c_str());
            continue;
        }
        auto source = m_SourceMap.find(sourceId);
        if (source == m_SourceMap.end()) {
            AssertFailedMsg(
                kSourceFile, 101, "CGdListenerLoadSaveLoad::AllEntitiesLoaded",
                "CGdListenerLoadSaveLoad::AllEntitiesLoaded: sourceid %u, desc %s not found in sourcemap.",
                sourceId, sourceDescription.c_str());
            continue;
        }
        // The list would call the sink as a listener it is not. Checked for every record before any is
        // attached, so a refused file leaves no list holding a sink of it.
        if (!GdListenerFits(*sink->second.interface, source->second->GetInterface())) {
            throw std::runtime_error("CGdListenerLoadSaveLoad::AllEntitiesLoaded: sink id " + std::to_string(sinkId) +
                                     ", desc " + sinkDescription + " does not listen to source id " +
                                     std::to_string(sourceId) + ", desc " + sourceDescription + ".");
        }
        links.push_back({source->second, sink->second.pointer});
    }
    for (const SLink& link : links) link.source->Attach(link.sink, "Load");
}
