/*
 * Rasterises a building's collision mesh top-down into spans of fine cells, then uses the spans to
 * find entities on the site, level the ground and clear the grass. Setting a shape or transform
 * just marks results stale; the getters rasterise or grow spans on demand and cache them. Spans
 * describe the building at a fixed place and two integer offsets carry them to the world, so code
 * reading spans has to add the offsets. For levelling, spans become height samples whose average
 * is written back in one commit. Settling repeats this over many buildings by ascending id,
 * because grounds can overlap and the last write wins.
 */
#include "GdBuildingFootprint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "GdBuilding.h"
#include "GdEntityArea.h"
#include "GdEntityQuery.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoAABox.h"
#include "GeoHeightField.h"
#include "GeoMesh.h"
#include "MatMatrix33.h"
#include "MatMatrix44.h"
#include "ResModelList.h"

namespace {
// Fine cells per world unit, a little above 1 / 0.7: a distance of 7 units gives 10.0000005, which
// truncates to 10 and not to 9.
constexpr double kWorldToFine = 1.4285715;
// Span boxes reach from height 0 up to this, so an entity whose box lies wholly outside that range
// meets no span.
constexpr float kBoxTop = 655.35f;

// Touching boxes overlap.
bool Overlaps(const CGeoAABox& a, const CGeoAABox& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
           a.min.z <= b.max.z && a.max.z >= b.min.z;
}

// On every axis the centre lies no farther than the radius outside the box.
bool SphereMeetsBox(const CMatVector3& centre, float radius, const CGeoAABox& box) {
    // The box grows by the radius on each axis separately, so its corners stay square: with radius
    // 1, a centre 0.9 outside on both x and z still meets the box, though it is about 1.27 away
    // from the corner.
    auto near = [radius](float c, float lo, float hi) { return c >= lo - radius && c <= hi + radius; };
    return near(centre.x, box.min.x, box.max.x) && near(centre.y, box.min.y, box.max.y) &&
           near(centre.z, box.min.z, box.max.z);
}

// The fine-cell column (row) of the footprint's origin for a world coordinate, truncated toward zero. A
// coordinate no map reaches, or none at all, lands far off every map, where span coordinates added to it
// still fit 32 bits.
int32_t FineOffset(float coordinate) {
    // Below the 32-bit maximum of 2147483647 by about 147 million, which is the room left for the
    // span coordinates added later.
    constexpr double kLimit = 2.0e9;
    // The mesh is rasterised at 35, so only the distance from there counts: coordinate 42 gives
    // offset 10, and 34.5 gives -0.71, which truncates to 0.
    const double offset = (double(coordinate) - CGdBuildingFootprint::kPlacedAt) * kWorldToFine;
    // NaN has to be caught first: its comparisons are false, so the clamp would pass it on, and
    // converting it to an integer is undefined.
    if (std::isnan(offset)) return int32_t(kLimit);
    return int32_t(std::clamp(offset, -kLimit, kLimit));
}

// ⌈v / 2⌉ of a cell index: height samples and world cells lie two fine cells apart.
int32_t HalfUp(int32_t value) {
    // Rounds up for negative values as well: 3 gives 2, 4 gives 2 and -3 gives -1. A double holds
    // each 32-bit integer and its half exactly.
    return int32_t(std::ceil(double(value) * 0.5));
}
}  // namespace

// The angle starts at the largest float, a value no ordinary angle equals, so the first transform
// counts as a new angle.
CGdBuildingFootprint::CGdBuildingFootprint(bool noBuildAreas)
    : m_NoBuildAreas(noBuildAreas), m_Angle(std::numeric_limits<float>::max()) {
    // Top down, one pixel per fine cell: twice the world's cells on each axis.
    const CGdWorld* world = CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetWorld() : nullptr;
    if (world) {
        // Slot 1 takes the projection, which stays the same for the footprint's life; slot 0 takes
        // the building's placement before each rasterising.
        SetMatrix(1, world->GetGroundProjection());
        SetViewport(0, 0, 2u * world->GetWorldSizeX(), 2u * world->GetWorldSizeY());
    }
    SetFillRule(kFillTouchedCells);
}

// Drops the caches even when the same pointer is set again. A mesh whose contents change behind
// the pointer has to be set anew, or the old spans stay in use.
void CGdBuildingFootprint::SetShape(const CGeoMesh* shape) {
    m_Shape = shape;
    m_FootprintValid = m_Margin1Valid = m_Margin3Valid = m_EntitiesValid = false;
    m_Angle = std::numeric_limits<float>::max();
}

void CGdBuildingFootprint::SetTransform(const CMatVector3& position, float angle) {
    // Position plays no part here, since spans depend on shape and angle alone. A NaN angle equals
    // nothing, itself included, so it makes the spans stale on each call.
    if (!(angle == m_Angle)) m_FootprintValid = m_Margin1Valid = m_Margin3Valid = false;
    m_Angle = angle;
    // Which entities stand on the footprint depends on the position too, so this list goes stale
    // even when the angle stays.
    m_EntitiesValid = false;
    CMatMatrix33 rotation;
    rotation.SetRotation(1, angle);
    m_Transform.SetRotation(rotation);
    // The real position is left out of the matrix and goes into the offsets instead. At 35 the
    // building sits around fine cell 50; placed at 42 its offset is 10, and cell 60 times 0.7 is
    // 42 again. The part of the position smaller than a cell is dropped.
    m_Transform.t = CMatVector3(kPlacedAt, 0.0f, kPlacedAt);
    // Truncated toward zero: a building just left of the origin cell stays on it.
    m_OffsetX = FineOffset(position.x);
    m_OffsetZ = FineOffset(position.z);
}

// The returned reference is to a cached member: its contents change on the first call after a new
// shape or angle. A null shape gives an empty footprint that is cached, and counted as a
// rasterising, like any other.
const std::vector<SGeoSpan>& CGdBuildingFootprint::GetFootprint() {
    if (!m_FootprintValid) {
        ClearOutput();
        SetMatrix(0, CMatMatrix44::FromTransform(m_Transform));
        if (m_Shape) DrawIndexedTriangles(*m_Shape);
        // Copied out of the rasteriser, whose output is cleared before the next drawing.
        m_Footprint.assign(GetSpans().begin(), GetSpans().end());
        ++m_RasterCount;
        m_FootprintValid = true;
    }
    return m_Footprint;
}

const std::vector<SGeoSpan>& CGdBuildingFootprint::GetFootprintMargin1() {
    if (!m_Margin1Valid) {
        m_FootprintMargin1 = Dilate(GetFootprint(), 1);
        m_Margin1Valid = true;
    }
    return m_FootprintMargin1;
}

const std::vector<SGeoSpan>& CGdBuildingFootprint::GetFootprintMargin3() {
    if (!m_Margin3Valid) {
        // Growing the margin-1 set by 2 more cells gives the margin of 3, because the growth is
        // square, and it reuses a set that may be cached already.
        m_FootprintMargin3 = Dilate(GetFootprintMargin1(), 2);
        m_Margin3Valid = true;
    }
    return m_FootprintMargin3;
}

// Works on half-open ranges: a span at row 5 with first 10 and count 3, grown by 1, becomes start
// 9 and end 14, so count 5, in rows 4, 5 and 6. The ordered map yields rows in ascending order;
// within a row, spans stay in the order they were first added.
std::vector<SGeoSpan> CGdBuildingFootprint::Dilate(const std::vector<SGeoSpan>& spans, int32_t margin) {
    std::map<int32_t, std::vector<SGeoSpan>> rows;
    for (const SGeoSpan& span : spans) {
        // An empty span covers nothing, but growing it would make it twice the margin wide.
        if (span.count == 0) continue;
        const int32_t start = span.first - margin;
        const int32_t end = span.first + span.count + margin;
        for (int32_t row = span.row - margin; row <= span.row + margin; ++row) {
            std::vector<SGeoSpan>& list = rows[row];
            bool merged = false;
            for (SGeoSpan& other : list) {
                const int32_t otherEnd = other.first + other.count;
                // Equality counts as touching because ends are exclusive: [9, 14) and [14, 18)
                // become [9, 18).
                if (otherEnd >= start && other.first <= end) {
                    // Widened spans are not merged again with later ones of the row.
                    const int32_t first = std::min(other.first, start);
                    other.count = std::max(otherEnd, end) - first;
                    other.first = first;
                    merged = true;
                    // Stopping at the first match can leave overlapping spans in a row: with [0,
                    // 3) and [6, 9) present, adding [2, 8) gives [0, 8) beside [6, 9). Cells 6 and
                    // 7 then occur twice, so readers must not count on distinct cells.
                    break;
                }
            }
            if (!merged) list.push_back(SGeoSpan{row, start, end - start});
        }
    }
    std::vector<SGeoSpan> result;
    for (const auto& [row, list] : rows) result.insert(result.end(), list.begin(), list.end());
    return result;
}

CGeoAABox CGdBuildingFootprint::SpanBox(const SGeoSpan& span) const {
    // Widened to 64 bits before adding the offset. With first 50, count 4 and offset 10, the box
    // runs from about 42.0 to 44.8 on x; on z it is one cell deep.
    const double x0 = double(kCellSize) * (int64_t(span.first) + m_OffsetX);
    const double x1 = double(kCellSize) * (int64_t(span.first) + span.count + m_OffsetX);
    const double z0 = double(kCellSize) * (int64_t(span.row) + m_OffsetZ);
    const double z1 = double(kCellSize) * (int64_t(span.row) + m_OffsetZ + 1);
    CGeoAABox box;
    box.min = CMatVector3(float(x0), 0.0f, float(z0));
    box.max = CMatVector3(float(x1), kBoxTop, float(z1));
    return box;
}

void CGdBuildingFootprint::GetQueryBox(CGeoAABox& box, uint64_t& mask) {
    bool first = true;
    for (const SGeoSpan& span : GetFootprintMargin1()) {
        const CGeoAABox spanBox = SpanBox(span);
        // The first span replaces the caller's box. Merely adding points to it would stretch the
        // query back to wherever the caller's default box lay.
        if (first) {
            box = spanBox;
            first = false;
        } else {
            box.AddPoint(spanBox.min);
            box.AddPoint(spanBox.max);
        }
    }
    mask = m_NoBuildAreas ? kQueryMaskNoBuild : kQueryMask;
}

// The list is kept until the next SetShape or SetTransform, and until then the query passed in is
// not read. The pointers are not refreshed when an entity is deleted, so a caller that deletes
// entities must not use the list afterwards.
const std::vector<CGdEntityPositioned*>& CGdBuildingFootprint::GetEntitiesInFootprint(CGdEntityQuery& query) {
    if (m_EntitiesValid) return m_Entities;
    m_Entities.clear();
    const std::vector<SGeoSpan>& spans = GetFootprintMargin1();
    // This unit box stays in place when there are no spans; the query may then still return
    // entities, but the span loop below adds none of them.
    CGeoAABox queryBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    uint64_t mask = 0;
    GetQueryBox(queryBox, mask);
    query.Reset();
    while (CGdEntityPositioned* entity = query.Next()) {
        const CGeoAABox box = entity->GetBoundingBox().Transform(entity->GetTransform());
        // One test against the whole footprint's box spares distant entities the walk through the
        // spans.
        if (!Overlaps(box, queryBox)) continue;
        for (const SGeoSpan& span : spans) {
            const CGeoAABox spanBox = SpanBox(span);
            if (!Overlaps(box, spanBox)) continue;
            // Only the first span the entity's box meets decides.
            const uint32_t category = entity->GetCategory();
            if (category == CGdEntity::CATEGORY_FIGURE || category == CGdEntity::CATEGORY_OBJECT ||
                category == CGdEntity::CATEGORY_RESOURCE_OBJECT) {
                m_Entities.push_back(entity);
            } else if (category == CGdEntity::CATEGORY_NO_BUILD_AREA) {
                const auto* area = dynamic_cast<const CGdEntityArea*>(entity);
                if (area && SphereMeetsBox(area->GetWorldPosition(), area->GetRadius(), spanBox)) {
                    m_Entities.push_back(entity);
                }
            }
            // Leaving at the first span met also keeps an entity from being listed twice.
            break;
        }
    }
    m_EntitiesValid = true;
    return m_Entities;
}

// Two fine cells share one height sample, so start and count are halved, both rounded up: a start
// of 61 with count 5 gives samples 31, 32 and 33. Fine rows 61 and 62 both give sample row 31, so
// a sample can occur twice and then weighs double in the average.
std::vector<CGdBuildingFootprint::SSample> CGdBuildingFootprint::GroundSamples(bool bare) {
    const std::vector<SGeoSpan>& spans = bare ? GetFootprint() : GetFootprintMargin1();
    std::vector<SSample> samples;
    for (const SGeoSpan& span : spans) {
        const int32_t hz = HalfUp(span.row + m_OffsetZ);
        const int32_t hx0 = HalfUp(span.first + m_OffsetX);
        const int32_t hn = HalfUp(span.count);
        for (int32_t j = 0; j < hn; ++j) samples.push_back({hx0 + j, hz});
    }
    // The field wraps its indices: a footprint wholly off the map would level ground on the far side of it.
    const CGdWorld* world = CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetWorld() : nullptr;
    if (world) {
        const CGeoHeightField& field = world->GetHeightField();
        const auto onField = [&field](const SSample& sample) {
            return sample.x >= 0 && sample.z >= 0 && uint32_t(sample.x) < field.GetColumns() &&
                   uint32_t(sample.z) < field.GetRows();
        };
        // One sample on the field keeps the whole list, including those beyond the edge, which
        // wrap. For an empty list the test is true and clearing changes nothing.
        if (std::none_of(samples.begin(), samples.end(), onField)) samples.clear();
    }
    return samples;
}

float CGdBuildingFootprint::AverageHeight(const CGeoHeightField& field, const std::vector<SSample>& samples) {
    if (samples.empty()) return 0.0f;
    float sum = 0.0f;
    if (!field.IsEmpty()) {
        // The sum is rounded to float after each addition, so the result depends on the order of
        // the samples; the same list in another order may average differently in the last digits.
        for (const SSample& sample : samples)
            sum = float(double(sum) + field.GetSample(uint32_t(sample.x), uint32_t(sample.z)));
    }
    return float(double(sum) / uint32_t(samples.size()));
}

// Writes go through one grid access and take effect with a single commit, which happens even when
// there are no samples. Coordinates are sample indices, not world units.
void CGdBuildingFootprint::SetGround(CGdWorld& world, const std::vector<SSample>& samples, float height) {
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (const SSample& sample : samples) grid.SetHeight(CMatVector2(float(sample.x), float(sample.z)), height);
    world.Commit(grid);
}

bool CGdBuildingFootprint::LevelSamplesIfUneven(CGdWorld& world, const std::vector<SSample>& samples) {
    const CGeoHeightField& field = world.GetHeightField();
    if (field.IsEmpty() || samples.empty()) return false;
    auto height = [&field](const SSample& sample) { return field.GetSample(uint32_t(sample.x), uint32_t(sample.z)); };
    const float first = height(samples.front());
    // Heights are compared exactly, without tolerance: the smallest difference causes levelling,
    // and equal heights are spared the rounding of an average.
    if (std::all_of(samples.begin(), samples.end(), [&](const SSample& sample) { return height(sample) == first; }))
        return false;
    SetGround(world, samples, AverageHeight(field, samples));
    return true;
}

void CGdBuildingFootprint::LevelGround(bool bare) {
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world) return;
    const std::vector<SSample> samples = GroundSamples(bare);
    // The average is worked out in full before the first sample is written; otherwise written
    // heights would feed back into it.
    SetGround(*world, samples, AverageHeight(world->GetHeightField(), samples));
}

bool CGdBuildingFootprint::LevelUnevenGround(bool bare) {
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    return world && LevelSamplesIfUneven(*world, GroundSamples(bare));
}

void CGdBuildingFootprint::ApplyBuildingFootprint(CGdBuilding& building) {
    CGdBuildingFootprint footprint(false);
    footprint.SetShape(building.GetModelList().GetCollisionShape());
    footprint.SetTransform(building.GetWorldPosition(), building.GetAngle().y);
    const bool bare = (building.GetFlags() & CGdBuilding::FLAG_FLATTEN) != 0;
    // The result is ignored on purpose of the steps below: grass is cleared whether or not the
    // ground had to be levelled.
    footprint.LevelUnevenGround(bare);
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world) return;
    // Ground and grass use the same choice of footprint. The spans are already cached by the
    // levelling unless there was no world.
    const std::vector<SGeoSpan>& spans = bare ? footprint.GetFootprint() : footprint.GetFootprintMargin1();
    world->ClearGrassUnderFootprint(spans, float(footprint.m_OffsetX), float(footprint.m_OffsetZ));
}

void CGdBuildingFootprint::ClearGrassUnderBuilding(const CGdBuilding& building) {
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world) return;
    CGdBuildingFootprint footprint(false);
    footprint.SetShape(building.GetModelList().GetCollisionShape());
    footprint.SetTransform(building.GetWorldPosition(), building.GetAngle().y);
    const bool bare = (building.GetFlags() & CGdBuilding::FLAG_FLATTEN) != 0;
    const std::vector<SGeoSpan>& spans = bare ? footprint.GetFootprint() : footprint.GetFootprintMargin1();
    world->ClearGrassUnderFootprint(spans, float(footprint.m_OffsetX), float(footprint.m_OffsetZ));
}

bool CGdBuildingFootprint::SettleBuildingGround() {
    return SettleBuildingGround(nullptr);
}

// Collects each building's samples, narrows them to those connected with the site, finds which
// building holds each sample last, levels where those last-held samples differ, and finally sets
// the buildings on moved ground again.
bool CGdBuildingFootprint::SettleBuildingGround(const std::vector<SSample>* site) {
    CGdIdAdministration& ids = CGdIdAdministration::GetInstance();
    CGdWorld* world = ids.GetWorld();
    if (!world || world->GetHeightField().IsEmpty()) return false;
    const CGeoHeightField& field = world->GetHeightField();
    const uint32_t columns = field.GetColumns(), rows = field.GetRows();
    // A sample as the field wraps it.
    auto key = [columns, rows](const SSample& sample) {
        // Masking equals wrapping only when rows and columns are powers of two. With 256 columns,
        // x = -1 becomes 255, and the sample (3, 2) gets key 2 * 256 + 3 = 515.
        return uint64_t(uint32_t(sample.z) & (rows - 1)) * columns + (uint32_t(sample.x) & (columns - 1));
    };
    CGdIdAdministration::EntityMap entities;
    ids.GetCategoryMap(entities, CGdEntity::CATEGORY_BUILDING);
    // Load order: the buildings chunk holds them by ascending id.
    std::vector<CGdBuilding*> buildings;
    std::vector<std::vector<SSample>> areas;
    for (const auto& [id, entity] : entities) {
        auto* building = dynamic_cast<CGdBuilding*>(entity);
        if (!building) continue;
        CGdBuildingFootprint footprint(false);
        footprint.SetShape(building->GetModelList().GetCollisionShape());
        footprint.SetTransform(building->GetWorldPosition(), building->GetAngle().y);
        // Both lists are filled together, so index i means the same building in each; the filter
        // below keeps them in step.
        buildings.push_back(building);
        areas.push_back(footprint.GroundSamples((building->GetFlags() & CGdBuilding::FLAG_FLATTEN) != 0));
    }
    // Has to run before the last holders are worked out, as these are stored as indices into the
    // shortened lists. Buildings dropped here share no sample with those kept, so they could not
    // have been the last holder of one.
    if (site) KeepGroundsMeeting(*site, key, buildings, areas);
    // The last building whose ground holds each sample: no later levelling moves what a building holds last.
    std::unordered_map<uint64_t, size_t> last;
    // Later buildings overwrite earlier ones: a sample under buildings 0 and 1 ends with 1, and
    // building 0 is judged by its other samples.
    for (size_t i = 0; i < areas.size(); ++i)
        for (const SSample& sample : areas[i]) last[key(sample)] = i;

    auto height = [&field](const SSample& sample) {
        return field.GetSample(uint32_t(sample.x), uint32_t(sample.z));
    };
    std::unordered_set<uint64_t> moved;
    for (size_t i = 0; i < areas.size(); ++i) {
        const std::vector<SSample>& area = areas[i];
        // Levelling a building whose own samples are level already would only move ground that a later
        // building levels again, or by rounding ground that is level: a second load would move it once more.
        const SSample* first = nullptr;
        // Stays false for a building whose samples are all held by later ones, or that has none,
        // so it is skipped.
        bool uneven = false;
        for (const SSample& sample : area) {
            if (last.at(key(sample)) != i) continue;
            if (!first) first = &sample;
            uneven = height(sample) != height(*first);
            if (uneven) break;
        }
        // Skipped, the levelling still counts as the commit it is, so every load leaves the ground's change
        // counter where the first one did.
        if (!uneven) {
            world->CountUnchangedGroundUpdate();
            continue;
        }
        // The whole area is levelled, shared samples included. If building 0 sets a shared sample
        // to 4 and the other sample of building 1 is 6, building 1 turns uneven and levels both to
        // 5; the samples building 0 holds last stay at 4, so a second pass finds both level.
        SetGround(*world, area, AverageHeight(field, area));
        for (const SSample& sample : area) moved.insert(key(sample));
    }
    if (moved.empty()) return false;
    // Each building stands on the ground as it ends up, whichever building's levelling moved it.
    for (size_t i = 0; i < areas.size(); ++i) {
        // Runs after the last levelling, when heights are final. A building that was skipped above
        // is set again too if another's levelling wrote to one of its samples.
        if (std::any_of(areas[i].begin(), areas[i].end(),
                        [&](const SSample& sample) { return moved.count(key(sample)) != 0; }))
            buildings[i]->SetPosition(buildings[i]->GetWorldPosition());
    }
    return true;
}

// Spreads out from the site: each sample reached brings in the buildings holding it, and their
// samples are followed in turn. If the site touches building A and A shares a sample with B, both
// stay, while a building apart from them is dropped.
void CGdBuildingFootprint::KeepGroundsMeeting(const std::vector<SSample>& site,
                                              const std::function<uint64_t(const SSample&)>& key,
                                              std::vector<CGdBuilding*>& buildings,
                                              std::vector<std::vector<SSample>>& areas) {
    std::unordered_map<uint64_t, std::vector<size_t>> holders;
    for (size_t i = 0; i < areas.size(); ++i)
        for (const SSample& sample : areas[i]) {
            std::vector<size_t>& list = holders[key(sample)];
            // A building's samples are visited in one run, so comparing with the last entry is
            // enough to keep it from being listed twice.
            if (list.empty() || list.back() != i) list.push_back(i);
        }
    std::vector<bool> kept(areas.size(), false);
    std::unordered_set<uint64_t> reached;
    std::vector<size_t> pending;
    auto reach = [&](const SSample& sample) {
        if (!reached.insert(key(sample)).second) return;
        const auto found = holders.find(key(sample));
        if (found == holders.end()) return;
        for (size_t i : found->second)
            if (!kept[i]) {
                // Marked when queued, not when taken out, so a building enters the list at most
                // once and the loop below ends.
                kept[i] = true;
                pending.push_back(i);
            }
    };
    for (const SSample& sample : site) reach(sample);
    while (!pending.empty()) {
        const size_t i = pending.back();
        pending.pop_back();
        for (const SSample& sample : areas[i]) reach(sample);
    }
    size_t next = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
        if (!kept[i]) continue;
        // Skips moving a vector onto itself, which could lose its contents. With the first of
        // three buildings dropped, entries 1 and 2 move to 0 and 1; the order survives, and
        // settling relies on it.
        if (next != i) {
            buildings[next] = buildings[i];
            areas[next] = std::move(areas[i]);
        }
        ++next;
    }
    buildings.resize(next);
    areas.resize(next);
}

void CGdBuildingFootprint::LevelGroundForModel(const CResModelList& models, const CMatVector3& position, float angle,
                                               bool bare, const std::optional<SPlace>& left) {
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world) return;
    CGdBuildingFootprint footprint(false);
    footprint.SetShape(models.GetCollisionShape());
    footprint.SetTransform(position, angle);
    LevelSamplesIfUneven(*world, footprint.GroundSamples(bare));
    // The grown footprint holds the bare one: a load clears no more, whichever way the flatten flag is set.
    world->ClearGrassUnderFootprint(footprint.GetFootprintMargin1(), float(footprint.m_OffsetX),
                                    float(footprint.m_OffsetZ));
    // What a load then does to the buildings whose grounds meet the site, or the place the building left
    // (their last levelling may have been its own), directly or through one another; ground under the
    // others stays as the user shaped it.
    std::vector<SSample> site = footprint.GroundSamples(false);
    if (left) {
        // The shape is the same, so this rasterises again only when the angle differs from the one
        // set above.
        footprint.SetTransform(left->position, left->angle);
        const std::vector<SSample> before = footprint.GroundSamples(false);
        site.insert(site.end(), before.begin(), before.end());
    }
    // Comes last, so it judges the ground as the levelling above left it.
    SettleBuildingGround(&site);
}
