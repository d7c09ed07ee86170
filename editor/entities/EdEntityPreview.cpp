#include "EdEntityPreview.h"

#include <exception>

#include "DrwMeshNode.h"
#include "DrwResource.h"
#include "DspMeshFile.h"
#include "DspStdMaterials.h"
#include "FsFileSystem.h"
#include "MatMatrix43.h"
#include "QuadMesh.h"
#include "ResBase.h"
#include "ResModelList.h"
#include "SphereMesh.h"
#include "VisWidget.h"

namespace {

constexpr uint8_t kKindMain = 1;
constexpr uint8_t kKindSecond = 2;
constexpr uint8_t kKindAlternative = 5;
constexpr uint8_t kKindTree = 13;
constexpr uint8_t kKindPreferred = 41;

}  // namespace

CEdEntityPreview::CEdEntityPreview() = default;

CEdEntityPreview::~CEdEntityPreview() { Clear(); }

void CEdEntityPreview::Clear() {
    m_Mesh.reset();
    m_Box.reset();
    m_Placeholder.reset();
}

std::string CEdEntityPreview::ChooseModelPath(const CResModelList& models, bool alternative, bool& tree) {
    std::string path = models.GetModelName(kKindTree);
    tree = !path.empty();
    if (tree) {
        if (path.find(".spt") == std::string::npos) path += ".spt";
        return path;
    }
    path = models.GetModelName(kKindPreferred);
    if (path.empty()) {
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
    m_Path = ChooseModelPath(record.GetModelList(), alternative, tree);
    Clear();
    if (!CFsFileSystem::GetInstance().FileExists(m_Path)) return;
    // Trees wait for the plant system: nothing to load them with yet.
    if (tree) return;
    LoadMeshFile(m_Path);
}

void CEdEntityPreview::LoadMesh(const std::string& path) {
    Clear();
    if (CFsFileSystem::GetInstance().FileExists(path)) LoadMeshFile(path);
}

void CEdEntityPreview::LoadMeshFile(const std::string& path) {
    try {
        m_Mesh = std::make_unique<CDrwResource>(path, 0);
    } catch (const std::exception&) {
        // A damaged file leaves the preview empty rather than failing the tool that wanted it.
        return;
    }
    // The box as a draw node of the mesh reports it.
    CDrwMeshFileNode node(*m_Mesh, nullptr);
    const CDrwVolumes& volumes = node.UpdateWorldTransform();
    if (volumes.IsSet(CDrwVolumes::Draw)) m_Box = volumes.GetBBox(CDrwVolumes::Draw);
}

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
    } else if (m_Placeholder) {
        if (!material) {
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
