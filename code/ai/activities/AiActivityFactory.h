#pragma once

#include <cstdint>
#include <memory>

#include "GdEntityRef.h"

class CAiActivity;
class CBaseStreamInput;

// Rebuilds an activity from a save game by its kind, and makes the gathering activity a finished resource
// building turns into. The activity classes register their stream constructors at start-up
// (AiGroupsInstallServices and the libraries of the later activities); the table lives for the process.
// The factory itself is made for a map on first use and dropped with the AI data store. Main thread only.
class CAiActivityFactory {
public:
    using FCreate = std::unique_ptr<CAiActivity> (*)(CBaseStreamInput& in);
    using FCreateGather = std::unique_ptr<CAiActivity> (*)(const CGdEntityRef& clan, int32_t resourceKind);

    static CAiActivityFactory& Instance();
    static bool HasInstance();
    static void DestroyInstance();

    // Kinds 1 to 16; another kind throws std::invalid_argument. A second registration replaces the first.
    static void Register(int32_t kind, FCreate create);
    static void Unregister(int32_t kind);
    static bool HasClass(int32_t kind);
    // The gathering activity's plain constructor (clan, resource kind); null unregisters it.
    static void RegisterGather(FCreateGather create);

    // The activity of the kind read by its stream constructor; null for a kind outside 1 to 16. Its Type is
    // the kind: the record's own Type (0 when its version reads nothing) goes to `typeRead` when given. Throws
    // std::runtime_error "CAiActivityFactory: no class is built for activity kind (Kind: k)\n" for a kind
    // whose class has not registered (an activity record has no length, nothing after it could be read),
    // and the stream's errors.
    std::unique_ptr<CAiActivity> Create(int32_t kind, CBaseStreamInput& in, int32_t* typeRead = nullptr) const;
    // A new gathering activity; null while its class is not built.
    std::unique_ptr<CAiActivity> CreateGather(const CGdEntityRef& clan, int32_t resourceKind) const;
};
