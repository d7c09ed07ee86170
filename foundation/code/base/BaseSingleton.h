#pragma once

#include <vector>

// Base of the process-wide services. Each registers at construction; DestroyAll destroys them newest first.
// Creation and destruction happen on the main thread; nothing here takes a lock.
class CBaseSingleton {
public:
    CBaseSingleton();
    virtual ~CBaseSingleton();
    CBaseSingleton(const CBaseSingleton&) = delete;
    CBaseSingleton& operator=(const CBaseSingleton&) = delete;

    // Deletes the class's one instance through its class-wide pointer and clears that pointer.
    virtual void DestroyInstance() = 0;

    // The live singletons in order of registration; created empty when there is none.
    static std::vector<CBaseSingleton*>& GetRegistry();
    // Destroys every registered singleton, newest first (including any created on the way), then frees the
    // registry. A singleton created afterwards starts a new registry.
    static void DestroyAll();
};

// GetInstance/DestroyInstance for a concrete singleton class T (which derives from TBaseSingleton<T> and has a
// default constructor reachable from here).
template <typename T>
class TBaseSingleton : public CBaseSingleton {
public:
    static T& GetInstance() {
        if (!s_Instance) {
            s_Instance = new T();
            s_Base = s_Instance;
        }
        return *s_Instance;
    }
    static T* GetInstancePointer() { return s_Instance; }
    static bool HasInstance() { return s_Instance != nullptr; }
    // Makes `instance` (may be null) the one GetInstance hands out and returns the one before, which stays
    // alive and registered: a caller can hold one aside while another is in use and put it back later.
    static T* Exchange(T* instance) {
        T* previous = s_Instance;
        s_Instance = instance;
        s_Base = instance;
        return previous;
    }
    void DestroyInstance() override {
        if (s_Base == this) {
            DestroyTheInstance();
        } else {
            delete this;  // one held aside
        }
    }
    static void DestroyTheInstance() {
        T* instance = s_Instance;
        if (!instance) return;
        delete instance;
        s_Instance = nullptr;
        s_Base = nullptr;
    }

protected:
    TBaseSingleton() = default;
    ~TBaseSingleton() override {
        // Deleted directly rather than through DestroyInstance: forget it all the same.
        if (s_Base == this) {
            s_Instance = nullptr;
            s_Base = nullptr;
        }
    }

private:
    static inline T* s_Instance = nullptr;
    static inline TBaseSingleton* s_Base = nullptr;  // the same object, compared without touching T
};
