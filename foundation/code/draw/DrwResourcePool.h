#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "BaseSingleton.h"

class CDrwResource;

// Shares display resources by file name (compared exactly: names differing in case or separators are
// different entries) with reference counts. Destroying the pool deletes every resource still in it. GUI
// thread only, no lock.
class CDrwResourcePool : public TBaseSingleton<CDrwResourcePool> {
public:
    ~CDrwResourcePool() override;

    // The pooled resource of this name with one more reference, loaded (detail flags 0) on first use. An
    // exception of the loading (CFsException 7 for a missing file, the chunk-tree form's errors) passes
    // through and leaves the pool unchanged.
    CDrwResource* Acquire(const std::string& fileName);
    // Drops one reference; the last one deletes the resource. A resource the pool does not hold is ignored.
    void Release(const CDrwResource* resource);

    size_t GetEntryCount() const { return m_Entries.size(); }
    // References held on the name, 0 when it is not pooled.
    uint32_t GetReferenceCount(const std::string& fileName) const;

private:
    friend class TBaseSingleton<CDrwResourcePool>;
    CDrwResourcePool();

    struct SEntry {
        uint32_t count = 0;
        std::unique_ptr<CDrwResource> resource;
    };
    std::map<std::string, SEntry> m_Entries;
};
