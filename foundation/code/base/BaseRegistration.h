#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

// One entry an object made in a registry (a listener list, the scene's spatial tree, the sound system's
// plug-ins, a process-wide pointer ...), held so that it is taken out again when the holder goes. An object
// that registers itself in its constructor keeps the registration in a member: should a later step of that
// constructor throw, its destructor never runs, but the members already made are destroyed, so the registry
// is not left holding freed memory. A destructor that must take the entry out at a given point calls Undo
// there. Move-only; an empty one does nothing. Single-threaded, like the registries it serves.
class CBaseRegistration {
public:
    CBaseRegistration() noexcept = default;
    ~CBaseRegistration() { Undo(); }
    CBaseRegistration(CBaseRegistration&& other) noexcept { TakeFrom(other); }
    CBaseRegistration& operator=(CBaseRegistration&& other) noexcept {
        if (this != &other) {
            Undo();
            TakeFrom(other);
        }
        return *this;
    }
    CBaseRegistration(const CBaseRegistration&) = delete;
    CBaseRegistration& operator=(const CBaseRegistration&) = delete;

    // Takes out what it held, then holds `undo`, the call that takes the new entry out. Hold it before the
    // entry is added, so that an add that throws halfway is taken back as well: `undo` must then do nothing
    // for an entry that is not there. Its captures are copied byte for byte (pointers and numbers, at most
    // three words): holding never allocates or throws.
    template <class FUndo>
    void Hold(FUndo undo) noexcept {
        static_assert(std::is_trivially_copyable_v<FUndo> && std::is_trivially_destructible_v<FUndo>,
                      "capture pointers and numbers only");
        static_assert(sizeof(FUndo) <= kCapacity && alignof(FUndo) <= alignof(void*),
                      "capture three words at most");
        Undo();
        ::new (static_cast<void*>(m_Storage)) FUndo(undo);
        m_Call = [](void* storage) { (*std::launder(static_cast<FUndo*>(storage)))(); };
    }

    // Adds `listener` to a registry that has AddListener(listener, description) and RemoveListener(listener),
    // the latter ignoring a listener it does not hold.
    template <class TRegistry, class TListener>
    void Listen(TRegistry& registry, TListener* listener, const char* description) {
        Hold([registry = &registry, listener] { registry->RemoveListener(listener); });
        registry.AddListener(listener, description);
    }
    // The same with a singleton's instance, reached again when the entry is taken out: one destroyed by then
    // (the program's end tears the singletons down in its own order) is not made anew.
    template <class TSingleton, class TListener>
    void ListenToInstance(TListener* listener, const char* description) {
        Hold([listener] {
            if (TSingleton* registry = TSingleton::GetInstancePointer()) registry->RemoveListener(listener);
        });
        TSingleton::GetInstance().AddListener(listener, description);
    }

    // Takes the entry out now, once; empty afterwards.
    void Undo() noexcept {
        if (!m_Call) return;
        void (*call)(void*) = m_Call;
        m_Call = nullptr;
        // A copy: the undo may end the holder's owner.
        alignas(void*) unsigned char captures[kCapacity];
        std::memcpy(captures, m_Storage, kCapacity);
        call(captures);
    }
    // Forgets the entry without touching the registry: the registry went first or took the entry out itself.
    void Release() noexcept { m_Call = nullptr; }
    bool IsHeld() const noexcept { return m_Call != nullptr; }
    explicit operator bool() const noexcept { return IsHeld(); }

private:
    static constexpr std::size_t kCapacity = 3 * sizeof(void*);

    void TakeFrom(CBaseRegistration& other) noexcept {
        std::memcpy(m_Storage, other.m_Storage, kCapacity);
        m_Call = other.m_Call;
        other.m_Call = nullptr;
    }

    void (*m_Call)(void* storage) = nullptr;
    alignas(void*) unsigned char m_Storage[kCapacity] = {};
};

// The seam through which a test makes the step after a registration throw: registries call
// BaseNoteRegistration once they hold a new entry; it calls the hook when one is installed (never in the
// program), and whatever the hook throws leaves the registry holding the entry, as a later step of the
// registering constructor would.
using FBaseRegistrationHook = void (*)(const char* description);
// → the hook installed before.
FBaseRegistrationHook BaseSetRegistrationHook(FBaseRegistrationHook hook);
void BaseNoteRegistration(const char* description);
