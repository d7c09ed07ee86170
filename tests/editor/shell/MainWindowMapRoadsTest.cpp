#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSpinBox>
#include <QString>
#include <QTreeWidget>
#include <array>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EdCameraManager.h"
#include "EdCreateWater.h"
#include "EdGameWidget.h"
#include "EdHeightMapExport.h"
#include "EdHeightMapLoader.h"
#include "EdLevelConfigMask.h"
#include "EdListView.h"
#include "EdMapPanels.h"
#include "EdProductHub.h"
#include "EdRenderFilter.h"
#include "EdScriptedPrompt.h"
#include "EdSequenceEdit.h"
#include "EdText.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "FmtChunkFile.h"
#include "FsFileSystem.h"
#include "GdByteGrid.h"
#include "GdEntity.h"
#include "GdEntityIterator.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoAABox.h"
#include "GeoHeightField.h"
#include "LogMapInfo.h"
#include "LogMinimap.h"
#include "LogTypeBase.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"
#include "MatMatrix43.h"
#include "MatVector3.h"
#include "ResMain.h"
#include "ResUnitRTS.h"
#include "TrnMain.h"
#include "VisCameraController.h"
#include "VisCameraTake.h"
#include "VisEditorOverlays.h"
#include "VisMain.h"
#include "VisMinimapPainter.h"
#include "VisTerrain.h"
#include "VisTrackCameraController.h"

namespace {

namespace fs = std::filesystem;
using Kind = CEdScriptedPrompt::EKind;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
uint32_t HeaderRevision(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = word << 8 | uint8_t(bytes.at(12 + size_t(i)));
    return word;
}
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The text of the File menu's recent entry `index` ("&1 name").
QString MapRoadsRecentMenuText(const CMainWindow& window, int index) {
    QStringList texts;
    for (QAction* action : window.GetMenu(2)->actions())
        if (action->text().startsWith(QLatin1Char('&')) && action->text().at(1).isDigit())
            texts << action->text();
    return index < texts.size() ? texts[index] : QString();
}

// The names in a folder.
std::set<std::string> MapRoadsFolderNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The superuser passes over folder permissions: while alive, the calling thread does not (capabilities
// are per thread), so a folder without write permission refuses new files to it as to anybody.
class CMapRoadsNoDacOverride {
public:
    CMapRoadsNoDacOverride() {
        if (syscall(SYS_capget, &m_Header, m_Data) != 0) return;
        m_Saved = m_Data[0].effective;
        m_Data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_Dropped = syscall(SYS_capset, &m_Header, m_Data) == 0;
    }
    ~CMapRoadsNoDacOverride() {
        if (!m_Dropped) return;
        m_Data[0].effective = m_Saved;
        syscall(SYS_capset, &m_Header, m_Data);
    }
    CMapRoadsNoDacOverride(const CMapRoadsNoDacOverride&) = delete;
    CMapRoadsNoDacOverride& operator=(const CMapRoadsNoDacOverride&) = delete;

private:
    __user_cap_header_struct m_Header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_Data[2]{};
    uint32_t m_Saved = 0;
    bool m_Dropped = false;
};

// While alive, writes past `limit` bytes of any file of the process fail as on a full disk (the signal that
// would end the process is ignored meanwhile).
class CMapRoadsFileSizeLimit {
public:
    explicit CMapRoadsFileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &m_Saved);
        m_Signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit reduced = m_Saved;
        reduced.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &reduced);
    }
    ~CMapRoadsFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_Signal);
    }
    CMapRoadsFileSizeLimit(const CMapRoadsFileSizeLimit&) = delete;
    CMapRoadsFileSizeLimit& operator=(const CMapRoadsFileSizeLimit&) = delete;

private:
    rlimit m_Saved{};
    void (*m_Signal)(int) = SIG_DFL;
};

// An undo entry that changes nothing but counts as a change.
class CMarkEntry : public CEdUndoRedoBase {
public:
    CMarkEntry() : CEdUndoRedoBase("mark") {}
    void Apply() override {}
    void Redo() override {}
    bool HasChanges() const override { return true; }
};

// Records what the map roads ask of the panels that follow the map.
class CRecordingPanels : public IEdMapPanels {
public:
    void ReloadTakes(const std::string& path) override { calls.push_back("takes " + path); }
    void SaveAllTakes(const std::string& path) override { calls.push_back("save takes " + path); }
    void RefreshEntityList() override { calls.push_back("entities"); }
    std::vector<std::string> calls;
};

class MainWindowMapRoadsTest : public MainWindowFixture {
protected:
    MainWindowMapRoadsTest() {
        Open();
        window->SetMapPanels(&panels);
    }
    ~MainWindowMapRoadsTest() override { window->SetMapPanels(nullptr); }
    CEdGameWidget& View() const { return *CEdGameWidget::GetInstance(); }
    CGdWorld& World() const { return *CGdIdAdministration::GetInstance().GetWorld(); }
    CLogTypeBase& LogType() const { return *View().GetLogType(); }
    // Saves the map through Save as under `name` in the temporary folder.
    void SaveAs(const std::string& name) {
        prompt.PushFile(Q(maps / name));
        window->OnSaveMap();
    }
    void SetHeights(float (*height)(uint32_t column, uint32_t row)) {
        CGdWorldGrid grid;
        World().GetGridAccess(grid);
        const uint32_t columns = World().GetWorldSizeX(), rows = World().GetWorldSizeY();
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c) grid.SetHeight({float(c), float(r)}, height(c, r));
        World().Commit(grid);
    }
    static int WaterCount() {
        int count = 0;
        CGdEntityIterator waters(CGdEntity::CATEGORY_WATER);
        while (waters.Next()) ++count;
        return count;
    }

    CEdScriptedPrompt prompt;
    CRecordingPanels panels;
    TestTempDir maps;
};

// A new or opened map gets a new visualisation whose overlays start shown: the render filter's hidden block
// bits stay hidden there, for the cells blocked in the file and for those blocked later.
TEST_F(MainWindowMapRoadsTest, ANewOrOpenedMapKeepsTheBlockBitsTheRenderFilterHides) {
    World().SetWorldFlags(CMatVector2(20.5f, 30.5f), CGdWorld::FLAG_BLOCK);
    SaveAs("blocked.map");
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"new", [this] { window->OnCreateMap(256, 256); }},
        {"open", [this] { ASSERT_TRUE(window->LoadMap(Q(maps / "blocked.map"))); }},
    };
    for (const auto& [name, road] : roads) {
        CEdRenderFilter::GetInstance().SetFilter(CEdRenderFilter::Blockbits, true);
        road();
        const CVisMain& vis = *View().GetVisMain();
        ASSERT_NE(vis.GetHandBlockBits(), nullptr) << name;
        EXPECT_FALSE(vis.AreBlockBitsVisible()) << name;
        World().SetWorldFlags(CMatVector2(40.5f, 50.5f), CGdWorld::FLAG_BLOCK | CGdWorld::FLAG_WATER_BLOCK);
        EXPECT_TRUE(vis.GetHandBlockBits()->GetPins().GetMap().empty()) << name;
        EXPECT_TRUE(vis.GetWaterBlockBits()->GetPins().GetMap().empty()) << name;
        EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("m_pRenderFilterBlockbits"))->isChecked())
            << name;
        // Shown again, the pins stand on the map's blocked cells.
        CEdRenderFilter::GetInstance().SetFilter(CEdRenderFilter::Blockbits, false);
        EXPECT_EQ(vis.GetHandBlockBits()->GetPins().GetMap().size(), std::string(name) == "open" ? 2u : 1u)
            << name;
    }
}

TEST_F(MainWindowMapRoadsTest, NewMapReplacesTheMapAndKeepsTheViewSwitches) {
    IEdViewSettings& settings = View().GetSessionData().GetSettings();
    IEdViewSettings::Options options = settings.GetDisplayOptions();
    options[0] ^= CEdSessionData::kOptionShadowMap;
    options[3] = 2;
    settings.SetDisplayOptions(options);
    SaveAs("old");
    View().SetMouseTool(CEdMouseTool::eSmooth);
    window->OnCreateMap(512, 256);
    EXPECT_EQ(World().GetWorldSizeX(), 512);
    EXPECT_EQ(World().GetWorldSizeY(), 256);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvath 2 Emberfall Editor - New Map  [512x256]"));
    EXPECT_TRUE(window->GetMapPath().empty());
    EXPECT_EQ(settings.GetDisplayOptions(), options);
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetState(), 8u);
    EXPECT_TRUE(Action("m_pMouseToolsSelect")->isChecked());
    EXPECT_FALSE(CEdUndoRedoManager::GetInstance().CanUndo());
}

TEST_F(MainWindowMapRoadsTest, SaveOfANewMapAsksForANameAppendsMapAndKeepsTheOldFileAsBackup) {
    SaveAs("level");
    ASSERT_EQ(prompt.Records().size(), 1u);
    const auto& dialog = prompt.Last();
    EXPECT_EQ(dialog.kind, Kind::File);
    EXPECT_EQ(dialog.fileMode, CEdPrompt::EFileMode::Save);
    EXPECT_EQ(dialog.caption, QStringLiteral("Enter Filename"));
    EXPECT_EQ(dialog.filter, QStringLiteral("*.map"));
    EXPECT_EQ(dialog.objectName, QStringLiteral("Save Map as..."));
    EXPECT_EQ(dialog.startFolder,
              QString::fromStdString(CEdProductHub::GetInstance().GetProductFolder() + "/map/"));
    EXPECT_EQ(dialog.parent, window.get());

    const fs::path level = maps / "level.map";
    EXPECT_EQ(window->GetMapPath(), level.string());
    ASSERT_TRUE(fs::exists(level));
    EXPECT_FALSE(fs::exists(maps / "level.bak"));
    EXPECT_FALSE(fs::exists(maps / "level.map.tmp"));
    const std::string first = ReadFile(level);
    const std::string header("\x12\xdd\x72\xdd\x03\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 16);
    EXPECT_EQ(first.substr(0, 16), header);
    EXPECT_EQ(window->GetRecentFiles().front(), Q(level));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvath 2 Emberfall Editor - ") + Q(level) +
                                         QStringLiteral(" [256x256]"));
    EXPECT_EQ(panels.calls, std::vector<std::string>{"save takes " + level.string()});

    // The second save goes to the same file without asking; an older backup makes way for the old file.
    WriteFile(maps / "level.bak", "older");
    window->OnSaveMap();
    EXPECT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(ReadFile(maps / "level.bak"), first);
    EXPECT_TRUE(fs::exists(level));
    EXPECT_EQ(prompt.Unanswered(), 0);
}

// An answer the save cannot write as the file named is refused with a box and the question comes again; a
// cancel then leaves the map unsaved. A folder, or nothing but the suffix after its last "/", would be
// written as "<folder>/.map". The engine cannot write and read back as typed: "\", a folder separator in the
// game's paths (sub\b.map would be written as sub/b.map), "*" and "?", wildcards there (the map could never
// be opened again), a name whose temporary file is longer than the file system takes (counted in bytes), and
// text no file name can hold.
TEST_F(MainWindowMapRoadsTest, SaveAsRefusesAFolderANamelessAnswerOrANameItCannotWriteAsTypedAndAsksAgain) {
    fs::create_directory(maps / "sub");
    const QString nameless = QStringLiteral("\nnames no map file, please enter a file name to save the map.");
    const QString unwritable = QStringLiteral("\ncannot be written under this name: ");
    const std::string longest(247, 'x');  // + ".map.tmp": 255 bytes, the most a name may have
    // 83 characters, but three bytes each: 257 bytes with ".map.tmp".
    std::string cjk;
    for (int i = 0; i < 83; ++i) cjk += "地";
    // A name too long says what made it so: the ".tmp" of the save (with the ".map" it appends where none is).
    const auto tooLong = [](const char* suffix, int bytes) {
        return QStringLiteral("the name with the \"%1\" the editor appends (%2 bytes) is longer than the file system's "
                              "255 bytes.\nPlease enter another name.")
            .arg(QLatin1String(suffix))
            .arg(bytes);
    };
    const struct {
        QString answer, text;  // the box's text begins with the answer and this
        QString rest;          // and, where given, ends with this
    } cases[] = {
        {Q(maps.Path()), nameless, {}},
        {Q(maps.Path()) + QStringLiteral("/"), nameless, {}},
        {Q(maps / "sub"), nameless, {}},
        {Q(maps / "sub") + QStringLiteral("/"), nameless, {}},
        {Q(maps / ".map"), nameless, {}},
        {Q(maps / "sub" / ".map"), nameless, {}},
        {Q(maps / "sub") + QStringLiteral("\\b.map"), unwritable, {}},
        {Q(maps / "wild*.map"), unwritable, {}},
        {Q(maps / "what?.map"), unwritable, {}},
        {Q(maps / (longest + "x.map")), unwritable, tooLong(".tmp", 256)},
        {Q(maps / (longest + "x")), unwritable, tooLong(".map.tmp", 256)},
        {Q(maps / (cjk + ".map")), unwritable, tooLong(".tmp", 257)},
        {Q(maps / "x") + QChar(0xD800) + QStringLiteral(".map"), unwritable, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        prompt.Clear();
        prompt.PushFile(c.answer);
        prompt.PushDefault();
        prompt.PushFile(Q(maps / "named"));
        window->OnSaveMapAs();
        ASSERT_EQ(prompt.Records().size(), 3u);
        EXPECT_EQ(prompt.Records()[0].kind, Kind::File);
        EXPECT_EQ(prompt.Records()[1].kind, Kind::Box);
        EXPECT_EQ(prompt.Records()[1].caption, QStringLiteral("Save Map Error!"));
        if (c.text == nameless)
            EXPECT_EQ(prompt.Records()[1].text, c.answer + nameless);
        else
            EXPECT_TRUE(prompt.Records()[1].text.startsWith(c.answer + c.text) &&
                        prompt.Records()[1].text.endsWith(c.rest))
                << prompt.Records()[1].text.toStdString();
        EXPECT_EQ(prompt.Records()[2].kind, Kind::File);
        EXPECT_EQ(prompt.Records()[2].objectName, QStringLiteral("Save Map as..."));
        EXPECT_EQ(window->GetMapPath(), (maps / "named.map").string());
        EXPECT_EQ(window->GetRecentFiles().front(), Q(maps / "named.map"));
        EXPECT_EQ(MapRoadsFolderNames(maps.Path()), (std::set<std::string>{"named.map", "sub"}));
        EXPECT_TRUE(MapRoadsFolderNames(maps / "sub").empty());
        fs::remove(maps / "named.map");
        fs::remove(maps / "named.bak");
    }
    // Refused, then cancelled: nothing written, the map keeps its path and the recent list stays.
    const QStringList recent = window->GetRecentFiles();
    prompt.Clear();
    prompt.PushFile(Q(maps / "sub") + QStringLiteral("/"));
    prompt.PushDefault();
    window->OnSaveMapAs();
    EXPECT_EQ(prompt.Records().size(), 3u);
    EXPECT_EQ(prompt.Unanswered(), 1);
    EXPECT_EQ(window->GetMapPath(), (maps / "named.map").string());
    EXPECT_EQ(window->GetRecentFiles(), recent);
    EXPECT_EQ(MapRoadsFolderNames(maps.Path()), std::set<std::string>{"sub"});
    EXPECT_TRUE(MapRoadsFolderNames(maps / "sub").empty());

    // The longest name the file system takes is written.
    prompt.Clear();
    prompt.PushFile(Q(maps / longest));
    window->OnSaveMapAs();
    EXPECT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(MapRoadsFolderNames(maps.Path()), (std::set<std::string>{longest + ".map", "sub"}));
}

// Save As refuses ".map" as an answer, but a map opened from a file of that name is the user's file: Save
// writes it back there, keeping the old file as its backup, and asks nothing.
TEST_F(MainWindowMapRoadsTest, SaveWritesAMapBackToTheFileNamedDotMapItWasOpenedFrom) {
    SaveAs("made.map");
    fs::rename(maps / "made.map", maps / ".map");
    ASSERT_TRUE(window->LoadMap(Q(maps / ".map")));
    const std::string opened = ReadFile(maps / ".map");
    World().SetWorldFlags(CMatVector2(20.5f, 30.5f), CGdWorld::FLAG_BLOCK);
    prompt.Clear();
    window->OnSaveMap();
    EXPECT_TRUE(prompt.Records().empty());
    EXPECT_EQ(window->GetMapPath(), (maps / ".map").string());
    EXPECT_TRUE(ReadFile(maps / ".map") != opened);
    EXPECT_TRUE(ReadFile(maps / ".bak") == opened);
    EXPECT_FALSE(fs::exists(maps / ".map.tmp"));
}

// A file name is the file system's (UTF-8 bytes), not a text of the game's code page: a map saved under a
// name outside the code page is the file the user named, on disk, in the title, in the recent list and in the
// names of its exports, and it opens again from the dialog, from the recent list and after a restart. Two
// names the code page would both spell "K\xE4rte_??" stay two files.
TEST_F(MainWindowMapRoadsTest, AMapNameOutsideTheCodePageIsTheFileWrittenOpenedListedAndShown) {
    const std::vector<std::string> names = {"Kärte_Öl", "Карта_мира", "Kärte_地图"};
    std::vector<std::string> shots;
    auto previous =
        CEdCameraManager::SetRenderToFile([&shots](CVisMain&, CVisCameraController&, const std::string& path,
                                                   uint32_t, uint32_t) { shots.push_back(path); });
    std::set<std::string> written;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const QString typed = QString::fromUtf8(name.c_str());
        const fs::path map = maps / (name + ".map");
        window->OnCreateMap(256, 256);
        SaveAs(name);
        written.insert({name + ".map"});
        EXPECT_EQ(window->GetMapPath(), map.string());
        EXPECT_EQ(MapRoadsFolderNames(maps.Path()), written);
        const QString title =
            QStringLiteral("Korvath 2 Emberfall Editor - ") + Q(map) + QStringLiteral(" [256x256]");
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_EQ(window->GetRecentFiles().front(), Q(map));
        EXPECT_EQ(MapRoadsRecentMenuText(*window, 0), QStringLiteral("&1 ") + typed + QStringLiteral(".map"));
        EXPECT_EQ(panels.calls.back(), "save takes " + map.string());
        // Saved again, the old file is the backup under the same name.
        window->OnSaveMap();
        written.insert(name + ".bak");
        EXPECT_EQ(MapRoadsFolderNames(maps.Path()), written);

        // The exports are proposed and written under the map's name.
        prompt.PushFile(QString());
        window->OnExportMinimap();
        EXPECT_EQ(prompt.Last().startFolder, Q(maps / (name + "_minimap.png")));
        prompt.PushFile(Q(maps / (name + "_heightmap_export.png")));
        window->OnExportHeightmap();
        EXPECT_EQ(prompt.Last().startFolder, typed + QStringLiteral("_heightmap_export.png"));
        written.insert(name + "_heightmap_export.png");
        EXPECT_EQ(MapRoadsFolderNames(maps.Path()), written);
        window->OnCameraTopDownView();
        EXPECT_EQ(shots.back(), map.string() + "_0.png");

        // Opened from the dialog and from the recent list; the question before a changed map goes names it.
        window->OnCreateMap(256, 256);
        prompt.PushFile(Q(map));
        window->OnLoadMap();
        EXPECT_EQ(window->GetMapPath(), map.string());
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_EQ(panels.calls.back(), "takes " + map.string());
        window->OnCreateMap(256, 256);
        window->OnOpenRecentFile(0);
        EXPECT_EQ(window->GetMapPath(), map.string());
        CEdUndoRedoManager::GetInstance().Push(std::make_unique<CMarkEntry>());
        prompt.PushButton(2);
        window->OnLoadMap();
        EXPECT_EQ(prompt.Last().text, QStringLiteral("Save changes to ") + typed + QStringLiteral(".map?"));
    }
    CEdCameraManager::SetRenderToFile(std::move(previous));
    EXPECT_EQ(prompt.Unanswered(), 0);
    prompt.PushFile(Q(maps / "Kärte_天空"));
    window->OnSaveMapAs();
    written.insert("Kärte_天空.map");
    EXPECT_EQ(MapRoadsFolderNames(maps.Path()), written);

    // The recent list comes back after a restart and opens the file it names.
    window->OnCreateMap(256, 256);
    const QStringList recent = window->GetRecentFiles();
    ASSERT_EQ(recent.size(), 4);
    window->SetMapPanels(nullptr);
    window->close();
    window.reset();
    CBaseSingleton::DestroyAll();
    Open();
    window->SetMapPanels(&panels);
    EXPECT_EQ(window->GetRecentFiles(), recent);
    window->OnOpenRecentFile(3);
    EXPECT_EQ(window->GetMapPath(), (maps / (names[0] + ".map")).string());
    EXPECT_EQ(MapRoadsFolderNames(maps.Path()), written);
}

// The recent list of an earlier version holds the path as its code-page bytes read (the file on disk is named
// by those bytes): the entry still opens that file, shows as it was typed, and Save writes to that file.
TEST_F(MainWindowMapRoadsTest, ACodePageNameAnEarlierVersionWroteStillOpensFromTheRecentList) {
    SaveAs("old.map");
    const std::string bytes = (maps / "K\xE4rte.map").string();
    fs::rename(maps / "old.map", bytes);
    const QString entry = QString::fromLatin1(bytes.c_str());
    window->SetMapPanels(nullptr);
    window->close();
    window.reset();
    CBaseSingleton::DestroyAll();
    Settings().setValue(QStringLiteral("editor/applicationSettings/lru0"), entry);
    Open();
    window->SetMapPanels(&panels);
    ASSERT_EQ(window->GetRecentFiles(), QStringList{entry});
    EXPECT_EQ(MapRoadsRecentMenuText(*window, 0), QStringLiteral("&1 K\u00E4rte.map"));
    window->OnOpenRecentFile(0);
    EXPECT_EQ(window->GetMapPath(), bytes);
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Korvath 2 Emberfall Editor - ") + entry + QStringLiteral(" [256x256]"));
    window->OnSaveMap();
    EXPECT_EQ(MapRoadsFolderNames(maps.Path()), (std::set<std::string>{"K\xE4rte.bak", "K\xE4rte.map"}));
    EXPECT_EQ(window->GetRecentFiles(), QStringList{entry});
}

// The data root (the working directory) in a folder named outside the code page: the file dialogs answer
// absolute paths through it, and every road writes and reads the file they name.
class MainWindowForeignRootTest : public MainWindowFixture {
protected:
    static void SetUpTestSuite() {
        s_Root = new TestTempDir;
        fs::create_directory(ForeignRoot());
        fs::copy(MainWindowSampleRoot(), ForeignRoot(), fs::copy_options::recursive);
    }
    static fs::path ForeignRoot() { return s_Root->Path() / "Daten_Kärte_данные_数据"; }
    MainWindowForeignRootTest() {
        fs::current_path(ForeignRoot());
        Open();
        window->SetMapPanels(&panels);
    }
    ~MainWindowForeignRootTest() override { window->SetMapPanels(nullptr); }

    CEdScriptedPrompt prompt;
    CRecordingPanels panels;
};

TEST_F(MainWindowForeignRootTest, MapsAndHeightMapsAreWrittenAndReadInADataRootNamedOutsideTheCodePage) {
    const fs::path folder = ForeignRoot() / "addon1" / "map";
    for (const std::string name : {"level", "Kärte_地图"}) {
        SCOPED_TRACE(name);
        const fs::path map = folder / (name + ".map");
        window->OnCreateMap(256, 256);
        prompt.PushFile(Q(map));
        window->OnSaveMapAs();
        EXPECT_EQ(prompt.Last().startFolder, QStringLiteral("addon1/map/"));
        ASSERT_TRUE(fs::exists(map));
        EXPECT_EQ(window->GetMapPath(), map.string());
        window->OnCreateMap(256, 256);
        prompt.PushFile(Q(map));
        window->OnLoadMap();
        // The dialog starts in the folder of the last map opened.
        EXPECT_EQ(prompt.Last().startFolder, Q(folder) + QStringLiteral("/"));
        EXPECT_EQ(window->GetMapPath(), map.string());
        EXPECT_EQ(window->windowTitle(),
                  QStringLiteral("Korvath 2 Emberfall Editor - ") + Q(map) + QStringLiteral(" [256x256]"));
    }
    // A height map exported and imported again under a name outside the code page.
    const fs::path picture = folder / "Höhe_Высота_高度.png";
    prompt.PushFile(Q(picture));
    window->OnExportHeightmap();
    ASSERT_TRUE(fs::exists(picture));
    prompt.PushDialog(QDialog::Accepted,
                      [&](QDialog& dialog) { static_cast<QFileDialog&>(dialog).selectFile(Q(picture)); });
    window->OnLoadHeightMap();
    const CEdUndoRedoBase* entry = CEdUndoRedoManager::GetInstance().GetUndoEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetLabel(), "Undo load heighmap");
    EXPECT_EQ(prompt.Unanswered(), 0);
}

TEST_F(MainWindowMapRoadsTest, APathHoldingMapSomewhereGetsNoSuffixAndItsBackupCutsAtTheLastMap) {
    SaveAs("level.mapx");
    ASSERT_TRUE(fs::exists(maps / "level.mapx"));
    window->OnSaveMap();
    EXPECT_TRUE(fs::exists(maps / "level.bak"));
}

TEST_F(MainWindowMapRoadsTest, TheOpenedRevisionPlusOneIsWrittenByEverySaveOfTheRunAlsoAfterNew) {
    SaveAs("five.map");
    std::string bytes = ReadFile(maps / "five.map");
    bytes[12] = 5;
    WriteFile(maps / "five.map", bytes);
    ASSERT_TRUE(window->LoadMap(Q(maps / "five.map")));
    EXPECT_EQ(window->GetChunkRevision(), 5u);
    window->OnSaveMap();
    EXPECT_EQ(HeaderRevision(maps / "five.map"), 6u);
    window->OnSaveMap();
    EXPECT_EQ(HeaderRevision(maps / "five.map"), 6u);
    window->OnCreateMap(256, 256);
    SaveAs("after_new.map");
    EXPECT_EQ(HeaderRevision(maps / "after_new.map"), 6u);
}

TEST_F(MainWindowMapRoadsTest, RoundTripKeepsHeightsAndSizeAndEmptiesTheUndoList) {
    window->OnCreateMap(512, 256);
    SetHeights([](uint32_t c, uint32_t r) { return float((c * 7 + r * 3) % 40); });
    CEdUndoRedoManager::GetInstance().Push(new CMarkEntry);
    SaveAs("trip");
    const std::vector<float> heights(World().GetHeightField().GetSamples(),
                                     World().GetHeightField().GetSamples() + 512 * 256);
    const CLogMinimap saved = LogType().GetMapInfo().GetMinimap();
    panels.calls.clear();

    window->OnCreateMap(256, 256);
    ASSERT_TRUE(window->LoadMap(Q(maps / "trip.map")));
    EXPECT_EQ(World().GetWorldSizeX(), 512);
    EXPECT_EQ(World().GetWorldSizeY(), 256);
    EXPECT_TRUE(std::equal(heights.begin(), heights.end(), World().GetHeightField().GetSamples()));
    EXPECT_FALSE(CEdUndoRedoManager::GetInstance().CanUndo());
    EXPECT_EQ(LogType().GetMapInfo().GetMinimap(), saved);
    EXPECT_EQ(window->GetMapPath(), (maps / "trip.map").string());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvath 2 Emberfall Editor - ") + Q(maps / "trip.map") +
                                         QStringLiteral(" [512x256]"));
    EXPECT_EQ(panels.calls, std::vector<std::string>{"entities"});
}

// The menu fills the dialog from the map in the view; what it saves is written with the map and comes back
// in the dialog once the map is opened again.
TEST_F(MainWindowMapRoadsTest, LevelSettingsSavedInTheDialogComeBackWithTheOpenedMap) {
    auto* dialog = dynamic_cast<CEdLevelConfigMask*>(window->GetDialog(CMainWindow::kDialogLevelConfig));
    ASSERT_NE(dialog, nullptr);
    const auto line = [dialog](const char* name) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); };
    const auto combo = [dialog] { return dialog->findChild<QComboBox*>(QStringLiteral("m_pMapType")); };
    const auto spin = [dialog](const char* name) { return dialog->findChild<QSpinBox*>(QString::fromLatin1(name)); };
    const auto loading = [dialog] { return dialog->findChild<QPlainTextEdit*>(QStringLiteral("m_pLoadingText")); };
    LogType().GetMapInfo().SetSaveGameName("from the map");
    Action("m_pEditLevelConfig")->trigger();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(line("m_pMapNameSavegame")->text(), QStringLiteral("from the map"));
    EXPECT_EQ(combo()->currentIndex(), 1);

    combo()->setCurrentIndex(2);
    line("m_pMapNameSavegame")->setText(QStringLiteral("Save name"));
    line("m_pMapNameIngame")->setText(QStringLiteral("In-game name"));
    loading()->setPlainText(QStringLiteral("Loading\nsecond line"));
    spin("m_pCoopMinLevel")->setValue(5);
    spin("m_pCoopMaxLevel")->setValue(25);
    line("m_pIntro")->setText(QStringLiteral("sound/00_music/intro.ogg"));
    line("m_pPlatform")->setText(QStringLiteral("sound/00_music/loop.ogg"));
    line("m_pDayClose")->setText(QStringLiteral("sound/atmo/day.wav"));
    line("m_pNightClose")->setText(QStringLiteral("sound/atmo/night.wav"));
    dialog->findChild<QPushButton*>(QStringLiteral("m_pSave"))->click();
    EXPECT_FALSE(dialog->isVisible());
    SaveAs("levels");

    window->OnCreateMap(256, 256);
    Action("m_pEditLevelConfig")->trigger();
    EXPECT_TRUE(line("m_pMapNameSavegame")->text().isEmpty());
    dialog->OnCancel();
    ASSERT_TRUE(window->LoadMap(Q(maps / "levels.map")));
    Action("m_pEditLevelConfig")->trigger();
    EXPECT_EQ(combo()->currentIndex(), 2);
    EXPECT_EQ(line("m_pMapNameSavegame")->text(), QStringLiteral("Save name"));
    EXPECT_EQ(line("m_pMapNameIngame")->text(), QStringLiteral("In-game name"));
    EXPECT_EQ(loading()->toPlainText(), QStringLiteral("Loading\nsecond line"));
    EXPECT_EQ(spin("m_pCoopMinLevel")->value(), 5);
    EXPECT_EQ(spin("m_pCoopMaxLevel")->value(), 25);
    EXPECT_EQ(line("m_pIntro")->text(), QStringLiteral("sound/00_music/intro.ogg"));
    EXPECT_EQ(line("m_pPlatform")->text(), QStringLiteral("sound/00_music/loop.ogg"));
    EXPECT_EQ(line("m_pDayClose")->text(), QStringLiteral("sound/atmo/day.wav"));
    EXPECT_EQ(line("m_pNightClose")->text(), QStringLiteral("sound/atmo/night.wav"));
    dialog->OnCancel();
}

TEST_F(MainWindowMapRoadsTest, TheCutscenePanelSavesTakesBesideTheMapAndListsThemWhenItOpens) {
    window->SetMapPanels(nullptr);
    CEdSequenceEdit& cutscenes = *window->GetSequenceEdit();
    std::map<std::string, std::vector<float>> times;
    for (const char* name : {"outro", "intro"}) {
        prompt.PushText(QString::fromLatin1(name));
        cutscenes.OnInsertTake();
        for (float x : {20.0f, 60.0f}) {
            View().GetCameraManager()->GetCurrentController()->SetPosition(CMatVector3(x, 30.0f, 40.0f));
            cutscenes.RecordKeyFromCamera();
        }
        for (const auto& key : cutscenes.GetCurrentTake()->GetSourceTrack()->GetKeyFrames())
            times[name].push_back(key.time);
        ASSERT_EQ(times[name].size(), 2u);
    }
    SaveAs("level");
    EXPECT_TRUE(fs::exists(maps / "level" / "Camera" / "intro.tak"));
    EXPECT_TRUE(fs::exists(maps / "level" / "Camera" / "outro.tak"));

    window->OnCreateMap(256, 256);
    EXPECT_EQ(cutscenes.m_pListTakes->topLevelItemCount(), 0);
    prompt.PushFile(Q(maps / "level.map"));
    window->OnLoadMap();
    ASSERT_EQ(cutscenes.m_pListTakes->topLevelItemCount(), 2);
    const CVisTrackCameraController& track = *View().GetCameraManager()->GetTrackController();
    for (const auto& [name, expected] : times) {
        ASSERT_NE(track.GetTake(name), nullptr) << name;
        std::vector<float> loaded;
        for (const auto& key : track.GetTake(name)->GetSourceTrack()->GetKeyFrames()) loaded.push_back(key.time);
        EXPECT_EQ(loaded, expected) << name;
    }
}

TEST_F(MainWindowMapRoadsTest, TheSavedMinimapIsTheLitTerrainWithItsLastRowAndColumnRepeated) {
    window->OnCreateMap(256, 256);
    SetHeights([](uint32_t c, uint32_t r) { return float((c * c + r) % 17); });
    SaveAs("mini");
    const CLogMinimap& minimap = LogType().GetMapInfo().GetMinimap();
    ASSERT_EQ(minimap.GetWidth(), 256u);
    ASSERT_EQ(minimap.GetHeight(), 256u);
    const CGeoHeightField& field = World().GetHeightField();
    const CTrnMain& terrain = View().GetVisMain()->GetTerrain()->GetMain();
    const float l = 1.0f / std::sqrt(3.0f);
    auto expected = [&](uint32_t x, uint32_t y) {
        // One texel per cell; image rows run against z.
        const float gx = float(x) + 0.5f, gz = 255.0f - (float(y) + 0.5f);
        const CMatVector3 n = field.GetNormal(uint32_t(gx), uint32_t(gz));
        const float s = std::fabs((n.x + n.y + n.z) * l);
        const CMatVector3 c = terrain.GetTerrainColor(gx, gz);
        auto channel = [s](float v) { return uint32_t(std::min(255.0f, v * s * 255.0f)); };
        return 0xFF000000u | channel(c.x) << 16 | channel(c.y) << 8 | channel(c.z);
    };
    for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {17, 40}, {254, 254}, {100, 3}})
        EXPECT_EQ(minimap.GetTexel(x, y), expected(x, y)) << x << "," << y;
    for (uint32_t i = 0; i < 255; ++i) {
        EXPECT_EQ(minimap.GetTexel(255, i), minimap.GetTexel(254, i));
        EXPECT_EQ(minimap.GetTexel(i, 255), minimap.GetTexel(i, 254));
    }
    EXPECT_EQ(minimap.GetTexel(255, 255), minimap.GetTexel(254, 254));
}

TEST_F(MainWindowMapRoadsTest, AFileThatIsNoMapShowsTheBoxAndKeepsTheMapCaptionAndUndoList) {
    SaveAs("kept");
    CEdUndoRedoManager::GetInstance().Push(new CMarkEntry);
    const QString caption = window->windowTitle();
    const CLogTypeBase* before = View().GetLogType();
    WriteFile(maps / "bad.map", "this is text, not a map\n");
    EXPECT_FALSE(window->LoadMap(Q(maps / "bad.map")));
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Load Map Error"));
    EXPECT_EQ(prompt.Last().boxKind, CEdPrompt::EBoxKind::Warning);
    EXPECT_FALSE(prompt.Last().text.isEmpty());
    EXPECT_EQ(View().GetLogType(), before);
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(window->GetMapPath(), (maps / "kept.map").string());
    EXPECT_TRUE(CEdUndoRedoManager::GetInstance().CanUndo());
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetState(), 8u);
}

TEST_F(MainWindowMapRoadsTest, AMapThatCannotBeOpenedLeavesTheEditedMapWithItsUndoListPathAndCaption) {
    SaveAs("edited");
    const std::string whole = ReadFile(maps / "edited.map");
    // An edit after the save, undoable.
    auto edit = std::make_unique<CEdUndoRedoModifyTerrain>("Undo raise");
    edit->AddHeight(40, 50, World().GetHeightField().GetSample(40, 50), 1);
    CGdWorldGrid grid;
    World().GetGridAccess(grid);
    grid.SetHeight({40.0f, 50.0f}, 12.5f);
    World().Commit(grid);
    CEdUndoRedoManager::GetInstance().Push(edit.release());
    const CLogTypeBase* before = View().GetLogType();
    const QString caption = window->windowTitle();
    const QStringList recent = window->GetRecentFiles();
    panels.calls.clear();

    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    const std::vector<std::pair<const char*, std::string>> files = {
        {"random bytes", noise},
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"header only", whole.substr(0, 20)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteFile(maps / "other.map", bytes);
        prompt.PushButton(1);  // the changed map may go: "Discard"
        prompt.PushFile(Q(maps / "other.map"));
        window->OnLoadMap();
        ASSERT_EQ(prompt.Last().kind, Kind::Box);
        EXPECT_EQ(prompt.Last().boxKind, CEdPrompt::EBoxKind::Warning);
        EXPECT_EQ(prompt.Last().caption, QStringLiteral("Load Map Error"));
        EXPECT_FALSE(prompt.Last().text.isEmpty());
        EXPECT_EQ(View().GetLogType(), before);
        EXPECT_EQ(World().GetWorldSizeX(), 256);
        EXPECT_EQ(World().GetHeightField().GetSample(40, 50), 12.5f);
        EXPECT_TRUE(CEdUndoRedoManager::GetInstance().CanUndo());
        EXPECT_EQ(window->GetMapPath(), (maps / "edited.map").string());
        EXPECT_EQ(window->windowTitle(), caption);
        EXPECT_EQ(window->GetRecentFiles(), recent);
        EXPECT_EQ(window->GetChunkRevision(), 0u);
        EXPECT_EQ(CGdIdAdministration::GetInstance().GetState(), 8u);
        EXPECT_TRUE(panels.calls.empty());
    }
    // The kept undo list still works on the kept map.
    CEdUndoRedoManager::GetInstance().Undo();
    EXPECT_EQ(World().GetHeightField().GetSample(40, 50), 0.0f);
}

// A map read whole whose visualisation cannot be made has already replaced the edited map in the view: the
// editor then goes on with a new map, not with the old map's path, caption and undo list over no map, and the
// next open works as ever.
TEST_F(MainWindowMapRoadsTest, AMapThatCannotBeShownLeavesANewMapNotTheOldOnesPathOverNone) {
    SaveAs("edited");
    fs::copy_file(maps / "edited.map", maps / "shown.map");
    auto edit = std::make_unique<CEdUndoRedoModifyTerrain>("Undo raise");
    edit->AddHeight(40, 50, World().GetHeightField().GetSample(40, 50), 1);
    CEdUndoRedoManager::GetInstance().Push(edit.release());
    const QStringList recent = window->GetRecentFiles();
    // The opened map's grass fails; the new map's has none.
    int grasses = 0;
    CVisTerrain::SetGrassFactory([&grasses](CGdWorld&) -> std::unique_ptr<IVisGrassVisual> {
        if (grasses++ == 0) throw std::length_error("the grass window does not fit");
        return nullptr;
    });
    prompt.PushButton(1);  // "Discard"
    prompt.PushFile(Q(maps / "shown.map"));
    window->OnLoadMap();
    CVisTerrain::SetGrassFactory({});
    EXPECT_GE(grasses, 2);
    ASSERT_EQ(prompt.Last().kind, Kind::Box);
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Load Map Error"));
    EXPECT_TRUE(prompt.Last().text.contains(QStringLiteral("the grass window does not fit")));
    ASSERT_NE(View().GetLogType(), nullptr);
    ASSERT_NE(View().GetVisMain(), nullptr);
    EXPECT_EQ(World().GetWorldSizeX(), 256);
    EXPECT_TRUE(window->GetMapPath().empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvath 2 Emberfall Editor - New Map  [256x256]"));
    EXPECT_FALSE(CEdUndoRedoManager::GetInstance().CanUndo());
    EXPECT_EQ(window->GetRecentFiles(), recent);
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetState(), 8u);
    View().OnDrawTimer();
    // Nothing changed asks nothing before the next open, which shows the map.
    prompt.Clear();
    prompt.PushFile(Q(maps / "shown.map"));
    window->OnLoadMap();
    EXPECT_EQ(window->GetMapPath(), (maps / "shown.map").string());
    ASSERT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(prompt.Last().kind, Kind::File);
}

TEST_F(MainWindowMapRoadsTest, CriticalReportsWhileLoadingAreListedAndTheEditorStaysOpen) {
    CGdWater::SWaterData data;
    data.Level = 5.0f;
    SetHeights([](uint32_t c, uint32_t r) { return (c > 60 && c < 80 && r > 60 && r < 80) ? 0.0f : 10.0f; });
    CreateWater({70.0f * 1.4f, 0.0f, 70.0f * 1.4f}, data, 5);
    SaveAs("damaged");
    // The water's record gets a category no class reads.
    FmtCnkFile file = FmtCnkReadFile(ReadFile(maps / "damaged.map"));
    std::vector<FmtCnkChunk> chunks;
    bool damaged = false;
    for (const FmtCnkReadChunk& read : file.chunks) {
        if (read.id == 0) break;
        FmtCnkChunk chunk;
        chunk.id = read.id;
        chunk.key = read.key;
        chunk.version = read.version;
        chunk.payload = read.payload;
        if (!damaged && chunk.payload.size() >= 8 && chunk.payload.compare(0, 4, std::string("\x0d\0\0\0", 4)) == 0) {
            chunk.payload[0] = char(200);
            damaged = true;
        }
        chunks.push_back(chunk);
    }
    ASSERT_TRUE(damaged);
    chunks.push_back(FmtCnkChunk{});
    WriteFile(maps / "damaged.map", FmtCnkWriteFile(file.header, chunks));
    boxes.Clear();

    EXPECT_FALSE(window->LoadMap(Q(maps / "damaged.map")));
    // No critical box reached the user; the report is listed once, and the box says why the map failed.
    EXPECT_TRUE(boxes.Requests().empty());
    ASSERT_NE(window->GetLoadReportList(), nullptr);
    EXPECT_TRUE(window->GetLoadReportList()->isVisible());
    const QString expectedReport = QStringLiteral("unhandled category (Category: 200)");
    EXPECT_EQ(window->GetLoadReportList()->findChildren<QTreeWidget*>().front()->topLevelItemCount(), 1);
    EXPECT_TRUE(window->GetLoadReportList()->findChildren<QTreeWidget*>().front()->topLevelItem(0)->text(0).contains(
        expectedReport));
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Load Map Error"));
    EXPECT_EQ(World().GetWorldSizeX(), 256);

    // Each report shows whole (the form's 300 pixels cut one at "height fiel…" until the window was widened): the
    // window is as wide as its longest line needs, the screen allowing, and as high as its rows need; nothing
    // scrolls or ends in "…".
    CEdListView& report = *window->GetLoadReportList();
    QTreeWidget& rows = *report.m_pListView;
    const QTreeWidgetItem& row = *rows.topLevelItem(0);
    const QRect cell = rows.visualItemRect(&row);
    const int margins = 2 * (rows.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &rows) + 1);
    for (const QString& line : row.text(0).split(QLatin1Char('\n')))
        EXPECT_LE(rows.fontMetrics().horizontalAdvance(line) + margins, cell.width()) << line.toStdString();
    const QRect text = rows.fontMetrics().boundingRect(QRect(0, 0, cell.width() - margins, 100000),
                                                       Qt::TextWordWrap, row.text(0));
    EXPECT_LE(text.height(), cell.height());
    EXPECT_TRUE(rows.viewport()->rect().contains(cell));
    EXPECT_EQ(rows.horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(report.screen()->availableGeometry().contains(report.frameGeometry()));
}

// A grass visual that, at every frame, builds a box upside down, as a grass layer of a damaged map does: the
// box reports through the critical-error reporter. Counts its frames.
class CUpsideDownGrass : public IVisGrassVisual {
public:
    explicit CUpsideDownGrass(int& frames) : m_Frames(frames) {}
    void SetVisible(bool) override {}
    void RebuildAll() override {}
    void Update(const CMatMatrix43&) override {
        ++m_Frames;
        const CGeoAABox box(CMatVector3(0.0f, 2.0f, 0.0f), CMatVector3(1.0f, -2.0f, 1.0f));
        (void)box;
    }

private:
    int& m_Frames;
};

// A report raised in a frame of a map read from a file comes from the map's data: it is listed with the load's,
// and the box a user would answer with its default (Cancel: the process ends) never shows; the editor draws on,
// and saves. In a frame of a map the editor made itself the same report is a fault of the program: its box
// shows.
TEST_F(MainWindowMapRoadsTest, AReportInAFrameOfAMapFromAFileIsListedAndTheEditorGoesOn) {
    SaveAs("drawn");
    boxes.Clear();
    boxes.SetAnswer(os::CloseAnswer(os::MessageBoxButtons::RetryCancel));
    int frames = 0;
    CVisTerrain::SetGrassFactory(
        [&frames](CGdWorld&) -> std::unique_ptr<IVisGrassVisual> { return std::make_unique<CUpsideDownGrass>(frames); });
    struct SGrassFactoryReset {
        ~SGrassFactoryReset() { CVisTerrain::SetGrassFactory({}); }
    } reset;
    ASSERT_TRUE(window->LoadMap(Q(maps / "drawn.map")));
    EXPECT_EQ(window->GetLoadReportList(), nullptr);  // the load itself raised nothing
    for (int i = 0; i < 3; ++i) View().OnDrawTimer();
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(boxes.Requests().empty());
    ASSERT_NE(window->GetLoadReportList(), nullptr);
    EXPECT_TRUE(window->GetLoadReportList()->isVisible());
    EXPECT_EQ(window->GetLoadReportList()->windowTitle(), QStringLiteral("Errors in the map"));
    const QTreeWidget* rows = window->GetLoadReportList()->findChildren<QTreeWidget*>().front();
    // The same report of three frames is one row.
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    EXPECT_TRUE(rows->topLevelItem(0)->text(0).contains(QStringLiteral("Maximum is smaller than minimum")));
    EXPECT_EQ(rows->topLevelItem(0)->text(1), QStringLiteral("drawing"));

    // The editor goes on: the map is saved and opens again.
    prompt.PushFile(Q(maps / "drawn-again.map"));
    window->OnSaveMapAs();
    EXPECT_TRUE(fs::exists(maps / "drawn-again.map"));
    EXPECT_TRUE(window->LoadMap(Q(maps / "drawn-again.map")));
    View().OnDrawTimer();
    EXPECT_EQ(frames, 4);
    EXPECT_TRUE(boxes.Requests().empty());

    // A new map is the editor's own.
    boxes.SetAnswer(os::MessageBoxAnswer::Ignore);
    window->OnCreateMap(256, 256);
    View().OnDrawTimer();
    EXPECT_EQ(frames, 5);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Critical Error");
}

// Maps from elsewhere whose values once opened cleanly and ended the editor at its first frame (a grass layer
// below height 0, whose sector boxes stood upside down; a music zone whose box spans ±3e38), as the map_open
// corpus keeps them: each opens through File › Load map, what no map holds reported where it is read, and its
// frames draw without a critical report.
TEST_F(MainWindowMapRoadsTest, MapsWhoseValuesEndedTheEditorAFrameLaterOpenAndDrawWithoutAReport) {
    for (const char* input : {"grass-height-scale-negative-ends-editor", "music-zone-huge-box-ends-editor"}) {
        SCOPED_TRACE(input);
        const std::string bytes = ReadFile(fs::path(KV2_FUZZ_CORPUS) / "map_open" / input);
        // The target's selector 0: the whole map follows.
        ASSERT_GT(bytes.size(), 1u);
        ASSERT_EQ(bytes[0], '\0');
        WriteFile(maps / "elsewhere.map", bytes.substr(1));
        prompt.PushFile(Q(maps / "elsewhere.map"));
        window->OnLoadMap();
        ASSERT_EQ(window->GetMapPath(), (maps / "elsewhere.map").string());
        boxes.Clear();
        for (int frame = 0; frame < 3; ++frame) View().OnDrawTimer();
        std::vector<std::string> reports;
        for (const os::MessageBoxRequest& request : boxes.Requests()) reports.push_back(request.text);
        EXPECT_EQ(reports, std::vector<std::string>{});
        if (QWidget* list = window->GetLoadReportList()) list->hide();
    }
}

TEST_F(MainWindowMapRoadsTest, OpenRoadsStartFolderMissingFilesAndRecentEntries) {
    // A new map without recent files starts in the product's map folder; Cancel ends the road.
    prompt.PushFile(QString());
    window->OnLoadMap();
    EXPECT_EQ(prompt.Last().filter, QStringLiteral("*.map"));
    EXPECT_EQ(prompt.Last().startFolder,
              QString::fromStdString(CEdProductHub::GetInstance().GetProductFolder() + "/map/"));
    EXPECT_FALSE(CFsFileSystem::GetInstance().HasFallbackDirectory());

    SaveAs("first.map");
    prompt.PushFile(Q(maps / "missing.map"));
    window->OnLoadMap();
    EXPECT_EQ(prompt.Records()[prompt.Records().size() - 2].startFolder, Q(maps.Path()) + QStringLiteral("/"));
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("File not found!"));

    prompt.PushFile(Q(maps / "first.map"));
    window->OnLoadMap();
    EXPECT_EQ(panels.calls.back(), "takes " + (maps / "first.map").string());

    // A recent entry deleted on disk: the box, and the map stays.
    fs::remove(maps / "first.map");
    const CLogTypeBase* before = View().GetLogType();
    window->OnOpenRecentFile(0);
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Load Map Error"));
    EXPECT_EQ(prompt.Last().text, Q(maps / "first.map") + QStringLiteral("\nwas not found."));
    EXPECT_EQ(View().GetLogType(), before);
}

// The engine reads "\\" as a folder separator and "*", "?" as wildcards: opening a\\b.map read a/b.map, and Save
// then wrote the map over a/b.map. Open from the dialog, from the recent list and LoadMap refuse such a name with a
// box, whether a file of that name exists or not, and read nothing: the map, its path and the other file stay.
TEST_F(MainWindowMapRoadsTest, OpenRefusesANameTheEngineWouldReadAsAnotherFile) {
    SaveAs("kept.map");
    fs::create_directory(maps / "a");
    fs::copy_file(maps / "kept.map", maps / "a" / "b.map");
    fs::copy_file(maps / "kept.map", maps / "a\\b.map");
    fs::copy_file(maps / "kept.map", maps / "a1.map");
    const std::string other = ReadFile(maps / "a" / "b.map");
    const CLogTypeBase* map = View().GetLogType();
    const std::pair<const char*, std::function<void(const QString&)>> roads[] = {
        {"dialog",
         [this](const QString& path) {
             prompt.PushFile(path);
             window->OnLoadMap();
         }},
        {"recent list",
         [this](const QString& path) {
             window->AddRecentFile(EdPathBytes(path));
             window->OnOpenRecentFile(0);
         }},
        {"LoadMap", [this](const QString& path) { EXPECT_FALSE(window->LoadMap(path)); }},
    };
    for (const QString& path : {Q(maps / "a\\b.map"), Q(maps / "a\\c.map"), Q(maps / "a*.map"), Q(maps / "a?.map")}) {
        for (const auto& [name, road] : roads) {
            SCOPED_TRACE(path.toStdString() + " from the " + name);
            prompt.Clear();
            panels.calls.clear();
            road(path);
            ASSERT_FALSE(prompt.Records().empty());
            EXPECT_EQ(prompt.Last().kind, Kind::Box);
            EXPECT_EQ(prompt.Last().caption, QStringLiteral("Load Map Error"));
            EXPECT_TRUE(prompt.Last().text.startsWith(
                path + QStringLiteral("\ncannot be opened under this name: the game's paths read ")))
                << prompt.Last().text.toStdString();
            EXPECT_EQ(View().GetLogType(), map);
            EXPECT_EQ(window->GetMapPath(), (maps / "kept.map").string());
            EXPECT_TRUE(panels.calls.empty());
        }
    }
    // Saved, the map goes to its own file; the other file is as it was and has no backup.
    World().SetWorldFlags(CMatVector2(20.5f, 30.5f), CGdWorld::FLAG_BLOCK);
    window->OnSaveMap();
    EXPECT_EQ(ReadFile(maps / "a" / "b.map"), other);
    EXPECT_FALSE(fs::exists(maps / "a" / "b.bak"));
    EXPECT_TRUE(ReadFile(maps / "kept.map") != other);
}

// The picture exports write PNG whatever the name: a name without ".png" gets it, so no picture takes a map's
// name; a file of the longer name is replaced only after "Overwrite File?" ("&No" writes nothing).
TEST_F(MainWindowMapRoadsTest, PictureExportsGiveANameWithoutPngTheSuffix) {
    SaveAs("level.map");
    const std::string map = ReadFile(maps / "level.map");
    const std::pair<const char*, std::function<void()>> exports[] = {
        {"minimap", [this] { window->OnExportMinimap(); }},
        {"height map", [this] { window->OnExportHeightmap(); }},
    };
    for (const auto& [name, road] : exports) {
        SCOPED_TRACE(name);
        const struct {
            std::string typed, written;
        } cases[] = {
            {"level.map", "level.map.png"},
            {".map", ".map.png"},
            {"plain", "plain.png"},
            {"upper.PNG", "upper.PNG"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            prompt.Clear();
            prompt.PushFile(Q(maps / c.typed));
            road();
            EXPECT_EQ(prompt.Records().size(), 1u);
            EXPECT_TRUE(QImage(Q(maps / c.written)).width() > 0);
            fs::remove(maps / c.written);
        }
        EXPECT_TRUE(ReadFile(maps / "level.map") == map);
        EXPECT_EQ(MapRoadsFolderNames(maps.Path()), (std::set<std::string>{"level.map"}));

        // "&No" to replacing plain.png, which the dialog did not ask about, writes nothing; "&Yes" writes it.
        WriteFile(maps / "plain.png", "mine");
        prompt.Clear();
        prompt.PushFile(Q(maps / "plain"));
        prompt.PushButton(1);
        road();
        ASSERT_EQ(prompt.Records().size(), 2u);
        EXPECT_EQ(prompt.Last().caption, QStringLiteral("Overwrite File?"));
        EXPECT_EQ(prompt.Last().text, QStringLiteral("A file called %1 already exists.Do you want to overwrite it?")
                                          .arg(Q(maps / "plain.png")));
        EXPECT_EQ(ReadFile(maps / "plain.png"), "mine");
        prompt.PushFile(Q(maps / "plain"));
        prompt.PushButton(0);
        road();
        EXPECT_TRUE(QImage(Q(maps / "plain.png")).width() > 0);
        fs::remove(maps / "plain.png");
    }
}

TEST_F(MainWindowMapRoadsTest, ReadOnlyFilesAndFailedWritesStopTheSaveWithABox) {
    SaveAs("locked");
    const fs::path locked = maps / "locked.map";
    const std::string before = ReadFile(locked);
    ASSERT_TRUE(CFsFileSystem::GetInstance().SetFileAttributes(locked.string(), 3));
    window->OnSaveMap();
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Save Map Error!"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("File is read-only, please select another file to save map."));
    EXPECT_FALSE(fs::exists(maps / "locked.map.tmp"));
    CFsFileSystem::GetInstance().SetFileAttributes(locked.string(), 7);

    // A temporary path that is a folder: the writer cannot open it, the old map stays.
    fs::create_directory(maps / "locked.map.tmp");
    window->OnSaveMap();
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Save Map Error"));
    EXPECT_TRUE(prompt.Last().text.startsWith(Q(maps / "locked.map.tmp") + QStringLiteral("\n")));
    EXPECT_EQ(ReadFile(locked), before);
    EXPECT_FALSE(fs::exists(maps / "locked.bak"));
}

TEST_F(MainWindowMapRoadsTest, SavingUnderANameThatDiffersInCaseReplacesTheFileOnDisk) {
    SaveAs("Level.map");
    const std::string first = ReadFile(maps / "Level.map");
    prompt.PushFile(Q(maps / "level.map"));
    window->OnSaveMapAs();
    EXPECT_EQ(prompt.Last().kind, Kind::File) << prompt.Last().text.toStdString();
    EXPECT_EQ(MapRoadsFolderNames(maps.Path()), (std::set<std::string>{"level.bak", "level.map"}));
    EXPECT_TRUE(ReadFile(maps / "level.bak") == first);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvath 2 Emberfall Editor - ") + Q(maps / "level.map") +
                                         QStringLiteral(" [256x256]"));
}

TEST_F(MainWindowMapRoadsTest, AFolderWithoutWriteAccessAndAFullDiskStopTheSaveAndKeepTheOldMap) {
    SaveAs("level");
    const fs::path level = maps / "level.map", temporary = maps / "level.map.tmp";
    const std::string before = ReadFile(level);
    const QString caption = window->windowTitle();
    struct SCase {
        const char* name;
        std::function<void()> set, reset;
        bool temporaryStays;
    };
    std::unique_ptr<CMapRoadsNoDacOverride> noOverride;
    std::unique_ptr<CMapRoadsFileSizeLimit> full;
    const std::vector<SCase> cases = {
        {"folder without write access",
         [&] {
             fs::permissions(maps.Path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
             noOverride = std::make_unique<CMapRoadsNoDacOverride>();
         },
         [&] {
             noOverride.reset();
             fs::permissions(maps.Path(), fs::perms::owner_write, fs::perm_options::add);
         },
         false},
        // The temporary file is cut off halfway; what was written stays.
        {"full disk", [&] { full = std::make_unique<CMapRoadsFileSizeLimit>(before.size() / 2); },
         [&] { full.reset(); },
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        const size_t asked = prompt.Records().size();
        window->OnSaveMap();
        c.reset();
        const bool temporaryThere = fs::exists(temporary);
        ASSERT_EQ(prompt.Records().size(), asked + 1);
        EXPECT_EQ(prompt.Last().caption, QStringLiteral("Save Map Error"));
        EXPECT_FALSE(prompt.Last().text.isEmpty());
        EXPECT_EQ(temporaryThere, c.temporaryStays);
        fs::remove(temporary);
        EXPECT_TRUE(ReadFile(level) == before);
        EXPECT_FALSE(fs::exists(maps / "level.bak"));
        EXPECT_EQ(window->windowTitle(), caption);
    }
    // With room again the save goes through.
    window->OnSaveMap();
    EXPECT_TRUE(fs::exists(maps / "level.bak"));
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(MainWindowMapRoadsTest, AWaterThatNoLongerFitsStopsTheSaveAndStaysInTheMap) {
    // Above every ground: its flood reaches the map's edge.
    CGdWater::SWaterData data;
    data.Level = 50.0f;
    CreateWater({100.0f, 0.0f, 100.0f}, data, 5);
    ASSERT_EQ(WaterCount(), 1);
    prompt.PushFile(Q(maps / "wet"));
    window->OnSaveMap();
    ASSERT_EQ(prompt.Records().size(), 2u);
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Message"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Failed to update Water! see logfile for details!"));
    EXPECT_EQ(prompt.Last().buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(prompt.Last().parent, nullptr);
    EXPECT_EQ(WaterCount(), 1);
    EXPECT_FALSE(fs::exists(maps / "wet.map"));
    // Save as keeps the chosen path in the recent list also when the save stopped.
    EXPECT_EQ(window->GetRecentFiles().front(), Q(maps / "wet"));
}

// A water kept off the map (where a map from elsewhere placed it beyond every map) floods nothing and is no
// leaking flood: the save keeps it where it is, and the map it writes opens with it there again. Moved onto
// the map, it is tested as any other.
TEST_F(MainWindowMapRoadsTest, AWaterKeptOffTheMapIsSavedWhereItIs) {
    CGdWater::SWaterData data;
    data.Level = 50.0f;
    for (const CMatVector3& at : {CMatVector3(CGdEntityPositioned::kOffMap, 0.0f, 100.0f),
                                  CMatVector3(100.0f, 0.0f, CGdEntityPositioned::kOffMap)})
        CreateWater(at, data, 5);
    SaveAs("kept");
    EXPECT_EQ(prompt.Records().size(), 1u);  // the file dialog alone
    ASSERT_TRUE(fs::exists(maps / "kept.map"));
    ASSERT_TRUE(window->LoadMap(Q(maps / "kept.map")));
    ASSERT_EQ(WaterCount(), 2);
    CGdEntityIterator waters(CGdEntity::CATEGORY_WATER);
    while (const auto* water = dynamic_cast<const CGdWater*>(waters.Next()))
        EXPECT_TRUE(water->GetWorldPosition().x == CGdEntityPositioned::kOffMap ||
                    water->GetWorldPosition().z == CGdEntityPositioned::kOffMap);
    const CGdByteGrid& flags = World().GetWorldFlags();
    for (uint32_t row = 0; row < flags.GetHeight(); ++row)
        for (uint32_t column = 0; column < flags.GetWidth(); ++column)
            ASSERT_EQ(flags.Get(column, row) & CGdWorld::FLAG_WATER, 0) << column << " " << row;
    // On the map, above every ground: the flood leaks, and the save stops as for any such water.
    CreateWater({100.0f, 0.0f, 100.0f}, data, 5);
    const size_t asked = prompt.Records().size();
    window->OnSaveMap();
    ASSERT_EQ(prompt.Records().size(), asked + 1);
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Failed to update Water! see logfile for details!"));
}

TEST_F(MainWindowMapRoadsTest, AWaterThatFitsIsPlacedAgainAndSaved) {
    SetHeights([](uint32_t c, uint32_t r) { return (c > 60 && c < 80 && r > 60 && r < 80) ? 0.0f : 10.0f; });
    CGdWater::SWaterData data;
    data.Level = 5.0f;
    CreateWater({70.0f * 1.4f, 0.0f, 70.0f * 1.4f}, data, 5);
    SaveAs("lake");
    EXPECT_TRUE(fs::exists(maps / "lake.map"));
    ASSERT_EQ(WaterCount(), 1);
    ASSERT_TRUE(window->LoadMap(Q(maps / "lake.map")));
    EXPECT_EQ(WaterCount(), 1);
}

TEST_F(MainWindowMapRoadsTest, MinimapExportWritesAPictureOfTheGridSize) {
    window->OnCreateMap(512, 256);
    prompt.PushFile(Q(maps / "mini.png"));
    window->OnExportMinimap();
    EXPECT_EQ(prompt.Last().objectName, QStringLiteral("Export minimap..."));
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Enter filename"));
    EXPECT_EQ(prompt.Last().filter, QStringLiteral("PNG Image (*.png)"));
    EXPECT_EQ(prompt.Last().startFolder, QString::fromStdString(CEdProductHub::GetInstance().GetProductFolder() +
                                                                "/map/unnamed_minimap.png"));
    const QImage image(Q(maps / "mini.png"));
    EXPECT_EQ(image.size(), QSize(512, 256));
    EXPECT_EQ(image.pixel(3, 3), LogType().GetMapInfo().GetMinimap().GetTexel(3, 3));

    SaveAs("named");
    prompt.PushFile(QString());
    window->OnExportMinimap();
    EXPECT_EQ(prompt.Last().startFolder, Q(maps / "named_minimap.png"));
}

TEST_F(MainWindowMapRoadsTest, TopDownShotsOfAnUnsavedMapTakeTheFirstFreeNumber) {
    std::vector<std::string> shots;
    auto previous = CEdCameraManager::SetRenderToFile(
        [&shots](CVisMain&, CVisCameraController&, const std::string& path, uint32_t, uint32_t) {
            shots.push_back(path);
            WriteFile(path, "png");
        });
    window->OnCameraTopDownView();
    window->OnCameraTopDownView();
    CEdCameraManager::SetRenderToFile(std::move(previous));
    EXPECT_EQ(shots, (std::vector<std::string>{"newmap_0.png", "newmap_1.png"}));

    // The visualisation's own shot: a 2048 × 2048 picture from above.
    window->OnCameraTopDownView();
    EXPECT_EQ(QImage(QStringLiteral("newmap_2.png")).size(), QSize(2048, 2048));
    for (const char* shot : {"newmap_0.png", "newmap_1.png", "newmap_2.png"}) fs::remove(shot);
    // A shot that cannot be written (a folder in the way) is said in a box.
    fs::create_directory("newmap_0.png");
    window->OnCameraTopDownView();
    fs::remove("newmap_0.png");
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_FALSE(prompt.Last().text.isEmpty());
}

TEST_F(MainWindowMapRoadsTest, FiguresInBlockedCellsAreListedAndFlyersFollowTheAviaticHeights) {
    SetHeights([](uint32_t c, uint32_t r) { return float((c + r) % 23); });
    const CResUnitRTS& unit = CResMain::GetInstance().UnitGetRTS(1);
    CGdFigure* walker = CGdFigure::CreateAndRegister({50.0f, 0.0f, 50.0f}, 0, unit, 4, 1, 0);
    CGdFigure* flyer = CGdFigure::CreateAndRegister({80.0f, 0.0f, 30.0f}, 0, unit, 4, 1, 0);
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    for (int dz = -3; dz <= 3; ++dz)
        for (int dx = -3; dx <= 3; ++dx)
            World().SetWorldFlags({50.0f / 1.4f + float(dx), 50.0f / 1.4f + float(dz)}, CGdWorld::FLAG_BLOCK);

    EXPECT_FALSE(window->OnUpdateBlocking());
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.Last().text,
              QStringLiteral("There are entities in blocked areas.\nIt is advised to change their positions."));
    CEdListView& list = *window->GetBlockedAreaList();
    EXPECT_TRUE(list.isVisible());
    QTreeWidget& rows = *list.findChildren<QTreeWidget*>().front();
    ASSERT_EQ(rows.topLevelItemCount(), 1);
    EXPECT_EQ(rows.topLevelItem(0)->text(0), QString::fromLatin1(unit.GetEditorName().c_str()));
    EXPECT_EQ(rows.topLevelItem(0)->text(1), QString::number(walker->GetID()));
    // A second check with the list on screen asks nothing.
    const size_t asked = prompt.Records().size();
    EXPECT_FALSE(window->OnUpdateBlocking());
    EXPECT_EQ(prompt.Records().size(), asked);

    View().SetAviaticMapOutdated(true);
    window->OnRecalcAviatic();
    EXPECT_FALSE(View().IsAviaticMapOutdated());
    const CGeoHeightField& flying = World().GetAviaticHeightField();
    EXPECT_FLOAT_EQ(flyer->GetWorldPosition().y,
                    flying.GetHeight(80.0f * flying.GetInvCellSizeX(), 30.0f * flying.GetInvCellSizeZ()) + 7.0f);
    EXPECT_GT(flyer->GetWorldPosition().y, 7.0f);
}

TEST_F(MainWindowMapRoadsTest, BlockingChecksHideEmptyListsAndAviaticRecalculationClearsTheFlag) {
    View().SetAviaticMapOutdated(true);
    window->OnRecalcAviatic();
    EXPECT_FALSE(View().IsAviaticMapOutdated());
    EXPECT_TRUE(window->OnUpdateBlocking());
    EXPECT_TRUE(window->GetBlockedAreaList()->isHidden());
    EXPECT_TRUE(window->GetLocatorList()->isHidden());
}

}  // namespace

TEST_F(MainWindowMapRoadsTest, HeightmapsExportUnderTheMapNameAndImportWithThePreviewBesideTheFiles) {
    window->OnCreateMap(256, 256);
    SetHeights([](uint32_t c, uint32_t r) { return float(c + r) * 0.1f; });
    prompt.PushFile(Q(maps / "h.png"));
    window->OnExportHeightmap();
    EXPECT_EQ(prompt.Last().filter, QStringLiteral("PNG Image (*.png)"));
    EXPECT_EQ(prompt.Last().objectName, QStringLiteral("Export heightmap to..."));
    EXPECT_TRUE(prompt.Last().caption.isEmpty());
    EXPECT_EQ(prompt.Last().startFolder, QStringLiteral("newmap_heightmap_export.png"));
    EXPECT_FALSE(CFsFileSystem::GetInstance().HasFallbackDirectory());
    CEdHeightMapExport* exporter = window->GetHeightMapExport();
    ASSERT_NE(exporter, nullptr);
    EXPECT_TRUE(exporter->isVisible());
    EXPECT_EQ(exporter->findChild<QLabel*>(QStringLiteral("m_pStatus"))->text(),
              QStringLiteral("Exporting heightmap... done."));
    ASSERT_TRUE(fs::exists(maps / "h.png"));
    EXPECT_EQ(View().GetDrawInterval(), 40);  // drawing resumed at 25 frames per second

    // The view switches come back as they were before the import, whatever changed them meanwhile.
    IEdViewSettings& settings = View().GetSessionData().GetSettings();
    const IEdViewSettings::Options options = settings.GetDisplayOptions();
    QString previewed;
    prompt.PushDialog(QDialog::Accepted, [&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        EXPECT_EQ(files.objectName(), QStringLiteral("Choose Heightmap"));
        IEdViewSettings::Options changed = options;
        changed[0] ^= 0x7;
        settings.SetDisplayOptions(changed);
        EXPECT_EQ(files.nameFilters(), QStringList{QStringLiteral("Heightmap Images (*.bmp *.tga *.jpg *.png *.dds)")});
        EXPECT_TRUE(files.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(CFsFileSystem::GetInstance().HasFallbackDirectory());
        auto* loader = files.findChild<CEdHeightMapLoader*>();
        ASSERT_NE(loader, nullptr);
        loader->findChild<QSpinBox*>(QStringLiteral("m_pSpinFactor"))->setValue(10);
        emit files.currentChanged(Q(maps / "h.png"));
        previewed = loader->findChild<QLabel*>(QStringLiteral("m_pLabelSize"))->text();
        files.selectFile(Q(maps / "h.png"));
    });
    window->OnLoadHeightMap();
    EXPECT_EQ(previewed, QStringLiteral("Size: 256 x 256"));
    EXPECT_EQ(settings.GetDisplayOptions(), options);
    const CEdUndoRedoBase* entry = CEdUndoRedoManager::GetInstance().GetUndoEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetLabel(), "Undo load heighmap");
    // The highest cell (51.0) comes back as 254 or 255 steps of 10 cm.
    EXPECT_GE(World().GetHeightField().GetSample(255, 255), float(10 * 254) * 0.01f);
    EXPECT_EQ(World().GetHeightField().GetSample(0, 0), 0.0f);
    EXPECT_TRUE(View().IsAviaticMapOutdated());

    prompt.PushDialog(QDialog::Accepted,
                      [&](QDialog& dialog) { static_cast<QFileDialog&>(dialog).selectFile(Q(maps / "gone.png")); });
    window->OnLoadHeightMap();
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("File not found!"));

    // The file name cut before its last ".map", wherever that stands.
    for (const auto& [name, proposal] : std::vector<std::pair<std::string, const char*>>{
             {"named", "named_heightmap_export.png"}, {"level.mapx", "level_heightmap_export.png"}}) {
        SaveAs(name);
        prompt.PushFile(QString());
        window->OnExportHeightmap();
        EXPECT_EQ(prompt.Last().startFolder, QString::fromLatin1(proposal)) << name;
        window->OnCreateMap(256, 256);
    }
}
