// The property page's zone rows: sizes and the world-box test, defense owner and priority, ambience sounds,
// music tracks and probability, the day-time fields and their checks, and the sound file dialog.
#include <gtest/gtest.h>

// Before Qt: the figure kit has a field named `slots`.
#include "GdFigureTestKit.h"
#include "GdObjectTestKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "EdEntityPropertyWidget.h"
#include "EdEntitySelection.h"
#include "EdFormTestKit.h"
#include "EdPropertyPageTestKit.h"
#include "EdProductHub.h"
#include "EdScriptedPrompt.h"
#include "EdSessionData.h"
#include "EdToolView.h"
#include "EdTsTeamSetupAccess.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "GdEntityArea.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"

namespace {

using SetupsOnlyLogType = EdSetupsOnlyLogType;

using MapView = EdPropertyMapView;

// A property page the tests can drive without showing it: widgets are found by object name,
// protected members are reached through accessors, and redraw requests are counted. Each name
// passed in must belong to an existing widget of the requested kind, because most helpers use the
// lookup result unchecked.
class ZonesTestPage : public CEdEntityPropertyWidget {
public:
    ZonesTestPage() : CEdEntityPropertyWidget(nullptr) {}
    using CEdEntityPropertyWidget::OnSelectMusicLoopAltB;
    QLineEdit* Line(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // Labels are tried first and line edits second, so one helper reads both captions and entry
    // fields.
    QString Text(const char* name) const {
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
        return Line(name)->text();
    }
    // Asks for isHidden rather than the opposite of isVisible: the page is never shown, so
    // isVisible would be false for every row, while isHidden is true only for those hidden
    // explicitly.
    bool Hidden(const char* name) const { return findChild<QWidget*>(QString::fromLatin1(name))->isHidden(); }
    QComboBox* Combo(const char* name) const { return findChild<QComboBox*>(QString::fromLatin1(name)); }
    QTabWidget* Tab() const { return m_pTab; }
    QWidget* MusicTab() const { return m_pTabMusicZone; }
    QSlider* Probability() const { return m_pMusicProbability; }
    // Types the text and presses Return.
    void Type(const char* name, const QString& text) {
        QLineEdit* edit = Line(name);
        // setText alone does not finish an edit in Qt. The Return below does that, and so makes
        // the page act on the fields.
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    int frames = 0;

protected:
    // Counts redraws instead of drawing, so a test can tell an accepted change from a refused one.
    void DrawFrame() override { ++frames; }
};

// Sets up a property page over a fresh map, with a tool view that supplies the log type and the
// session. The tests select an entity, type into the page, then compare the entity, the page's
// texts, the message boxes and the undo count.
class EdPropertyZonesTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        EdStartPropertyPageMap();
        session = std::make_unique<CEdSessionData>(nullptr);
        view.logType = &logType;
        view.session = session.get();
        // The view gets its pointers before it is installed, and the page is made only afterwards.
        // Install returns the view it replaces, which TearDown must put back.
        m_Previous = IEdToolView::Install(&view);
        page = std::make_unique<ZonesTestPage>();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the page goes while view, session and singletons still exist,
        // and the session goes only after the view pointing at it has been replaced.
        page.reset();
        IEdToolView::Install(m_Previous);
        session.reset();
        CEdProductHub::Release();
        CBaseSingleton::DestroyAll();
        CEdEntitySelection::ResetPreviousSelection();
        FigureTest::TearDown();
    }
    void Select(const CGdEntity* entity) { CEdEntitySelection::GetInstance().SetSelection({entity->GetRef()}); }
    CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    QStringList Boxes() { return EdTakeBoxes(prompt); }
    // Times are fractions of a day, so 0.25 and 0.75 show as 06:00 and 18:00. The day sound starts
    // as "day".
    CGdEntityAtmoZone* Atmo(float start, float end) {
        CGdEntityAtmoZone* zone = CreateAtmoZone(CMatVector3(30.0f, 0.0f, 30.0f), CEdUndoRedoEntity::ZoneBox(4.0f, 2.0f),
                                                 "day");
        zone->SetDaytime(start, end);
        return zone;
    }

    CEdScriptedPrompt prompt;
    SetupsOnlyLogType logType;
    MapView view;
    std::unique_ptr<CEdSessionData> session;
    std::unique_ptr<ZonesTestPage> page;

private:
    IEdToolView* m_Previous = nullptr;
};

// Pads both parts to two digits, so Clock(0, 5) gives "00:05". The second part counts hundredths
// of an hour, as the page's conversion does.
QString Clock(int hours, int hundredths) {
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(hundredths, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The digits after the colon are hundredths of an hour, not minutes: "12:30" is 12.30 / 24 =
// 0.5125, where thirty minutes would give about 0.5208.
TEST(EdPropertyZoneTimes, TextsConvertToFractionsAndBackUnchanged) {
    const struct {
        const char* text;
        float fraction;
    } cases[] = {{"08:00", 0.3333f}, {"20:00", 0.8333f}, {"12:30", 0.5125f}, {"00:00", 0.0f}, {"24:00", 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(CEdEntityPropertyWidget::ConvertToTime(EdText(c.text)), c.fraction, 1e-4) << c.text;
    EXPECT_EQ(CEdEntityPropertyWidget::ConvertFromTime(0.75f), EdText("18:00"));
    // Every text with hundredths 00 to 99 comes back as typed (truncation gave 00:05 back as 00:04).
    for (int n = 0; n <= 2400; ++n) {
        const QString text = Clock(n / 100, n % 100);
        ASSERT_EQ(CEdEntityPropertyWidget::ConvertFromTime(CEdEntityPropertyWidget::ConvertToTime(text)), text);
    }
}

// Each case fills both time fields but presses Return in only one, and that one decides which
// order message appears. Equal times are refused from either side. The range check comes before
// the order check: start 24:30 with end 24:00 breaks both rules and reports the range.
TEST_F(EdPropertyZonesTest, TimeFieldsRefuseWrongEntries) {
    const struct {
        const char* start;
        const char* end;
        bool typeStart;  // else the end is typed
        const char* message;  // null when stored
    } cases[] = {
        {"08:00", "20:00", true, nullptr},
        {"24:00", "24:00", true, "You set the start time after the end time."},
        {"24:30", "24:00", true, "The values you input are out of range."},
        {"10:60", "24:00", true, "The values you input are out of range."},
        {"10:00", "10:00", true, "You set the start time after the end time."},
        {"10:00", "10:00", false, "You set the end time before the start time."},
        {"00:00", "24:30", false, "The values you input are out of range."},
        {"06:00", "05:00", false, "You set the end time before the start time."},
        {"06:00", "07:00", false, nullptr},
    };
    for (const auto& c : cases) {
        CGdEntityAtmoZone* zone = Atmo(0.25f, 0.75f);
        Select(zone);
        // Drops boxes left from earlier steps, so the list read below belongs to this entry alone.
        prompt.Clear();
        // The other field is filled without Return, so it is still pending when the typed one is
        // committed. The first case shows that both are then stored: 08:00 and 20:00.
        page->Line(c.typeStart ? "m_pTimeEnd" : "m_pTimeStart")->setText(EdText(c.typeStart ? c.end : c.start));
        page->Type(c.typeStart ? "m_pTimeStart" : "m_pTimeEnd", EdText(c.typeStart ? c.start : c.end));
        const QStringList shown = Boxes();
        if (c.message) {
            EXPECT_EQ(shown, QStringList{EdText("Error: ") + EdText(c.message)}) << c.start << " " << c.end;
            // Exact comparison is right here, since a refusal must leave both stored values
            // untouched, including the end that was not typed.
            EXPECT_EQ(zone->GetDaytimeStart(), 0.25f);
            EXPECT_EQ(zone->GetDaytimeEnd(), 0.75f);
            // The refused field shows the stored time again.
            EXPECT_EQ(page->Text(c.typeStart ? "m_pTimeStart" : "m_pTimeEnd"), EdText(c.typeStart ? "06:00" : "18:00"));
        } else {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
            EXPECT_NEAR(zone->GetDaytimeStart(), CEdEntityPropertyWidget::ConvertToTime(EdText(c.start)), 1e-6);
            EXPECT_NEAR(zone->GetDaytimeEnd(), CEdEntityPropertyWidget::ConvertToTime(EdText(c.end)), 1e-6);
        }
        CEdEntitySelection::GetInstance().Clear();
    }
}

TEST_F(EdPropertyZonesTest, TypedTimesDoNotDriftOnLaterWriteBacks) {
    // With the end at 24:00, every start from 00:00 to 23:59 is in order, so none of the 1440
    // entries is refused.
    CGdEntityAtmoZone* zone = Atmo(0.0f, 1.0f);
    Select(zone);
    int sound = 0;
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; ++m) {
            const QString text = Clock(h, m);
            page->Type("m_pTimeStart", text);
            // Kept as the exact float, because the later comparison allows no tolerance: even a
            // tiny change on write-back would add up over many edits.
            const float stored = zone->GetDaytimeStart();
            ASSERT_EQ(page->Text("m_pTimeStart"), text);
            // An unrelated edit writes the shown time back: it must store the same value.
            page->Type("m_pMusicOpener", QString::number(++sound));
            ASSERT_EQ(zone->GetDaytimeStart(), stored) << text.toStdString();
        }
    EXPECT_TRUE(Boxes().isEmpty());
}

// A round zone has one size row, captioned Radius. A box reuses the height row for Size X and the
// first angle row for Size Y, while the other two angle rows stay hidden.
TEST_F(EdPropertyZonesTest, SizeRowsFollowTheShape) {
    const struct {
        CGdEntityPositioned* zone;
        const char* type;
        const char* height;
        const char* heightLabel;
        bool sizeY;
    } cases[] = {
        {CreateNoBuildArea(CMatVector3(30.0f, 0.0f, 30.0f), 3.0f), "NoBuildZone", "3", "Radius", false},
        {CreateScriptZone(CGeoSphere(2.5f, CMatVector3(30.0f, 0.0f, 30.0f))), "ScriptZone", "2.5", "Radius", false},
        {CreateScriptZone(CMatVector3(30.0f, 0.0f, 30.0f), CEdUndoRedoEntity::ZoneBox(4.0f, 2.0f)), "ScriptZone", "4",
         "Size X", true},
        {CreateMusicZone(CMatVector3(30.0f, 0.0f, 30.0f), CEdUndoRedoEntity::ZoneBox(6.0f, 8.0f), "o", "l"),
         "MusicZone", "6", "Size X", true},
    };
    for (const auto& c : cases) {
        Select(c.zone);
        EXPECT_EQ(page->Text("m_pType"), EdText(c.type));
        EXPECT_FALSE(page->Hidden("m_pFrameValueHeight")) << c.type;
        EXPECT_EQ(page->Text("m_pLabelHeight"), EdText(c.heightLabel));
        EXPECT_EQ(page->Text("m_pHeight"), EdText(c.height));
        EXPECT_EQ(!page->Hidden("m_pFrameValueAngleX"), c.sizeY) << c.type << c.height;
        EXPECT_TRUE(page->Hidden("m_pFrameValueAngleY"));
        EXPECT_TRUE(page->Hidden("m_pFrameValueAngleZ"));
        if (c.sizeY) {
            EXPECT_EQ(page->Text("m_pLabelAngleX"), EdText("Size Y"));
        }
    }
    // The last case is still selected, so this reads the music zone's second size, 8, from
    // ZoneBox(6, 8).
    EXPECT_EQ(page->Text("m_pAngleX"), EdText("8"));
}

TEST_F(EdPropertyZonesTest, SizesOutsideTheWorldAreRefusedAndChangesReselect) {
    CGdEntityAreaNoBuild* area = CreateNoBuildArea(CMatVector3(30.0f, 0.0f, 30.0f), 3.0f);
    Select(area);
    // One value is too large for the world, one is zero and one is negative. Each must leave the
    // radius alone and put the stored 3 back in the field.
    for (const char* refused : {"500", "0", "-2"}) {
        page->Type("m_pHeight", EdText(refused));
        EXPECT_EQ(area->GetRadius(), 3.0f) << refused;
        EXPECT_EQ(page->Text("m_pHeight"), EdText("3"));
    }
    // Refused sizes must leave neither an undo step nor a redraw; the accepted 7 below gives
    // exactly one of each.
    EXPECT_EQ(Undo().GetCount(), 0u);
    EXPECT_EQ(page->frames, 0);

    page->Type("m_pHeight", EdText("7"));
    EXPECT_EQ(area->GetRadius(), 7.0f);
    EXPECT_EQ(Undo().GetCount(), 1u);
    EXPECT_EQ(page->frames, 1);

    CGdEntityMusicZone* box =
        CreateMusicZone(CMatVector3(30.0f, 0.0f, 30.0f), CEdUndoRedoEntity::ZoneBox(4.0f, 2.0f), "o", "l");
    Select(box);
    const int musicTab = page->Tab()->indexOf(page->MusicTab());
    page->Tab()->setCurrentIndex(musicTab);
    // Return in Size X also submits the pending Size Y. The 300 makes the whole entry fail,
    // although 4 is valid, and the field returns to the stored 2.
    page->Line("m_pAngleX")->setText(EdText("300"));
    page->Type("m_pHeight", EdText("4"));
    EXPECT_EQ(page->Text("m_pAngleX"), EdText("2"));
    page->Line("m_pAngleX")->setText(EdText("10"));
    page->Type("m_pHeight", EdText("6"));
    // The sizes are full widths centred on the zone: 6 gives x from -3 to 3, and Size Y 10 gives z
    // from -5 to 5. The vertical extent is not edited here.
    EXPECT_EQ(box->GetLocalBox(), CGeoAABox(-3.0f, 0.001f, -5.0f, 3.0f, 5.0f, 5.0f));
    // One redraw for the radius and one for this box; the refused 300 added none.
    EXPECT_EQ(page->frames, 2);
    // The zone is shown again on the tab the user was on.
    EXPECT_EQ(page->Tab()->currentIndex(), musicTab);
    EXPECT_EQ(page->Text("m_pAngleX"), EdText("10"));
}

TEST_F(EdPropertyZonesTest, MusicZoneShowsTracksAndProbability) {
    CGdEntityMusicZone* zone =
        CreateMusicZone(CMatVector3(30.0f, 0.0f, 30.0f), CEdUndoRedoEntity::ZoneBox(4.0f, 2.0f), "o1", "l1");
    // The four names are opener, alternate opener, loop and alternate loop. Distinct names in the
    // second set would expose a field wired to the wrong track.
    zone->SetMusicSet(1, {"o2", "a2", "l2", "b2"});
    zone->SetProbability(0.5f);
    zone->SetTime(0.25f, 0.75f);
    Select(zone);
    EXPECT_TRUE(page->Tab()->isTabEnabled(page->Tab()->indexOf(page->MusicTab())));
    EXPECT_EQ(page->Tab()->tabText(page->Tab()->indexOf(page->MusicTab())), EdText("Music Zone"));
    EXPECT_EQ(page->Probability()->value(), 50);
    EXPECT_EQ(page->Text("m_pMusicProbabilityText"), EdText("50 %"));
    EXPECT_EQ(page->Text("m_pMusicOpenerB"), EdText("o2"));
    EXPECT_EQ(page->Text("m_pMusicOpenerAltB"), EdText("a2"));
    EXPECT_EQ(page->Text("m_pMusicLoopAltB"), EdText("b2"));
    EXPECT_EQ(page->Text("m_pTimeStart"), EdText("06:00"));

    page->Type("m_pMusicLoopAlt", EdText("alt"));
    // The zone was created from o1 and l1 only, yet its alternate opener is o1 as well. Typing one
    // track must change that entry alone and leave the second set as it was.
    EXPECT_EQ(zone->GetMusicSet(0), (CGdEntityMusicZone::SMusicSet{"o1", "o1", "l1", "alt"}));
    EXPECT_EQ(zone->GetMusicSet(1), (CGdEntityMusicZone::SMusicSet{"o2", "a2", "l2", "b2"}));
    // The slider works in whole percent and the zone stores a fraction, so 80 becomes 0.8. Moving
    // it takes effect at once, without Return.
    page->Probability()->setValue(80);
    EXPECT_FLOAT_EQ(zone->GetProbability(), 0.8f);
    EXPECT_EQ(page->Text("m_pMusicProbabilityText"), EdText("80 %"));
    // The track edit and the slider move together leave one undo step, not two.
    EXPECT_EQ(Undo().GetCount(), 1u);

    // A chosen file keeps the part after "redist/"; one outside leaves the field alone.
    prompt.PushFile(EdText("/x/redist/sound/00_music/b.wav"));
    page->OnSelectMusicLoopAltB();
    EXPECT_EQ(zone->GetMusicSet(1).AltLoop, "sound/00_music/b.wav");
    // This refers into the prompt's own records, so read it before the next dialog call adds
    // another.
    const auto& request = prompt.Records().back();
    EXPECT_EQ(request.caption, EdText("Enter Filename"));
    EXPECT_EQ(request.objectName, EdText("Select Sound File"));
    EXPECT_EQ(request.filter, EdText("*.*"));
    EXPECT_EQ(request.startFolder, EdText("base/sound/00_music/"));
    prompt.PushFile(EdText("/x/other/c.wav"));
    page->OnSelectMusicLoopAltB();
    EXPECT_EQ(zone->GetMusicSet(1).AltLoop, "sound/00_music/b.wav");
    // Saves a picture only when the environment variable is set; no expectation depends on it.
    if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR")) {
        page->Tab()->setCurrentIndex(page->Tab()->indexOf(page->MusicTab()));
        page->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/music-zone.png"));
    }
}

// An ambience zone borrows the music tab: the opener field holds the day sound and the loop field
// the night sound. The tab is renamed and the rows it does not need are hidden.
TEST_F(EdPropertyZonesTest, AtmoZoneUsesTheFirstTwoTracks) {
    CGdEntityAtmoZone* zone = Atmo(0.25f, 0.75f);
    zone->SetSoundNames("day", "night");
    Select(zone);
    const int tab = page->Tab()->indexOf(page->MusicTab());
    EXPECT_TRUE(page->Tab()->isTabEnabled(tab));
    EXPECT_EQ(page->Tab()->tabText(tab), EdText("AtmoZone"));
    EXPECT_EQ(page->Text("m_pLabelOpener"), EdText("Atmo Day"));
    EXPECT_EQ(page->Text("m_pLabelMusicLoop"), EdText("Atmo Night"));
    EXPECT_EQ(page->Text("m_pMusicLoop"), EdText("night"));
    for (const char* frame : {"m_pFrameValueOpenerAlt", "m_pFrameValueMusicLoopB", "m_pFrameValueMusicProbability"})
        EXPECT_TRUE(page->Hidden(frame)) << frame;
    page->Type("m_pMusicLoop", EdText("dark"));
    // Both sounds are checked, because an edit of the night field must not disturb the day sound.
    EXPECT_EQ(zone->GetNightSound(), "dark");
    EXPECT_EQ(zone->GetDaySound(), "day");
}

TEST_F(EdPropertyZonesTest, DefenseAreaOwnerAndPriority) {
    CLogTeamSetupList& setups = logType.GetTeamSetups();
    CEdTsTeamSetupAccess& access = *session->GetTeamSetupAccess();
    // The ASSERT inside the lambda leaves only the lambda on failure, so the test itself would
    // carry on with that player missing.
    auto player = [&](const char* setup, const char* team, const char* name, int32_t type) {
        CLogTeamPlayer p;
        p.name = name;
        p.playerType = type;
        ASSERT_TRUE(access.PlayerAdd(&logType, setup, team, p));
    };
    for (const char* name : {"one", "two"}) {
        setups.AddSetup(CLogTeamSetup(name));
        ASSERT_TRUE(access.TeamAdd(&logType, name, "tm_Red", 5));
    }
    player("one", "tm_Red", "ai", 2);
    player("one", "tm_Red", "human", 1);
    // tm_Neutral takes a player although only tm_Red was added to the setup above.
    player("one", "tm_Neutral", "any", 3);
    player("two", "tm_Red", "ai", 2);

    CGdEntityAreaDefense* area = CreateDefenseArea(CMatVector3(30.0f, 0.0f, 30.0f), 4.0f, "any");
    area->SetPriority(3);
    area->Troupsize = 6;
    area->Tower = 0;
    Select(area);
    QComboBox* owner = page->Combo("m_pPlayerKit");
    QStringList owners;
    for (int i = 0; i < owner->count(); ++i) owners << owner->itemText(i);
    // The list starts with an empty entry for no owner. The type 1 player "human" is left out,
    // "any" from tm_Neutral precedes tm_Red's "ai", and "ai" appears twice because equal names
    // from the two setups are not merged.
    EXPECT_EQ(owners, (EdTexts({"", "any", "ai", "ai"})));
    EXPECT_EQ(owner->currentText(), EdText("any"));
    EXPECT_EQ(page->Text("m_pLabelPlayerKit"), EdText("Owner"));
    EXPECT_EQ(page->Text("m_pLabelTeam"), EdText("Priority"));
    EXPECT_EQ(page->Combo("m_pTeam")->currentText(), EdText("High"));
    EXPECT_EQ(page->Text("m_pDefenseTroupSize"), EdText("6"));
    EXPECT_FALSE(page->findChild<QCheckBox*>(QStringLiteral("m_pDefenseBuildTower"))->isChecked());
    EXPECT_EQ(page->Text("m_pLabelHeight"), EdText("Radius"));

    owner->setCurrentIndex(0);
    page->Combo("m_pTeam")->setCurrentIndex(0);
    page->Type("m_pDefenseTroupSize", EdText("9"));
    // The owner is stored as the area's name, so the empty entry clears it.
    EXPECT_EQ(area->GetName(), "");
    // Priorities start at 1 while the list index starts at 0: index 0 stores 1.
    EXPECT_EQ(area->GetPriority(), 1);
    EXPECT_EQ(area->Troupsize, 9u);
    page->findChild<QCheckBox*>(QStringLiteral("m_pDefenseBuildTower"))->setChecked(true);
    EXPECT_EQ(area->Tower, 1);
    // Owner, priority, troop size and tower were all changed on the same area, and together they
    // make one undo step.
    EXPECT_EQ(Undo().GetCount(), 1u);
}
