#pragma once

#include <cstdint>

// The sound library's file access over the file system (CFsFileInput: disk first, then the pak archives).
// Handles number a process-wide map of open inputs. No exception leaves these functions: the library is C.

// 1 and a new handle; 0 when neither the disk nor a pak archive holds the name.
int SonoFileOpen(const char* name, uint32_t* handle);
void SonoFileClose(uint32_t handle);
// Origin 0 from the start, 1 from the current position, 2 from the end; the position reached.
uint32_t SonoFileSeek(uint32_t handle, int32_t offset, int origin);
// The bytes the input delivered (short at the end of the file).
uint32_t SonoFileRead(uint32_t handle, void* buffer, uint32_t bytes);
// Inputs currently open.
uint32_t SonoOpenFileCount();
