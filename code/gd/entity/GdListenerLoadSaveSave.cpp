/*
 * Numbers the listener lists and listeners of a game being saved in the order they announce
 * themselves. The id stream grows with each announcement, while links stay in memory as pointers,
 * because a sink may announce itself after the list that holds it. Only AllEntitiesSaved, called
 * once after the last announcement, can therefore turn pointers into ids and write both chunks. A
 * repeated announcement is reported but still consumes an id, which keeps the id stream in step
 * with the loader.
 */
#include "GdListenerLoadSaveSave.h"

#include <algorithm>

#include "BaseAssert.h"
#include "BaseStream.h"
#include "CnkFileOutput.h"

namespace {
constexpr const char* kSaveSourceFile = ".\\GdListenerLoadSaveSave.cpp";

// Used for the pointers in report texts only; nothing saved depends on it.
unsigned long Address(const void* pointer) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointer));
}

void WriteChunk(CCnkFileOutput& writer, uint16_t id, const CBaseMemoryStreamOutput& data) {
    CBaseMemoryStreamOutput* out =
        writer.BeginChunk(id, 0, CGdListenerLoadSaveSave::kChunkVersion, data.GetSize());
    // Without an output there is no chunk to end. Empty data still begins and ends a chunk, since
    // the loader insists on finding both, even for a game with no links.
    if (!out) return;
    if (data.GetSize() != 0) out->Write(data.GetData(), data.GetSize());
    writer.EndChunk();
}
}  // namespace

CGdListenerLoadSaveSave::CGdListenerLoadSaveSave() = default;
CGdListenerLoadSaveSave::~CGdListenerLoadSaveSave() = default;

void CGdListenerLoadSaveSave::SaveSourceInfo(const CGdListenerListBase* source, const char* description) {
    if (m_SourceMap.count(source) != 0) {
        AssertFailedMsg(
            kSaveSourceFile, 35, "CGdListenerLoadSaveSave::SaveSourceInfo",
            "CGdListenerLoadSaveSave::SaveSourceInfo: Sourceptr already in sourcemap! (ptr: %lx, desc: %s)",
            Address(source), description);
    }
    // A repeated announcement starts over with an empty link list and a new id. If a list
    // announces itself as 1 and again as 2, the id stream holds both, but its link records carry 2
    // and cover only the links added since.
    m_SourceMap[source] = SSource{description, {}};
    if (m_SourceIds.count(source) != 0) {
        AssertFailedMsg(
            kSaveSourceFile, 41, "CGdListenerLoadSaveSave::SaveSourceInfo",
            "CGdListenerLoadSaveSave::SaveSourceInfo: Sourceptr already in linkmap! (ptr: %lx, id: %u)",
            Address(source), m_NextSourceId);
    }
    // The id is written whatever happened above: the loader reads one id per announcement.
    m_SourceIds[source] = SNamedId{description, m_NextSourceId};
    m_IdStream << m_NextSourceId;
    ++m_NextSourceId;
}

void CGdListenerLoadSaveSave::SaveLinkInfo(const CGdListenerListBase* source, const void* listener,
                                           const char* description) {
    auto it = m_SourceMap.find(source);
    if (it == m_SourceMap.end()) {
        AssertFailedMsg(
            kSaveSourceFile, 60, "CGdListenerLoadSaveSave::SaveLinkInfo",
            "CGdListenerLoadSaveSave::SaveLinkInfo: Sourceptr not in sourcemap! (ptr: %lx, desc: %s)",
            Address(source), description);
        return;
    }
    auto& links = it->second.links;
    if (std::any_of(links.begin(), links.end(), [&](const auto& link) { return link.first == listener; })) {
        AssertFailedMsg(
            kSaveSourceFile, 63, "CGdListenerLoadSaveSave::SaveLinkInfo",
            "CGdListenerLoadSaveSave::SaveLinkInfo: Linkpointer already in list of sourceptr! (linkptr: "
            "%lx, desc: %s, sourceptr: %lx)",
            Address(listener), description, Address(source));
    }
    // A repeated link is reported above and still kept, so the loader attaches the listener as
    // often as it was recorded.
    links.emplace_back(listener, description);
}

void CGdListenerLoadSaveSave::SaveSinkInfo(const void* sink, const char* description) {
    if (m_SinkMap.count(sink) != 0) {
        AssertFailedMsg(
            kSaveSourceFile, 78, "CGdListenerLoadSaveSave::SaveSinkInfo",
            "CGdListenerLoadSaveSave::SaveSinkInfo: Sinkptr alread in sourcemap! (ptr: %lx, desc: %s)",
            Address(sink), description);
    }
    m_SinkMap[sink] = SNamedId{description, m_NextSinkId};
    m_IdStream << m_NextSinkId;
    ++m_NextSinkId;
}

void CGdListenerLoadSaveSave::AllEntitiesSaved(CCnkFileOutput& writer) {
    // The map is ordered by address, which can differ between runs; sorting by id gives the order
    // of announcement instead.
    std::vector<std::pair<const void*, const SNamedId*>> sources;
    for (const auto& [source, named] : m_SourceIds) sources.emplace_back(source, &named);
    std::sort(sources.begin(), sources.end(),
              [](const auto& a, const auto& b) { return a.second->id < b.second->id; });

    for (const auto& [source, named] : sources) {
        auto it = m_SourceMap.find(source);
        if (it == m_SourceMap.end()) {
            AssertFailedMsg(
                kSaveSourceFile, 109, "CGdListenerLoadSaveSave::AllEntitiesSaved",
                "CGdListenerLoadSave::AllEntitiesSaved: Entry from linkmap (id: %u, desc %s, ptr: %lx) not "
                "found in sourcemap!",
                named->id, named->description.c_str(), Address(source));
            continue;
        }
        for (const auto& link : it->second.links) {
            auto sink = m_SinkMap.find(link.first);
            // A listener that never announced itself has no id that could be written.
            if (sink == m_SinkMap.end()) continue;
            // The loader reads these four fields in just this order.
            m_LinkStream << named->description << named->id << sink->second.description << sink->second.id;
        }
    }
    WriteChunk(writer, kIdChunk, m_IdStream);
    WriteChunk(writer, kLinkChunk, m_LinkStream);
}
