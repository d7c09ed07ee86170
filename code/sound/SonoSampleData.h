#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "BaseSingleton.h"

class CBaseStreamTextOutput;
class IAudBackend;

enum ESonoChannelKind : int {
    kSonoChannel2d = 0,
    kSonoChannel3d = 1,
    kSonoChannelStream = 2,
};

// One sound file shared by every user: the whole file image (read through the sound library's file access)
// for samples, only the name for a stream. A file that could not be read has no image and size 0.
class CSonoSampleData {
public:
    // Reads the file unless `kind` is a stream; `backend` may be null (nothing is read then).
    CSonoSampleData(const std::string& name, ESonoChannelKind kind, IAudBackend* backend);
    ~CSonoSampleData();  // frees the image through the backend it came from
    CSonoSampleData(const CSonoSampleData&) = delete;
    CSonoSampleData& operator=(const CSonoSampleData&) = delete;

    void AddUser() { ++m_Users; }
    // True when the last user went.
    bool RemoveUser() { return --m_Users == 0; }
    int32_t GetUsers() const { return m_Users; }
    uint32_t GetSize() const { return m_Size; }
    const void* GetData() const { return m_Data; }
    const std::string& GetName() const { return m_Name; }
    ESonoChannelKind GetKind() const { return m_Kind; }

    bool IsMp3() const;
    // A PCM or ADPCM wave with one channel.
    bool IsMonoWav() const;

    // The backend is going: the image is its memory, so it is freed now and the data counts as not loaded.
    void DropImage();
    const IAudBackend* GetBackend() const { return m_Backend; }

private:
    int32_t m_Users = 0;
    uint32_t m_Size = 0;
    void* m_Data = nullptr;
    std::string m_Name;
    ESonoChannelKind m_Kind;
    IAudBackend* m_Backend;
};

// Hands every user of a file the same sample data and deletes it when its last user lets go. Files are
// keyed by name and by whether they stream: a stream holds no image, so a sample of the same name must not
// get the stream's object; 2D and 3D samples of one name share one image. Main thread only.
class CSonoSampleDataManager : public TBaseSingleton<CSonoSampleDataManager> {
public:
    CSonoSampleDataManager() = default;
    ~CSonoSampleDataManager() override;

    // The sound library files are read through; null reads nothing. A backend that goes calls
    // DetachBackend first.
    void SetBackend(IAudBackend* backend);
    IAudBackend* GetBackend() const { return m_Backend; }
    // Frees the images `backend` read (their entries stay, as not loaded) and forgets it.
    void DetachBackend(IAudBackend* backend);

    // The shared data of the file, made (and read) on first use; one more user.
    CSonoSampleData* Acquire(const std::string& name, ESonoChannelKind kind);
    // One user less; the last deletes it. `data` is null afterwards in every case.
    void Release(CSonoSampleData*& data);
    // Deletes every entry whatever its users.
    void ReleaseAll();

    void Report(CBaseStreamTextOutput& out) const;
    void ReportSize(CBaseStreamTextOutput& out) const;

    size_t GetCount() const { return m_Entries.size(); }
    uint32_t GetTotalBytes() const { return m_TotalBytes; }

private:
    using Key = std::pair<std::string, bool>;  // name, streams
    static Key KeyOf(const std::string& name, ESonoChannelKind kind) {
        return {name, kind == kSonoChannelStream};
    }

    std::map<Key, CSonoSampleData*> m_Entries;
    uint32_t m_TotalBytes = 0;
    IAudBackend* m_Backend = nullptr;
};
