#pragma once

#include <cstdint>
#include <string>

// Base of the material handlers: a named singleton registered with the display's handler table for its whole
// life. The display destroys every registered handler through Destroy when it goes, and tells each one after a
// device reset through OnDeviceRestored.
class CDspMaterialHandler {
public:
    // Registers with the display, when one exists (else the index stays −1).
    explicit CDspMaterialHandler(std::string name);
    // Unregisters.
    virtual ~CDspMaterialHandler();
    CDspMaterialHandler(const CDspMaterialHandler&) = delete;
    CDspMaterialHandler& operator=(const CDspMaterialHandler&) = delete;

    // Destroys the singleton: each handler deletes itself and clears its global pointer
    // (TDspMaterialHandlerSingleton does both).
    virtual void Destroy() = 0;
    // After the device was reset; nothing in the base.
    virtual void OnDeviceRestored() {}

    const std::string& GetName() const { return m_Name; }
    std::int32_t GetIndex() const { return m_Index; }

private:
    std::string m_Name;
    std::int32_t m_Index = -1;
};

// The singleton form of a handler: GetInstance creates it on first use; Destroy deletes it and clears the
// pointer, so the next GetInstance (after a display re-creation) registers a new one.
template <typename T>
class TDspMaterialHandlerSingleton : public CDspMaterialHandler {
public:
    using CDspMaterialHandler::CDspMaterialHandler;
    static T& GetInstance() {
        if (!Pointer()) Pointer() = new T();
        return *Pointer();
    }
    static bool HasInstance() { return Pointer() != nullptr; }
    void Destroy() override {
        if (Pointer() == this) Pointer() = nullptr;
        delete this;
    }

private:
    static T*& Pointer() {
        static T* instance = nullptr;
        return instance;
    }
};
