#pragma once

#include <cstdint>

class CGdEntity;
class CGdEntityPositioned;
struct CMatVector2;
struct CMatVector3;

// Small queries called from all over the game world.

// Exact comparison of both components.
bool Vector2NotEqual(const CMatVector2& a, const CMatVector2& b);
// Every component's magnitude strictly below 2^-23 (1.1920929e-7).
bool IsZeroVector2(const CMatVector2& v);
bool IsZeroVector3(const CMatVector3& v);

// The registered entity with that id as a positioned entity, or null.
CGdEntityPositioned* GetEntityPositioned(uint32_t id);
// The registered entity with that id, or null; category and sub-category are not looked at.
CGdEntity* GetEntityById(uint32_t category, uint32_t subCategory, uint32_t id);
