#pragma once

#include "BaseSingleton.h"

class CGdEntityPositioned;

// The entity selection of the editor. Until the selection itself is built this holds nothing: adding selects
// nothing, there is never anything selected, so deleting the selection deletes nothing.
class CEdEntitySelection : public TBaseSingleton<CEdEntitySelection> {
public:
    void DeleteSelected() {}
    void Clear() {}
    void Add(CGdEntityPositioned&) {}
};
