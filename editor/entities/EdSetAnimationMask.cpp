/*
 * Follows the editor's selection and turns one selected figure into a list of animation files to
 * preview or copy. A selection change stores the figure's reference, derives a folder and a file
 * prefix from its unit record, and fills the combo box and m_Paths side by side. Playing and
 * copying then use the combo index to pick the path from m_Paths, so the two must be cleared and
 * filled together.
 */
#include "EdSetAnimationMask.h"

#include <QComboBox>
#include <QPushButton>

#include "BaseAssert.h"
#include "EdEntitySelection.h"
#include "EdUnitRecord.h"
#include "GdFigure.h"
#include "ResUnitBase.h"
#include "SignalHandler.h"
#include "VisFigureBase.h"
#include "VisManager.h"

namespace {
constexpr const char* kAnimHeroMale = "figure_hero_male";
constexpr const char* kAnimHeroFemale = "figure_hero_female";
constexpr const char* kAnimRedist = "redist/";
}  // namespace

CEdSetAnimationMask::CEdSetAnimationMask(QWidget* parent) : CEdSetAnimationMaskBase(parent) {
    connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigSelectionChanged, this,
            &CEdSetAnimationMask::OnSelectionChanged);
    // The signal reports later changes, so the selection that already exists at construction is
    // taken over here.
    OnSelectionChanged();
}

CEdSetAnimationMask::~CEdSetAnimationMask() = default;

CGdFigure* CEdSetAnimationMask::GetFigure() const { return dynamic_cast<CGdFigure*>(FindEntity(m_Figure)); }

// For "a/b/figure_hero_male_01" the folder is "a/b/" and the prefix "figure_hero_male"; for
// "a/b/wolf" the prefix is "wolf". A base without a slash gives an empty folder.
void CEdSetAnimationMask::SplitAnimationBase(const std::string& base, std::string& folder, std::string& prefix) {
    const size_t slash = base.rfind('/');
    folder = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
    if (base.find(kAnimHeroMale) != std::string::npos)
        prefix = kAnimHeroMale;
    else if (base.find(kAnimHeroFemale) != std::string::npos)
        prefix = kAnimHeroFemale;
    else
        prefix = base.substr(folder.size());
}

std::string CEdSetAnimationMask::ClipboardText(const std::string& path) {
    const size_t at = path.find(kAnimRedist);
    // "x/redist/a/b.ska" gives "a/b.ska".
    return at == std::string::npos ? path : path.substr(at + std::char_traits<char>::length(kAnimRedist));
}

void CEdSetAnimationMask::OnSelectionChanged() {
    const CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    const auto* figure =
        selection.GetCount() == 1 ? dynamic_cast<const CGdFigure*>(selection.GetSingleEntity()) : nullptr;
    const bool enable = figure && figure->GetCategory() == CGdEntity::CATEGORY_FIGURE;
    m_pLstAnims->setEnabled(enable);
    m_pBtnCopy->setEnabled(enable);
    if (enable) {
        m_Figure = figure->GetRef();
        FillAnimationList(*figure);
    } else {
        m_pLstAnims->clear();
        m_Paths.clear();
        m_Figure.reset();
    }
}

void CEdSetAnimationMask::FillAnimationList(const CGdFigure& figure) {
    m_pLstAnims->clear();
    m_Paths.clear();
    // The figure's own kind picks the table: a hero or avatar number means another unit in the NPC table.
    std::string folder, prefix;
    SplitAnimationBase(EdUnitRecord(figure).GetAnimationSet(), folder, prefix);
    // Folder "a/b/" and prefix "wolf" list "a/b/wolf*.ska". The box shows the plain name, while
    // m_Paths gets the folder put in front of it.
    for (const std::string& name : ListFiles(folder + prefix + "*.ska")) {
        m_Paths.push_back(folder + name);
        m_pLstAnims->addItem(QString::fromStdString(name));
    }
}

void CEdSetAnimationMask::OnAnimSelected() {
    const int index = m_pLstAnims->currentIndex();
    CGdFigure* figure = GetFigure();
    // The figure may have been deleted since the list was filled, and an empty combo box reports
    // index -1.
    if (!figure || index < 0 || size_t(index) >= m_Paths.size()) return;
    CVisNode* node = CVisManager::FindEntityNode(figure);
    if (!node) return;
    auto* visual = dynamic_cast<CVisFigureBase*>(node);
    if (!visual) {
        AssertFailedMsg(".\\EdSetAnimationMask.cpp", 0, "CEdSetAnimationMask::OnAnimSelected",
                        "figure visual expected");
        return;
    }
    visual->PlayAnimationFile(m_Paths[size_t(index)], true);
}

void CEdSetAnimationMask::OnCopy() {
    const int index = m_pLstAnims->currentIndex();
    if (index < 0 || size_t(index) >= m_Paths.size()) return;
    PutIntoClipboard(QString::fromStdString(ClipboardText(m_Paths[size_t(index)])));
}
