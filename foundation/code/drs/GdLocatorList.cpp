/*
 * Reads a list of typed transforms from a stream and finds one by its type. Both ways of loading
 * read the header first and hand its version to ReadBody, which fills the list.
 */
#include "GdLocatorList.h"

#include <string>

#include "BaseAssert.h"
#include "BaseStream.h"

uint32_t CGdLocatorList::ReadHeader(CBaseStreamInput& in) {
    uint32_t unused = 0, version = 0;
    in >> unused >> version;
    return version;
}

void CGdLocatorList::ReadBody(CBaseStreamInput& in, uint32_t version) {
    uint32_t count = 0;
    in >> count;
    // A version 2 entry takes 52 bytes: twelve floats make 48, the type 4. The count passes
    // through this call before it sizes the vector.
    BaseRequireBytes(in, count, 52);
    std::vector<SLocator> locators(count);
    for (SLocator& locator : locators) {
        CMatMatrix43& t = locator.transform;
        for (auto& row : t.m) in >> row[0] >> row[1] >> row[2];
        in >> t.t.x >> t.t.y >> t.t.z;
        if (version == 1) {
            std::string name;
            in >> name;
        } else {
            in >> locator.type;
        }
    }
    // Replaced after the last read, so a read that throws leaves the member as it was.
    m_Locators = std::move(locators);
}

CGdLocatorList::CGdLocatorList(CBaseStreamInput& in) {
    const uint32_t version = ReadHeader(in);
    if (version == 1 || version == 2)
        ReadBody(in, version);
    else
        AssertFailedMsg(".\\GdLocatorList.cpp", 46, "CGdLocatorList::CGdLocatorList", "unrecognized file version");
}

bool CGdLocatorList::ReadVersion(CBaseStreamInput& in, uint32_t onlyVersion) {
    // Cleared first, so that a refused version leaves no earlier list behind.
    m_Locators.clear();
    const uint32_t version = ReadHeader(in);
    if (version != onlyVersion || (version != 1 && version != 2)) return false;
    ReadBody(in, version);
    return true;
}

const CGdLocatorList::SLocator* CGdLocatorList::FindType(uint32_t type) const {
    for (const SLocator& locator : m_Locators)
        if (locator.type == type) return &locator;
    return nullptr;
}
