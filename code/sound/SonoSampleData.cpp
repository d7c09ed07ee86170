/*
 * Reads sound files whole through the backend and shares each image among its users by counting
 * them. Acquire makes an entry and adds its size to the byte total; Release takes that size off
 * again when the last user goes. In between, DetachBackend can drop an image early while its entry
 * and users stay. An object without an image has size 0, so streams and unread files leave the
 * total unchanged.
 */
#include "SonoSampleData.h"

#include <cstdio>
#include <vector>

#include "AudBackend.h"
#include "BaseRegistration.h"
#include "BaseStreamTextOutput.h"

CSonoSampleData::CSonoSampleData(const std::string& name, ESonoChannelKind kind, IAudBackend* backend)
    : m_Name(name), m_Kind(kind), m_Backend(backend) {
    if (kind == kSonoChannelStream || !backend) return;
    uint32_t size = 0;
    m_Data = backend->ReadFile(name, size);
    // The size is taken over only with an image, so a failed read keeps m_Size at 0.
    if (m_Data) m_Size = size;
}

CSonoSampleData::~CSonoSampleData() {
    DropImage();
}

void CSonoSampleData::DropImage() {
    if (m_Data && m_Backend) m_Backend->FreeFile(m_Data);
    // With the pointer null, a second call, such as the destructor's after DetachBackend, no
    // longer touches the backend, which may be gone by then.
    m_Data = nullptr;
    m_Size = 0;
}

bool CSonoSampleData::IsMp3() const {
    return m_Data && m_Backend && m_Backend->GetFileType(m_Data, m_Size) == kAudFileMp3;
}

bool CSonoSampleData::IsMonoWav() const {
    if (!m_Data || !m_Backend) return false;
    const int type = m_Backend->GetFileType(m_Data, m_Size);
    if (type != kAudFileWavPcm && type != kAudFileWavAdpcm && type != kAudFileWavOther) return false;
    SAudWavInfo info;
    return m_Backend->GetWavInfo(m_Data, m_Size, info) && info.channels == 1;
}

CSonoSampleDataManager::~CSonoSampleDataManager() {
    ReleaseAll();
}

void CSonoSampleDataManager::SetBackend(IAudBackend* backend) {
    m_Backend = backend;
    if (backend) BaseNoteRegistration("CSonoSampleDataManager::SetBackend");
}

void CSonoSampleDataManager::DetachBackend(IAudBackend* backend) {
    for (auto& [key, data] : m_Entries)
        if (data->GetData() && data->GetBackend() == backend) {
            // The size must come off the total before DropImage sets it to 0.
            m_TotalBytes -= data->GetSize();
            data->DropImage();
        }
    if (m_Backend == backend) m_Backend = nullptr;
}

CSonoSampleData* CSonoSampleDataManager::Acquire(const std::string& name, ESonoChannelKind kind) {
    // A new key starts with a null pointer, which marks the first use.
    CSonoSampleData*& data = m_Entries[KeyOf(name, kind)];
    if (!data) {
        data = new CSonoSampleData(name, kind, m_Backend);
        m_TotalBytes += data->GetSize();
    }
    data->AddUser();
    return data;
}

void CSonoSampleDataManager::Release(CSonoSampleData*& data) {
    if (data) {
        const auto it = m_Entries.find(KeyOf(data->GetName(), data->GetKind()));
        // A user is taken off only when the entry is this very object.
        if (it != m_Entries.end() && it->second == data && data->RemoveUser()) {
            m_TotalBytes -= data->GetSize();
            delete data;
            m_Entries.erase(it);
        }
    }
    data = nullptr;
}

void CSonoSampleDataManager::ReleaseAll() {
    for (auto& [key, data] : m_Entries) delete data;
    m_Entries.clear();
    m_TotalBytes = 0;
}

void CSonoSampleDataManager::Report(CBaseStreamTextOutput& out) const {
    int users = 0;
    for (const auto& [key, data] : m_Entries) users += data->GetUsers();
    out << "Number of Sample Datas: " << unsigned(m_Entries.size()) << "\n";
    out << "Number of Sample Data Users: " << users << "\n\n\n\n";
    out << std::string(69, '_') << "\n";
    static const char* const kTitles[] = {"2d Samples...(", "3d Samples...(", "Streams...("};
    for (int kind = kSonoChannel2d; kind <= kSonoChannelStream; ++kind) {
        std::vector<const CSonoSampleData*> ofKind;
        int kindUsers = 0;
        // An entry keeps the kind of its first user: a file acquired as 2D and then as 3D is one
        // entry, listed with 2 users under the 2D samples.
        for (const auto& [key, data] : m_Entries)
            if (data->GetKind() == kind) {
                ofKind.push_back(data);
                kindUsers += data->GetUsers();
            }
        out << kTitles[kind] << kindUsers << ")\n";
        for (const CSonoSampleData* data : ofKind) {
            char count[16];
            std::snprintf(count, sizeof(count), "%2d", data->GetUsers());
            out << "   " << count << " - " << data->GetName() << "\n";
        }
    }
}

void CSonoSampleDataManager::ReportSize(CBaseStreamTextOutput& out) const {
    out << "SampleDataSize: " << m_TotalBytes << "\n";
}
