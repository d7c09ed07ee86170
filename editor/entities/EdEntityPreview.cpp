/*
 * Loads the model of a database record, a mesh file or a placeholder shape, and draws it at a
 * transform the caller gives. A load first clears what was there, then fills one of mesh, tree or
 * placeholder together with the bounding box, and Draw uses whichever is set. Meshes and
 * placeholders are owned here, while a tree belongs to the plant manager and is reached through
 * GetTree, which checks that the same manager still lives. Load failures of the expected kinds end
 * in an empty preview, for which Draw returns 0.
 */
#include "EdEntityPreview.h"

#include <exception>

#include "BaseStreamException.h"
#include "BaseTimer.h"
#include "DrwMeshNode.h"
#include "DrwResource.h"
#include "DspMeshFile.h"
#include "DspStdMaterials.h"
#include "DspView.h"
#include "FsFileSystem.h"
#include "MatMatrix43.h"
#include "PlnMain.h"
#include "PlnResource.h"
#include "PlnWind.h"
#include "QuadMesh.h"
#include "ResBase.h"
#include "ResModelList.h"
#include "SphereMesh.h"
#include "VisWidget.h"

namespace {

// The model kinds ChooseModelPath asks for. Their precedence is set there and does not follow the
// numbers: 13 comes first, then 41, then 5 or the pair 1 and 2.
constexpr uint8_t kKindMain = 1;
constexpr uint8_t kKindSecond = 2;
constexpr uint8_t kKindAlternative = 5;
constexpr uint8_t kKindTree = 13;
constexpr uint8_t kKindPreferred = 41;
// What the preview sets the view's plant wind to before it draws a tree.
constexpr float kPreviewWindStrength = 0.4f;
const CMatVector3 kPreviewWindDirection(0.5f, 0.0f, 0.5f);
// The tree's full detail: the kit shows it whole (255 of 255).
constexpr float kPreviewTreeAlpha = 1.0f;

}  // namespace

// Defined here, like the destructor, because the header only declares the classes its unique_ptr
// members hold, and destroying those members needs the full types.
CEdEntityPreview::CEdEntityPreview() = default;

CEdEntityPreview::~CEdEntityPreview() { Clear(); }

// Compares serials, not addresses, since a new manager may sit where the old one was. A tree taken
// from serial 3 yields null once the manager's serial is 4.
CPlnResource* CEdEntityPreview::GetTree() const {
    const CPlnMain* manager = CPlnMain::GetMain();
    return m_Tree && manager && manager->GetSerial() == m_TreeManager ? m_Tree : nullptr;
}

void CEdEntityPreview::Clear() {
    // Has to run before the two resets below, because GetTree needs both the pointer and the
    // serial to decide whether there is still a manager to release to.
    if (CPlnResource* tree = GetTree()) CPlnMain::GetMain()->ReleaseTree(tree);
    m_Tree = nullptr;
    m_TreeManager = 0;
    m_Mesh.reset();
    m_Box.reset();
    m_Placeholder.reset();
}

// The extension is looked for anywhere in the name: "oak" becomes "oak.spt", while "oak.spt"
// stays. A list that names no model at all gives just ".drs", so the result is never empty and the
// caller has to check that the file exists.
std::string CEdEntityPreview::ChooseModelPath(const CResModelList& models, bool alternative, bool& tree) {
    std::string path = models.GetModelName(kKindTree);
    tree = !path.empty();
    if (tree) {
        if (path.find(".spt") == std::string::npos) path += ".spt";
        return path;
    }
    path = models.GetModelName(kKindPreferred);
    if (path.empty()) {
        // The alternative has no fallback: if kind 5 is missing, kinds 1 and 2 are not tried.
        if (alternative) {
            path = models.GetModelName(kKindAlternative);
        } else {
            path = models.GetModelName(kKindMain);
            if (path.empty()) path = models.GetModelName(kKindSecond);
        }
    }
    if (path.find(".drs") == std::string::npos) path += ".drs";
    return path;
}

void CEdEntityPreview::Load(const CResBase& record, bool alternative) {
    bool tree = false;
    // Set before anything can fail, so GetPath names the wanted file even when the preview stays
    // empty.
    m_Path = ChooseModelPath(record.GetModelList(), alternative, tree);
    Clear();
    if (!CFsFileSystem::GetInstance().FileExists(m_Path)) return;
    if (!tree) {
        LoadMeshFile(m_Path);
        return;
    }
    CPlnMain* manager = CPlnMain::GetMain();
    if (!manager) return;
    try {
        m_Tree = manager->LoadTree(m_Path, 1);
    } catch (const CFsException&) {
        return;  // a file that does not read leaves the preview empty
    }
    // Without the serial GetTree would treat the tree as gone, and Clear would never release it.
    m_TreeManager = manager->GetSerial();
    m_Box = m_Tree->GetBoundingBox();
}

void CEdEntityPreview::LoadMesh(const std::string& path) {
    Clear();
    if (CFsFileSystem::GetInstance().FileExists(path)) LoadMeshFile(path);
}

// Expects a cleared preview and a path already checked for existence, as both callers provide.
void CEdEntityPreview::LoadMeshFile(const std::string& path) {
    try {
        m_Mesh = std::make_unique<CDrwResource>(path, 0);
    } catch (const std::exception&) {
        // A damaged file leaves the preview empty rather than failing the tool that wanted it.
        return;
    }
    // The box as a draw node of the mesh reports it.
    CDrwMeshFileNode node(*m_Mesh, nullptr);
    // The node lives just long enough to work out the bounds. A mesh that reports no Draw volume
    // keeps m_Box empty, so GetBBox can be null although HasMesh is true.
    const CDrwVolumes& volumes = node.UpdateWorldTransform();
    if (volumes.IsSet(CDrwVolumes::Draw)) m_Box = volumes.GetBBox(CDrwVolumes::Draw);
}

// The shape is centred on the origin in x and z: a = 4 and b = 2 give a box from (-2, 0, -1) to
// (2, 5, 1). The sphere ignores b. The returned pointer leads into m_Box and holds until the next
// load or Clear.
const CGeoAABox* CEdEntityPreview::MakePlaceholder(bool box, float a, float b) {
    Clear();
    if (box) {
        auto quad = std::make_unique<CQuadMesh>(false);
        quad->SetSize(CMatVector3(-a / 2.0f, 0.0f, -b / 2.0f), CMatVector3(a / 2.0f, 5.0f, b / 2.0f));
        m_Placeholder = std::move(quad);
    } else {
        auto sphere = std::make_unique<CSphereMesh>();
        sphere->SetSize(a);
        m_Placeholder = std::move(sphere);
    }
    m_Box = m_Placeholder->GetBox();
    return &*m_Box;
}

int CEdEntityPreview::Draw(CVisWidget& view, const CMatMatrix43& transform, CDspMaterial* material) {
    int drawn = 0;
    if (m_Mesh && m_Mesh->GetMeshFile()) {
        for (const CDspMeshFile::SPair& pair : m_Mesh->GetMeshFile()->GetPairs()) {
            if (!pair.mesh) continue;
            view.DrawMesh(*pair.mesh, material ? material : pair.material.get(), transform);
            ++drawn;
        }
    } else if (CPlnResource* tree = GetTree()) {
        drawn = DrawTree(view, *tree, transform, material);
    } else if (m_Placeholder) {
        if (!material) {
            // Made on first need and kept by Clear, so later placeholders share it.
            if (!m_PlaceholderMaterial) {
                const float white[3] = {1.0f, 1.0f, 1.0f};
                m_PlaceholderMaterial = std::make_unique<CDspSingleColorMaterial>(white, 1.0f, 0);
            }
            material = m_PlaceholderMaterial.get();
        }
        view.DrawMesh(*m_Placeholder, material, transform);
        ++drawn;
    }
    return drawn;
}

int CEdEntityPreview::DrawTree(CVisWidget& view, CPlnResource& tree, const CMatMatrix43& transform,
                               CDspMaterial* material) {
    CPlnWind& wind = view.GetPlantWind();
    // The wind has to be advanced before its matrices are fetched below, or the tree would be
    // drawn with the previous state.
    wind.Advance(CBaseTimer::GetInstance().GetFrameTime(), kPreviewWindStrength, kPreviewWindDirection);
    // Leaves and billboards are turned by the main camera. Without a main view this step is
    // skipped and the tree is drawn with the matrices there are.
    if (CDspView* main = view.GetView()) {
        const CMatMatrix43& camera = main->GetCamera().GetCameraMatrix();
        wind.ComputeLeafMatrices(camera.GetRow(2));
        CPlnMain::GetMain()->PrepareBillboards(camera.t);
    }
    // A count of zero gives a null pointer, so no element of an empty matrix array is touched.
    const float* windMatrices = wind.GetMatrixCount() ? &wind.GetMatrices()->m[0][0] : nullptr;
    const float* rocking = wind.GetLeafMatrixCount() ? &wind.GetLeafMatrices()->m[0][0] : nullptr;
    for (CPlnMaterialDynamicData& data : m_TreeData) {
        data.windMatrices = windMatrices;
        data.rockingMatrices = rocking;
        data.vectors[0][0] = kPreviewTreeAlpha;
    }
    // The meshes hold their nearest level: branch and frond strips and the first leaf level, drawn whole.
    int drawn = 0;
    // A part without a mesh, or with neither an override nor a material of its own, is passed over
    // and not counted.
    auto draw = [&](CDspMesh* mesh, CDspMaterial* own, const CPlnMaterialDynamicData& data) {
        if (!mesh || !(material ? material : own)) return;
        view.DrawMesh(*mesh, material ? material : own, transform, &data);
        ++drawn;
    };
    draw(tree.GetBranchMesh(), tree.GetBranchMaterial(), m_TreeData[0]);
    draw(tree.GetFrondMesh(), tree.GetFrondMaterial(), m_TreeData[1]);
    draw(tree.GetLeafLodCount() ? tree.GetLeafMesh(0) : nullptr, tree.GetLeafMaterial(), m_TreeData[2]);
    return drawn;
}
