/*
 * Turns the activity kind stored in a save record into an object, by calling a builder function
 * registered for that kind. Two pieces of state stand behind the methods: a table of function
 * pointers and the one factory object. They are kept apart, so dropping the factory loses no
 * registration and the next factory can build at once. A class must be registered before Create
 * meets its kind.
 */
#include "AiActivityFactory.h"

#include <array>
#include <stdexcept>
#include <string>

#include "AiActivity.h"
#include "AiDataStore.h"

namespace {
// The array is indexed by the kind itself, hence kLastKind + 1 slots; a null slot means that no
// class is registered.
struct SAiActivityClasses {
    std::array<CAiActivityFactory::FCreate, CAiActivity::kLastKind + 1> create{};
    CAiActivityFactory::FCreateGather gather = nullptr;
};

// The local static is built on the first call, so registration also works from other static
// initialisers, in whatever order they run.
SAiActivityClasses& AiActivityClasses() {
    static SAiActivityClasses classes;
    return classes;
}

std::unique_ptr<CAiActivityFactory>& AiActivityFactoryInstance() {
    static std::unique_ptr<CAiActivityFactory> instance;
    return instance;
}

bool IsAiActivityKind(int32_t kind) {
    return kind >= CAiActivity::kFirstKind && kind <= CAiActivity::kLastKind;
}
}  // namespace

CAiActivityFactory& CAiActivityFactory::Instance() {
    std::unique_ptr<CAiActivityFactory>& instance = AiActivityFactoryInstance();
    if (!instance) {
        // Runs for each new instance, so a factory made again after DestroyInstance is handed to
        // the clean-up too.
        CAiDataStore::AddCleanUp(&CAiActivityFactory::DestroyInstance);
        instance = std::make_unique<CAiActivityFactory>();
    }
    return *instance;
}

bool CAiActivityFactory::HasInstance() {
    return AiActivityFactoryInstance() != nullptr;
}

void CAiActivityFactory::DestroyInstance() {
    AiActivityFactoryInstance().reset();
}

void CAiActivityFactory::Register(int32_t kind, FCreate create) {
    // Must precede the index: a kind of -1 would become a huge size_t.
    if (!IsAiActivityKind(kind))
        throw std::invalid_argument("CAiActivityFactory::Register: no activity kind " + std::to_string(kind));
    AiActivityClasses().create[size_t(kind)] = create;
}

void CAiActivityFactory::Unregister(int32_t kind) {
    if (IsAiActivityKind(kind)) AiActivityClasses().create[size_t(kind)] = nullptr;
}

bool CAiActivityFactory::HasClass(int32_t kind) {
    return IsAiActivityKind(kind) && AiActivityClasses().create[size_t(kind)] != nullptr;
}

void CAiActivityFactory::RegisterGather(FCreateGather create) {
    AiActivityClasses().gather = create;
}

std::unique_ptr<CAiActivity> CAiActivityFactory::Create(int32_t kind, CBaseStreamInput& in,
                                                        int32_t* typeRead) const {
    if (!IsAiActivityKind(kind)) return nullptr;
    const FCreate create = AiActivityClasses().create[size_t(kind)];
    if (!create) {
        throw std::runtime_error("CAiActivityFactory: no class is built for activity kind (Kind: " +
                                 std::to_string(kind) + ")\n");
    }
    std::unique_ptr<CAiActivity> activity = create(in);
    if (!activity) return nullptr;
    // Has to be read before SetType below overwrites it; on the null returns above, typeRead stays
    // untouched.
    if (typeRead) *typeRead = activity->GetType();
    // The group saves the activity's Type as the kind to read it by: another would read the record as another
    // class's at the next load.
    activity->SetType(kind);
    return activity;
}

std::unique_ptr<CAiActivity> CAiActivityFactory::CreateGather(const CGdEntityRef& clan, int32_t resourceKind) const {
    const FCreateGather gather = AiActivityClasses().gather;
    return gather ? gather(clan, resourceKind) : nullptr;
}
