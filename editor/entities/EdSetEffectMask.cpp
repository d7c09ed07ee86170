#include "EdSetEffectMask.h"

#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <exception>

#include "EdEntitySelection.h"
#include "EdProductHub.h"
#include "GdEntity.h"
#include "SignalHandler.h"
#include "VisFxNode.h"
#include "VisManager.h"
#include "VisNode.h"

namespace {
constexpr const char* kEffectFolder = "/gfx/effects/";
}  // namespace

CEdSetEffectMask::CEdSetEffectMask(QWidget* parent) : CEdSetAnimationMaskBase(parent) {
    // Runs before OnSelectionChanged, which sets the box to entry 0 and needs that entry to exist.
    FillEffectList();
    connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigSelectionChanged, this,
            &CEdSetEffectMask::OnSelectionChanged);
    OnSelectionChanged();
}

CEdSetEffectMask::~CEdSetEffectMask() { RemoveKeptEffect(); }

void CEdSetEffectMask::FillEffectList() {
    m_Paths.clear();
    m_pLstAnims->clear();
    m_pLstAnims->addItem(QStringLiteral("<none>"));
    for (const std::string& root : CEdProductHub::GetInstance().GetProductList()) {
        const std::string folder = root + kEffectFolder;
        for (const std::string& name : ListFiles(folder + "*.xml")) {
            m_Paths.push_back(folder + name);
            // The root is part of the entry text, so files of the same name in two roots can be
            // told apart.
            m_pLstAnims->addItem(QString::fromStdString(name + " (" + root + ")"));
        }
    }
}

void CEdSetEffectMask::OnSelectionChanged() {
    RemoveKeptEffect();
    m_pLstAnims->setCurrentIndex(0);
    const CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    const CGdEntity* entity = selection.GetCount() == 1 ? selection.GetSingleEntity() : nullptr;
    m_pLstAnims->setEnabled(entity != nullptr);
    m_pBtnCopy->setEnabled(entity != nullptr);
    if (entity)
        m_Entity = entity->GetRef();
    else
        m_Entity.reset();
}

void CEdSetEffectMask::OnAnimSelected() {
    RemoveKeptEffect();
    const int index = m_pLstAnims->currentIndex();
    // Entry 3 plays m_Paths[2]. The upper bound is inclusive because the box has one entry more
    // than m_Paths; entry 0 just leaves the old effect removed.
    if (index > 0 && size_t(index) <= m_Paths.size()) CreatePreviewEffect(m_Paths[size_t(index) - 1]);
}

void CEdSetEffectMask::CreatePreviewEffect(const std::string& path) {
    const CGdEntity* entity = FindEntity(m_Entity);
    CVisNode* node = CVisManager::FindEntityNode(entity);
    if (!node) return;
    // A figure's links name its attachment points; other models name their bones directly.
    const CVisAnimationSet* table =
        entity->GetCategory() == CGdEntity::CATEGORY_FIGURE ? node->GetAttachmentTable() : nullptr;
    try {
        m_Effect = CVisFxNodeBase::Create(path, node->GetScene(), *node, node, node, node->GetSkeleton(),
                                          node->GetSkeleton(), new CVisFxNodeMasterHelper(table), CMatVector3(),
                                          false);
    } catch (const std::exception& e) {
        // An element whose resource cannot be built throws; the preview then shows nothing.
        qWarning("CEdSetEffectMask: %s: %s", path.c_str(), e.what());
        return;
    }
    m_EffectHost = m_Entity;
    // Start and end both exactly 0 mark an effect without a length, which would not end by itself.
    m_KeepEffect = m_Effect->GetStartTime() == 0.0 && m_Effect->GetEndTime() == 0.0;
}

void CEdSetEffectMask::RemoveKeptEffect() {
    // For an effect with a length the pointer is merely dropped, since such an effect may already
    // have ended and is not the panel's to delete.
    if (m_Effect && m_KeepEffect) {
        // The effect went with its host's visual when the entity was deleted: only a node that still hangs
        // under the host's visual is ours to delete.
        const CVisNode* host = CVisManager::FindEntityNode(FindEntity(m_EffectHost));
        // The search compares addresses and does not read m_Effect, which may point to a node
        // already deleted.
        if (host && std::ranges::find(host->GetChildren(), m_Effect) != host->GetChildren().end()) {
            m_Effect->SetLink(nullptr);
            delete m_Effect;
        }
    }
    m_Effect = nullptr;
    m_EffectHost.reset();
    m_KeepEffect = false;
}

void CEdSetEffectMask::OnCopy() {
    const int index = m_pLstAnims->currentIndex();
    if (index <= 0) return;
    const QString text = m_pLstAnims->itemText(index);
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    PutIntoClipboard(dot < 0 ? text : text.left(dot));
}
