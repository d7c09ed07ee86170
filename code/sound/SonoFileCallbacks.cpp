/*
 * Gives file access by numeric handle on top of CFsFileInput. Opening stores the input in a table
 * under a new number, which seek, read and close look up. Exceptions from opening, seeking and
 * reading end here as return values.
 */
#include "SonoFileCallbacks.h"

#include <map>
#include <memory>

#include "FsFileInput.h"

namespace {

std::map<uint32_t, std::unique_ptr<CFsFileInput>>& SonoOpenFiles() {
    static std::map<uint32_t, std::unique_ptr<CFsFileInput>> files;
    return files;
}

uint32_t s_SonoFileCounter = 0;

CFsFileInput* SonoFindFile(uint32_t handle) {
    const auto it = SonoOpenFiles().find(handle);
    return it == SonoOpenFiles().end() ? nullptr : it->second.get();
}

}  // namespace

int SonoFileOpen(const char* name, uint32_t* handle) {
    try {
        auto input = std::make_unique<CFsFileInput>(name);
        // Counting up first makes 1 the first handle, and closing a file does not give its number
        // back.
        SonoOpenFiles()[++s_SonoFileCounter] = std::move(input);
        *handle = s_SonoFileCounter;
        return 1;
    } catch (...) {
        return 0;
    }
}

void SonoFileClose(uint32_t handle) {
    SonoOpenFiles().erase(handle);
}

uint32_t SonoFileSeek(uint32_t handle, int32_t offset, int origin) {
    CFsFileInput* input = SonoFindFile(handle);
    if (!input) return 0;
    try {
        // Origin 1 is relative to the current position, 2 to the end, others to the start. A
        // negative offset works through unsigned wrap: size 1000 with -100 seeks to 900.
        if (origin == 1)
            input->Skip(offset);
        else
            input->Seek(origin == 2 ? input->GetSize() + uint32_t(offset) : uint32_t(offset));
        return input->Tell();
    } catch (...) {
        return 0;
    }
}

uint32_t SonoFileRead(uint32_t handle, void* buffer, uint32_t bytes) {
    CFsFileInput* input = SonoFindFile(handle);
    if (!input) return 0;
    try {
        return input->Read(buffer, bytes);
    } catch (...) {
        // A read past the end delivers what was left, then throws.
        return input->GetLastReadCount();
    }
}

uint32_t SonoOpenFileCount() {
    return uint32_t(SonoOpenFiles().size());
}
