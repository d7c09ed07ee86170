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

    // Destroys the singleton: deletes it (a derived handler also clears its global pointer).
    virtual void Destroy();
    // After the device was reset; nothing in the base.
    virtual void OnDeviceRestored() {}

    const std::string& GetName() const { return m_Name; }
    std::int32_t GetIndex() const { return m_Index; }

private:
    std::string m_Name;
    std::int32_t m_Index = -1;
};
