#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "GdListenerInterface.h"
#include "GdListenerLoadSaveBase.h"

class CBaseMemoryStreamInput;
class CCnkFileInput;
class CGdListenerListBase;

// Restores, while a save game is read, the listener links that CGdListenerLoadSaveSave wrote. Every source
// and sink announces itself at the same point of its stream constructor as its Save did, and so reads the
// same id back from chunk 2000; AllEntitiesLoaded then attaches each saved sink to its source's list with
// the description "Load". The announcement order must match the save order exactly. One per load;
// single-threaded.
class CGdListenerLoadSaveLoad : public CGdListenerLoadSaveBase {
public:
    // Keeps copies of chunks 2000 and 2001 (version 1). A missing chunk is reported as a critical error;
    // then opening it throws CCnkException 4 "Chunk not found" (as CCnkFileInput::OpenChunk does).
    explicit CGdListenerLoadSaveLoad(CCnkFileInput& file);
    ~CGdListenerLoadSaveLoad() override;

    // Each reads the next u32 of the id stream; throws the stream's error when none is left. A sink is
    // announced as the listener-interface pointer its lists hold, and keeps that interface.
    void LoadSourceInfo(CGdListenerListBase* source, const char* description);
    template <class T>
    void LoadSinkInfo(T* sink, const char* description) {
        LoadSink(const_cast<std::remove_cv_t<T>*>(sink), GdListenerInterfaceOf<T>(), description);
    }

    // A point of the reading to come back to: a reader that tries one reading of a stretch of records and,
    // when it does not fit, another (the script host's state machines) takes back what the first announced:
    // the ids it read and the announcements it made.
    struct SMark {
        uint32_t idPosition = 0;
        size_t journalSize = 0;
    };
    SMark Mark() const;
    void Rollback(const SMark& mark);

    // Attaches the saved links. A record naming an unknown sink or source is reported and skipped; a record
    // cut short (any length or id reaching past the data) is reported and ends the reading. A record putting
    // a sink into a list of an interface the sink is not of refuses the file (std::runtime_error naming the
    // record) before any link is attached. Other records are attached as saved, a sink into another object's
    // list or twice into one list included: the list records each such link, so the sink's destruction takes
    // it out of them all (GdListenerSink.h).
    void AllEntitiesLoaded();

private:
    struct SSink {
        void* pointer = nullptr;
        const SGdListenerInterface* interface = nullptr;
    };
    void LoadSink(void* sink, const SGdListenerInterface& interface, const char* description);

    std::unique_ptr<CBaseMemoryStreamInput> m_IdStream;
    std::unique_ptr<CBaseMemoryStreamInput> m_LinkStream;
    std::map<uint32_t, CGdListenerListBase*> m_SourceMap;
    std::map<uint32_t, SSink> m_SinkMap;
    // Each announcement's id and what its map held there before, newest last.
    struct SAnnounced {
        bool source;
        uint32_t id;
        bool held;
        CGdListenerListBase* sourceBefore;
        SSink sinkBefore;
    };
    std::vector<SAnnounced> m_Journal;
};
