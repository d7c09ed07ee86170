#include "EdSetEffectMask.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <algorithm>
#include <exception>

#include "BaseStreamException.h"
#include "EdEntitySelection.h"
#include "EdProductHub.h"
#include "FsDirectoryListing.h"
#include "GdEntity.h"
#include "GdIdAdministration.h"
#include "SignalHandler.h"
#include "VisFxNode.h"
#include "VisManager.h"
#include "VisNode.h"

namespace {
constexpr const char* kEffectFolder = "/gfx/effects/";

CGdEntity* EdEffectEntityOf(const std::optional<CGdEntityRef>& ref) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    return ref && ids ? ids->GetEntityByRef(*ref) : nullptr;
}
}  // namespace

CEdSetEffectMask::CEdSetEffectMask(QWidget* parent) : CEdSetAnimationMaskBase(parent) {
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
        std::vector<CFsDirectoryEntry> entries;
        try {
            entries = CFsDirectoryListing(folder + "*.xml").GetEntries();
        } catch (const CFsException&) {
            // A root without an effect folder offers none.
        }
        for (const CFsDirectoryEntry& entry : entries) {
            if (entry.directory) continue;
            m_Paths.push_back(folder + entry.name);
            m_pLstAnims->addItem(QString::fromStdString(entry.name + " (" + root + ")"));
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
    if (index > 0 && size_t(index) <= m_Paths.size()) CreatePreviewEffect(m_Paths[size_t(index) - 1]);
}

void CEdSetEffectMask::CreatePreviewEffect(const std::string& path) {
    const CGdEntity* entity = EdEffectEntityOf(m_Entity);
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
        // An effect naming a file that is missing cannot be built; the preview just shows nothing.
        qWarning("CEdSetEffectMask: %s: %s", path.c_str(), e.what());
        return;
    }
    m_EffectHost = m_Entity;
    m_KeepEffect = m_Effect->GetStartTime() == 0.0 && m_Effect->GetEndTime() == 0.0;
}

void CEdSetEffectMask::RemoveKeptEffect() {
    if (m_Effect && m_KeepEffect) {
        // The effect went with its host's visual when the entity was deleted: only a node that still hangs
        // under the host's visual is ours to delete.
        const CVisNode* host = CVisManager::FindEntityNode(EdEffectEntityOf(m_EffectHost));
        const auto& children = host ? host->GetChildren() : std::vector<CDrwNode*>();
        if (std::find(children.begin(), children.end(), m_Effect) != children.end()) {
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
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(dot < 0 ? text : text.left(dot));
}

void CEdSetEffectMask::resizeEvent(QResizeEvent* event) {
    CEdSetAnimationMaskBase::resizeEvent(event);
    FitInnerWidget();
}
