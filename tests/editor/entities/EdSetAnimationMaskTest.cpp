// Before Qt: the figure kit has a field named `slots`.
#include "EdEntityPanelsTestKit.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "EdProductHub.h"
#include "EdSetAnimationMask.h"
#include "EdSetEffectMask.h"
#include "VisAnimationSet.h"
#include "VisFxNode.h"
#include "VisManager.h"
#include "VisTestEffects.h"

namespace {

// The table record and the NewFigure calls must share this number: the animation panel finds the
// archer's folder through the animationSet of the record it names.
constexpr uint32_t kPreviewArcher = 301;  // RTS unit whose animations lie under "redist/"

// An entity's visual as the visualisation keeps it: in the manager's map while it lives, with an attachment
// table the test sets.
class EdPreviewTestNode : public CVisNode {
public:
    // Registers the node under the entity's category, subcategory and ID, which is how a visual is
    // found for a selected entity. The manager must exist by then, so SetUp creates it before a
    // test can build a node.
    explicit EdPreviewTestNode(CGdEntity* entity) : CVisNode(nullptr, entity) {
        CVisManager::GetInstance()
            ->GetEntityNodes()[{entity->GetCategory(), entity->GetSubCategory(), entity->GetID()}] = this;
    }
    // Takes the map entry away again and reads the entity to do so. A test that deletes both must
    // therefore delete the node first and the entity second.
    ~EdPreviewTestNode() override { CVisManager::EraseEntityNode(*GetEntity(), this); }
    const CVisAnimationSet* GetAttachmentTable() const override { return table; }

    // Borrowed: the test owns the table and keeps it alive while effects are started on the node.
    // Left null, the node has no attachment names to offer.
    const CVisAnimationSet* table = nullptr;
};

// The panels' database with a hero whose base names the female hero animations and an archer under
// "redist/", the visualisation manager, the real effect cache over recorded effect files.
class EdPreviewPanelsTest : public EdEntityPanelsTest {
protected:
    // Patches the tables of the base fixture instead of building new ones, so the trader, the
    // tower and the hut stay available beside the two figures added here.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = EdEntityPanelsTest::Tables();
        for (FmtResChunk& chunk : tables) {
            if (chunk.id == 9006) {
                FmtUnitBase archer = FigureUnitBase(kPreviewArcher, 2);
                archer.animationSet = "data/redist/base/anim/archer";
                // Appended, since other figures of the tests come from the same chunk.
                chunk.entries.push_back(FmtBlob(archer, FmtUnitRTSPart{}));
            } else if (chunk.id == 9049) {
                FmtUnitBase hero = FigureUnitBase(kHeroUnit, 3);
                // The last part of this name is a variant, not a filter: the hero test expects
                // files such as figure_hero_female_idle.ska to be listed for it, so the match runs
                // on "figure_hero_female_".
                hero.animationSet = "gfx/anims/figure_hero_female_archer";
                // Replaces the whole chunk, so this is the one hero record the panels can find.
                chunk.entries = {FmtBlob(hero, FmtUnitHeroPart{})};
            }
        }
        return tables;
    }
    void SetUp() override {
        EdEntityPanelsTest::SetUp();
        CVisManager::CreateInstance();
    }
    // The panels go first, because the effect panel removes its kept effect from a visual when it
    // ends and needs the visuals for that. The manager and the product hub follow, and the base
    // fixture's data goes last.
    void TearDown() override {
        animationPanel.reset();
        effectPanel.reset();
        CVisManager::DestroyInstance();
        CEdProductHub::Release();
        EdEntityPanelsTest::TearDown();
    }
    // Built on first use, so a test decides what is on disk and what is selected when the panel
    // comes to life.
    CEdSetAnimationMask& AnimationPanel() {
        if (!animationPanel) animationPanel = std::make_unique<CEdSetAnimationMask>(nullptr);
        return *animationPanel;
    }
    // The effect list is read once at construction. Effect files must therefore be written before
    // the first call; a later one is not listed.
    CEdSetEffectMask& EffectPanel() {
        if (!effectPanel) effectPanel = std::make_unique<CEdSetEffectMask>(nullptr);
        return *effectPanel;
    }
    // Both panels give their list and button the same object names, so one set of helpers serves
    // them. A missing child gives null, which the callers dereference unchecked.
    static QComboBox* Box(QWidget& panel) { return panel.findChild<QComboBox*>(QStringLiteral("m_pLstAnims")); }
    static QPushButton* CopyButton(QWidget& panel) {
        return panel.findChild<QPushButton*>(QStringLiteral("m_pBtnCopy"));
    }
    static QStringList Entries(QWidget& panel) {
        QStringList entries;
        for (int i = 0; i < Box(panel)->count(); ++i) entries << Box(panel)->itemText(i);
        return entries;
    }
    // As the user picks an entry.
    static void Choose(QWidget& panel, int index) {
        // Setting the index from code does not raise activated in Qt, so the signal is sent by
        // hand. That also lets a test choose the entry that is already current, as the repeated
        // glow effect does.
        Box(panel)->setCurrentIndex(index);
        emit Box(panel)->activated(index);
    }
    // The clipboard belongs to the whole application and outlives a test. Tests that expect no
    // copy first put "before" into it and look for that text afterwards.
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
    static void SetClipboard(const char* text) { QGuiApplication::clipboard()->setText(QString::fromLatin1(text)); }

    std::unique_ptr<CEdSetAnimationMask> animationPanel;
    std::unique_ptr<CEdSetEffectMask> effectPanel;
    // Records the paths of the effect files read and describes the slots of a started effect. As a
    // fixture member it exists before SetUp and is still there after TearDown.
    VisTestEffectFiles effectFiles;
};

using EdSetAnimationMaskTest = EdPreviewPanelsTest;
using EdSetEffectMaskTest = EdPreviewPanelsTest;

TEST_F(EdSetAnimationMaskTest, OnlyOneSelectedFigureEnablesThePanelAndAnythingElseEmptiesIt) {
    Write("data/redist/base/anim/archer_idle.ska", "ska");
    CGdFigure* archer = NewFigure(kPreviewArcher, 2, 0, 4, 1);
    CGdFigure* trader = Figure();
    CGdBuilding* tower = Building();
    boxes.Clear();  // the tower's record lacks locators
    CEdSetAnimationMask& panel = AnimationPanel();
    EXPECT_EQ(panel.objectName(), QStringLiteral("CEdSetAnimationMaskBase"));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Set Animation"));
    EXPECT_EQ(CopyButton(panel)->text(), QStringLiteral("Copy"));
    EXPECT_FALSE(Box(panel)->isEnabled()) << "nothing selected at construction";

    struct SCase {
        std::vector<const CGdEntity*> selection;
        bool enabled;
    };
    // The single archer stands between the other selections, so two figures, a building and an
    // empty selection are each reached from an enabled, filled panel. A panel that failed to clear
    // itself would still show the archer's entry.
    const SCase cases[] = {{{archer}, true}, {{archer, trader}, false}, {{archer}, true},
                           {{tower}, false}, {{archer}, true},          {{}, false}};
    for (const SCase& c : cases) {
        Select(c.selection);
        // Adds the selection size to a failure message, since the checks below are the same for
        // each case.
        SCOPED_TRACE(c.selection.size());
        EXPECT_EQ(Box(panel)->isEnabled(), c.enabled);
        EXPECT_EQ(CopyButton(panel)->isEnabled(), c.enabled);
        EXPECT_EQ(panel.GetFigure(), c.enabled ? archer : nullptr);
        // The list shows the bare file name, while GetAnimationPaths keeps the full path under the
        // same index.
        EXPECT_EQ(Entries(panel), c.enabled ? EdTexts({"archer_idle.ska"}) : QStringList{});
        EXPECT_EQ(panel.GetAnimationPaths(),
                  c.enabled ? std::vector<std::string>{"data/redist/base/anim/archer_idle.ska"}
                            : std::vector<std::string>{});
    }
    EXPECT_TRUE(Messages().empty()) << "no count other than one reaches GetSingleEntity";
}

TEST_F(EdSetAnimationMaskTest, AHeroBaseListsEveryAnimationOfItsFolderStartingWithTheHeroName) {
    for (const char* file : {"figure_hero_female_idle.ska", "figure_hero_female_walk.ska",
                             "figure_hero_female_archer_shoot.ska", "figure_hero_male_idle.ska", "wolf_run.ska",
                             "figure_hero_female_idle.txt", "figure_hero_female_folder.ska/inside.ska"})
        Write(std::string("gfx/anims/") + file, "ska");
    CGdFigure* hero = NewFigure(kHeroUnit, 3, 0, CGdFigure::TASK_HERO);
    CEdSetAnimationMask& panel = AnimationPanel();
    Select({hero});

    QStringList entries = Entries(panel);
    ASSERT_EQ(panel.GetAnimationPaths().size(), size_t(entries.size()));
    // Entry and path are compared index by index before the sort below, which would break their
    // pairing.
    for (int i = 0; i < entries.size(); ++i)
        EXPECT_EQ(panel.GetAnimationPaths()[size_t(i)], "gfx/anims/" + entries[i].toStdString()) << "entry " << i;
    // Sorted so that the check does not depend on the order in which the folder is listed.
    entries.sort();
    EXPECT_EQ(entries, (EdTexts({"figure_hero_female_archer_shoot.ska", "figure_hero_female_idle.ska",
                                    "figure_hero_female_walk.ska"})));
    // A hero's number is looked up in the hero table, never as an NPC of that number.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(EdSetAnimationMaskTest, CopyPutsThePathAfterTheFirstRedistIntoTheClipboard) {
    // The cut comes after the first "redist/": "redist/redist/a.ska" keeps its second one. The
    // match is case-sensitive, so "data/Redist/a.ska" stays whole, as does a path without that
    // folder.
    const std::pair<const char*, const char*> cases[] = {
        {"data/redist/base/anim/a.ska", "base/anim/a.ska"},
        {"redist/redist/a.ska", "redist/a.ska"},
        {"gfx/anims/a.ska", "gfx/anims/a.ska"},
        {"data/Redist/a.ska", "data/Redist/a.ska"},
    };
    for (const auto& [path, text] : cases) EXPECT_EQ(CEdSetAnimationMask::ClipboardText(path), text) << path;

    Write("data/redist/base/anim/archer_idle.ska", "ska");
    CGdFigure* archer = NewFigure(kPreviewArcher, 2, 0, 4, 1);
    CGdFigure* trader = Figure();
    CEdSetAnimationMask& panel = AnimationPanel();
    Select({archer});
    SetClipboard("before");
    CopyButton(panel)->click();
    EXPECT_EQ(Clipboard(), QStringLiteral("base/anim/archer_idle.ska"));

    // The trader's base lists nothing here: Copy leaves the clipboard alone.
    Select({trader});
    ASSERT_EQ(Box(panel)->count(), 0);
    SetClipboard("before");
    // The slot is called directly, with an empty list and so no current entry to copy.
    panel.OnCopy();
    EXPECT_EQ(Clipboard(), QStringLiteral("before"));
}

TEST_F(EdSetAnimationMaskTest, AFigureWhoseVisualIsNoFigureVisualIsAFailedAssertion) {
    Write("data/redist/base/anim/archer_idle.ska", "ska");
    CGdFigure* archer = NewFigure(kPreviewArcher, 2, 0, 4, 1);
    CEdSetAnimationMask& panel = AnimationPanel();
    Select({archer});
    Choose(panel, 0);
    EXPECT_TRUE(Messages().empty()) << "no visual: nothing to play on";
    // The node is not kept in a variable because its constructor has put it in the manager's map,
    // where the next choice finds it. It is a plain visual, not a figure's, and that raises the
    // one message.
    new EdPreviewTestNode(archer);
    Choose(panel, 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("EdSetAnimationMask"), std::string::npos) << boxes.Requests()[0].text;
}

TEST_F(EdSetEffectMaskTest, ListsNoneFirstThenTheEffectsOfEachRootAndCopiesTheFileName) {
    Write("base/gfx/effects/smoke.xml", "<fx/>");
    Write("base/gfx/effects/old.xml/inside.xml", "<fx/>");
    Write("base/gfx/effects/notes.txt", "");
    Write("addon1/gfx/effects/fire.xml", "<fx/>");
    CEdSetEffectMask& panel = EffectPanel();
    EXPECT_EQ(Entries(panel), (EdTexts({"<none>", "smoke.xml (base)", "fire.xml (addon1)"})));
    EXPECT_EQ(panel.GetEffectPaths(),
              (std::vector<std::string>{"base/gfx/effects/smoke.xml", "addon1/gfx/effects/fire.xml"}));
    EXPECT_FALSE(Box(panel)->isEnabled());

    // Read once: a file added later is not offered.
    Write("addon1/gfx/effects/later.xml", "<fx/>");
    CGdBuilding* tower = Building();
    Select({tower});
    EXPECT_TRUE(Box(panel)->isEnabled()) << "one entity of any kind";
    EXPECT_TRUE(CopyButton(panel)->isEnabled());
    EXPECT_EQ(Box(panel)->count(), 3);

    SetClipboard("before");
    CopyButton(panel)->click();
    EXPECT_EQ(Clipboard(), QStringLiteral("before")) << "<none> copies nothing";
    Choose(panel, 2);
    CopyButton(panel)->click();
    // Copy gives the name without folder, extension and root: "addon1/gfx/effects/fire.xml"
    // becomes "fire".
    EXPECT_EQ(Clipboard(), QStringLiteral("fire"));

    Select({tower, Building()});
    EXPECT_FALSE(Box(panel)->isEnabled());
    EXPECT_EQ(Box(panel)->currentIndex(), 0);
}

TEST_F(EdSetEffectMaskTest, AnEndlessEffectGoesWithNoneOrASelectionChangeAndATimedOneEndsByItself) {
    Write("base/gfx/effects/glow.xml", "<fx/>");
    Write("addon1/gfx/effects/timed_burst.xml", "<fx/>");
    CGdBuilding* tower = Building();
    CGdFigure* trader = Figure();
    auto* towerNode = new EdPreviewTestNode(tower);
    auto* traderNode = new EdPreviewTestNode(trader);
    // The table maps the attachment point LeftHand to the bone "preview hand" and says nothing
    // about RightHand, so a translated effect can be told from an untranslated one.
    Write("preview.ams",
          R"(<set><attachment><point name="LeftHand"><link bone="preview hand"/></point></attachment></set>)");
    CVisAnimationSet attachments((dir / "preview.ams").string());
    traderNode->table = &attachments;
    CEdSetEffectMask& panel = EffectPanel();
    ASSERT_EQ(Entries(panel), (EdTexts({"<none>", "glow.xml (base)", "timed_burst.xml (addon1)"})));

    Select({tower});
    Choose(panel, 1);
    ASSERT_EQ(towerNode->GetChildren().size(), 1u);
    EXPECT_EQ(towerNode->GetChildren()[0], panel.GetEffect());
    EXPECT_TRUE(panel.GetKeepEffect());
    // The last recorded read shows which file the choice loaded.
    EXPECT_EQ(effectFiles.reads.back(), "base/gfx/effects/glow.xml");
    EXPECT_EQ(VisTestEffectFiles::Slots(*panel.GetEffect()), "LeftHand>RightHand") << "no table but a figure's";
    Choose(panel, 0);
    EXPECT_TRUE(towerNode->GetChildren().empty());
    EXPECT_EQ(panel.GetEffect(), nullptr);

    Choose(panel, 1);
    Choose(panel, 1);
    EXPECT_EQ(towerNode->GetChildren().size(), 1u) << "a new choice removes the kept effect first";
    Select({trader});
    EXPECT_TRUE(towerNode->GetChildren().empty());
    EXPECT_EQ(Box(panel)->currentIndex(), 0);

    // On a figure the links name its attachment points.
    Choose(panel, 1);
    ASSERT_EQ(traderNode->GetChildren().size(), 1u);
    // LeftHand is replaced by the bone from the table, while RightHand has no entry there and
    // keeps its name.
    EXPECT_EQ(VisTestEffectFiles::Slots(*panel.GetEffect()), "preview hand>RightHand");

    // An effect with a length stays through "<none>" and a selection change.
    Choose(panel, 2);
    ASSERT_EQ(traderNode->GetChildren().size(), 1u);
    // Kept to prove below that the same node is still there, not a new one in its place.
    const CDrwNode* timed = traderNode->GetChildren()[0];
    EXPECT_FALSE(panel.GetKeepEffect());
    Choose(panel, 0);
    Select({tower});
    ASSERT_EQ(traderNode->GetChildren().size(), 1u);
    EXPECT_EQ(traderNode->GetChildren()[0], timed);

    // The panel's end takes its kept effect along.
    Choose(panel, 1);
    ASSERT_EQ(towerNode->GetChildren().size(), 1u);
    // Ends the panel while the tower's visual still lives, so the removal of the effect can be
    // seen on the node.
    effectPanel.reset();
    EXPECT_TRUE(towerNode->GetChildren().empty());
}

TEST_F(EdSetEffectMaskTest, AnEffectDeletedWithItsEntitysVisualIsNotDeletedAgain) {
    Write("base/gfx/effects/glow.xml", "<fx/>");
    CGdBuilding* tower = Building();
    CGdBuilding* hut = Building(kPanelHut);
    auto* towerNode = new EdPreviewTestNode(tower);
    CEdSetEffectMask& panel = EffectPanel();
    Select({tower});
    Choose(panel, 1);
    ASSERT_EQ(towerNode->GetChildren().size(), 1u);

    // The entity goes with its visual, and the effect under it, before the selection hears of it.
    delete towerNode;
    // Deleted after its node, whose destructor still reads the entity. By the time the selection
    // changes, the panel's last target and effect are both gone, and it must not touch either.
    delete tower;
    Select({hut});
    EXPECT_EQ(panel.GetEffect(), nullptr);

    // A visual made anew for a living entity does not hold the old effect either.
    auto* hutNode = new EdPreviewTestNode(hut);
    Choose(panel, 1);
    delete hutNode;
    // Takes the same map key as the node just deleted. Finding a visual for the hut is therefore
    // no proof that the old effect still exists.
    new EdPreviewTestNode(hut);
    Select({});
    EXPECT_EQ(panel.GetEffect(), nullptr);
}

}  // namespace
