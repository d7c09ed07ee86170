#pragma once

#include "MatMatrix44.h"

// A matrix that remembers its previous value (the terrain keeps its view-projection this way). Plain value.
struct SDrwMatrixHistory {
    CMatMatrix44 previous;
    CMatMatrix44 current;

    // previous = current, then current = matrix.
    void Set(const CMatMatrix44& matrix) {
        previous = current;
        current = matrix;
    }
};
