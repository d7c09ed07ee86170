/*
 * Tracks live singletons in a list made on first use and freed by DestroyAll, so a destructor that
 * runs after that finds null and returns.
 */
#include "BaseSingleton.h"

#include <algorithm>

namespace {
std::vector<CBaseSingleton*>* g_Registry = nullptr;
}

CBaseSingleton::CBaseSingleton() { GetRegistry().push_back(this); }

CBaseSingleton::~CBaseSingleton() {
    if (!g_Registry) return;
    auto it = std::find(g_Registry->begin(), g_Registry->end(), this);
    if (it != g_Registry->end()) g_Registry->erase(it);
}

std::vector<CBaseSingleton*>& CBaseSingleton::GetRegistry() {
    if (!g_Registry) g_Registry = new std::vector<CBaseSingleton*>();
    return *g_Registry;
}

void CBaseSingleton::DestroyAll() {
    if (!g_Registry) return;
    // Looks at the back afresh each round: destroying one singleton erases its entry and may
    // register others, which would invalidate an iterator.
    while (!g_Registry->empty()) {
        CBaseSingleton* newest = g_Registry->back();
        newest->DestroyInstance();
        // A DestroyInstance that left its object registered would loop forever: drop it instead.
        if (!g_Registry->empty() && g_Registry->back() == newest) g_Registry->pop_back();
    }
    delete g_Registry;
    g_Registry = nullptr;
}
