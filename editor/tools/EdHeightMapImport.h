#pragma once

#include <memory>

class CEdImage;
class CEdUndoRedoModifyTerrain;
class CGdWorld;

// The height-map import without its dialog: every cell's height becomes (factor × red) × 0.01 of the
// picture's pixel over it, the picture's bottom row over cell row 0. Returns the undo entry holding the old
// heights, "Undo load heighmap"; null, changing nothing, when the picture's size differs from the map's grid
// or the map has no heights.
std::unique_ptr<CEdUndoRedoModifyTerrain> EdImportHeightMap(const CEdImage& picture, int factor,
                                                            CGdWorld& world);
