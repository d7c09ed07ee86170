#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "GeoAABox.h"
#include "PlnTreeMaterials.h"

class CDrwResource;
class CDspMaterial;
class CDspMesh;
class CDspSingleColorMaterial;
class CPlnResource;
class CResBase;
class CResModelList;
class CVisWidget;
struct CMatMatrix43;

// What an entity would look like before it exists: the model of a game-database record or of a mesh file, or
// a plain placeholder shape, with its bounding box. Not part of the scene: the owner draws it at a transform
// of its choice. Owns what it loads; each load first clears the previous model. GUI thread only.
//
// Trees (model kind 13) are the plant manager's, which lives with the map's visualisation: without one a
// tree loads nothing, and a tree whose manager has gone since (another map) is dropped unreleased.
class CEdEntityPreview {
public:
    CEdEntityPreview();
    ~CEdEntityPreview();
    CEdEntityPreview(const CEdEntityPreview&) = delete;
    CEdEntityPreview& operator=(const CEdEntityPreview&) = delete;

    // Drops the mesh, tree, placeholder and box; the path stays.
    void Clear();
    // Loads the record's model: a tree when it names one (kind 13, ".spt" added when missing), else the mesh
    // of kind 41, or of kind 5 with `alternative`, else kind 1, else kind 2 (".drs" added when missing). A
    // path the file system does not know, or a file that does not read, leaves the preview empty.
    void Load(const CResBase& record, bool alternative);
    // Loads a mesh file directly (the stored path stays as it was).
    void LoadMesh(const std::string& path);
    // Replaces what is loaded by a box a wide, b deep and 5 high standing on the ground (box set) or a wire
    // sphere of radius a; → its bounds, which become the preview's box.
    const CGeoAABox* MakePlaceholder(bool box, float a, float b);
    // Null while nothing is loaded.
    const CGeoAABox* GetBBox() const { return m_Box ? &*m_Box : nullptr; }
    // Draws what is loaded at the transform, each part with `material` when given, else with its own (a
    // placeholder: plain white). → the number of meshes drawn.
    int Draw(CVisWidget& view, const CMatMatrix43& transform, CDspMaterial* material);

    // The file of the last Load.
    const std::string& GetPath() const { return m_Path; }
    bool HasMesh() const { return m_Mesh != nullptr; }
    bool HasPlaceholder() const { return m_Placeholder != nullptr; }
    // The tree while its plant manager lives; null otherwise.
    CPlnResource* GetTree() const;

    // The file a record's model list names; `tree` tells whether it is a tree.
    static std::string ChooseModelPath(const CResModelList& models, bool alternative, bool& tree);

private:
    void LoadMeshFile(const std::string& path);
    int DrawTree(CVisWidget& view, CPlnResource& tree, const CMatMatrix43& transform, CDspMaterial* material);

    std::string m_Path;
    std::unique_ptr<CDrwResource> m_Mesh;
    std::optional<CGeoAABox> m_Box;
    std::unique_ptr<CDspMesh> m_Placeholder;
    std::unique_ptr<CDspSingleColorMaterial> m_PlaceholderMaterial;
    CPlnResource* m_Tree = nullptr;
    std::uint64_t m_TreeManager = 0;  // the serial of the manager that gave the tree
    // Branches, fronds and the nearest leaf level, at full detail.
    std::array<CPlnMaterialDynamicData, 3> m_TreeData;
};
