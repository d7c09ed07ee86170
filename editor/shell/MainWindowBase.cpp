/*
 * Builds the editor window's frame out of tables: actions first, then the tool bars and menus that
 * borrow them, then the texts, and last the signal connections. The order matters because each
 * step reads member pointers or icons that an earlier one stored. Tables name their actions by
 * pointer to member, so one QAction can sit in a tool bar and a menu at once and share its enabled
 * and checked state. A triggered action runs its table handler on this object, where a derived
 * class may override the slot. Once built, the window also filters the whole application's events,
 * so that single-key shortcuts win over widgets that would claim the key.
 */
#include "MainWindowBase.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "EngineQTWidget.h"

namespace {

// The context under which translations are looked up. Catalogue entries are found by this exact
// string, and a text without an entry comes back unchanged.
constexpr const char* kContext = "CMainWindowBase";
constexpr int kWidth = 692;
constexpr int kHeight = 771;

QString TrMainWindow(const char* text) {
    return QCoreApplication::translate(kContext, text);
}

// Turns a menu-style text into a plain one for tool tips: "Save &As" becomes "Save As", "A && B"
// becomes "A & B", and a lone ampersand at the end is dropped.
QString WithoutMnemonic(QString text) {
    // "&&" stays a literal ampersand.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // The pre-increment takes the second ampersand and steps over it, so it is not read as
            // the start of another mnemonic.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

using Member = QAction* CMainWindowBase::*;

}  // namespace

CMainWindowBase::CMainWindowBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QMainWindow(parent, flags) {
    // Must come before CreateActions, which copies these pixmaps into the actions.
    for (int i = 0; i < kIconCount; ++i) m_Icons[i] = MakeIcon(i);
    // QMainWindow makes its status bar on the first call, so the call matters although the result
    // is not used.
    statusBar();
    setObjectName(QString::fromLatin1(name ? name : "MainWindow"));
    setWindowIcon(QIcon(m_Icons[kIconWindow]));
    setIconSize(QSize(24, 24));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAnimated(false);  // no opaque moving of docks

    CreateActions();
    CreateToolBars();
    CreateMenus();
    // Bars, menus and actions must all exist by now, since their pointers are used without a null
    // check. Called from a constructor, this runs the version of this class and not an override.
    languageChange();
    // Comes after the texts are set, because the minimum size hint can depend on them. The hint
    // wins wherever it is larger than the default size.
    resize(QSize(kWidth, kHeight).expandedTo(minimumSizeHint()));
    ConnectActions();
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

// Qt sends ShortcutOverride to the focused widget before it tries shortcuts; a widget that accepts
// it gets the key as ordinary input instead. Catching the event here, before the widget, keeps the
// shortcut alive. Whatever does not qualify takes the normal path through the base class.
bool CMainWindowBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    const auto* widget = static_cast<const QWidget*>(watched);
    // Shift and the keypad flag still count as a plain key, while Control, Alt or Meta leave the
    // event to the widget. An open popup keeps its keys for its own navigation, and a text field
    // must be able to receive letters.
    if ((key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier ||
        QApplication::activePopupWidget() || CEngineQTWidget::IsTextEntry(widget))
        return QMainWindow::eventFilter(watched, event);
    // In this window or in one of its floating docks.
    const QWidget* window = widget->window();
    // A floating dock is a window of its own, so the climb goes from the dock to the window of its
    // parent until it meets this window or something that is no dock. A dialog stops the loop at
    // once and fails the next test, so its keys stay its own; a dock without a parent ends at
    // null.
    while (window && window != this && qobject_cast<const QDockWidget*>(window))
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (window != this) return QMainWindow::eventFilter(watched, event);
    const QKeySequence keys(key->keyCombination());
    // The window's own action list is enough, because CreateActions adds every table entry to it.
    // A disabled action is passed over, which leaves its key to the widget.
    for (const QAction* action : actions())
        if (action->isEnabled() && action->shortcut() == keys) {
            // Not overridden: the shortcut fires, the widget does not see the key.
            event->ignore();
            return true;
        }
    return QMainWindow::eventFilter(watched, event);
}

// Actions, tool bars and menus are children of the window, so Qt deletes them with it.
CMainWindowBase::~CMainWindowBase() = default;

// Turns each table row into an action and stores it in the member the row names. The kind is a bit
// set: 3 (kToggle and kOn) gives a checkable action that starts checked, 4 one that starts
// disabled.
void CMainWindowBase::CreateActions() {
    for (const SActionEntry& e : GetActionTable()) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(e.name));
        // Has to precede setChecked, which does nothing on an action that is not checkable.
        action->setCheckable((e.kind & kToggle) != 0);
        if (e.kind & kOn) action->setChecked(true);
        if (e.kind & kDisabled) action->setEnabled(false);
        // kNoIcon is -1 and must never reach the array as an index.
        if (e.icon != kNoIcon) action->setIcon(QIcon(m_Icons[e.icon]));
        this->*e.member = action;
        // Shortcuts fire only for actions on a visible widget, and some actions are in no menu.
        addAction(action);
    }
}

// Needs the finished actions, as the button lists are resolved through the members at the time of
// adding. The bars get no title here; languageChange sets it.
void CMainWindowBase::CreateToolBars() {
    struct SBar {
        QToolBar* CMainWindowBase::*bar;
        const char* label;  // also the object name saveState finds the bar by
        Qt::ToolBarArea area;
        bool closable;
        std::vector<Member> buttons;  // null: separator
    };
    const SBar bars[] = {
        {&CMainWindowBase::m_pToolBarMapOptions,
         "Map Options",
         Qt::TopToolBarArea,
         false,
         {&CMainWindowBase::menuNew_MapAction, &CMainWindowBase::menuLoad_mapAction,
          &CMainWindowBase::menuSave_mapAction, &CMainWindowBase::menuSave_map_asAction, nullptr,
          &CMainWindowBase::m_pActionUndo, &CMainWindowBase::m_pActionRedo}},
        {&CMainWindowBase::m_pToolBarRenderFilter,
         "Render Filter",
         Qt::TopToolBarArea,
         true,
         {&CMainWindowBase::m_pRenderFilterObjects, &CMainWindowBase::m_pRenderFilterResources,
          &CMainWindowBase::m_pRenderFilterUnits, &CMainWindowBase::m_pRenderFilterBuildings,
          &CMainWindowBase::m_pRenderFilterZones, &CMainWindowBase::m_pRenderFilterWater,
          &CMainWindowBase::m_pRenderFilterGrass, &CMainWindowBase::m_pRenderFilterBlockbits,
          &CMainWindowBase::m_pRenderFilterCameraLines, &CMainWindowBase::m_pRenderFilterAviaticHeightmap,
          nullptr, &CMainWindowBase::m_pRenderFilterToggle}},
        {&CMainWindowBase::m_pToolBarMouseTools,
         "Mouse Tools",
         Qt::LeftToolBarArea,
         false,
         {&CMainWindowBase::m_pMouseToolsSelect, nullptr, &CMainWindowBase::m_pMouseToolsObject,
          &CMainWindowBase::m_pMouseToolsUnit, &CMainWindowBase::m_pMouseToolsBuilding,
          &CMainWindowBase::m_pMouseToolsWater, &CMainWindowBase::m_pMouseToolsMisc,
          &CMainWindowBase::m_pMouseToolsWaterfall, nullptr, &CMainWindowBase::m_pMouseToolsHeightModifier,
          &CMainWindowBase::m_pMouseToolsSmooth, &CMainWindowBase::m_pMouseToolsTexture,
          &CMainWindowBase::m_pMouseToolsGrass, &CMainWindowBase::m_pMouseToolsBlockBits,
          &CMainWindowBase::m_pMouseToolsBlockBitsWater, &CMainWindowBase::m_pMouseToolsArea, nullptr,
          &CMainWindowBase::m_pMouseToolsCutsceneEdit}},
        {&CMainWindowBase::m_pToolBarResetEntity,
         "Reset Entity",
         Qt::LeftToolBarArea,
         true,
         {&CMainWindowBase::m_pActionResetEntityRotationX, &CMainWindowBase::m_pActionResetEntityRotationY,
          &CMainWindowBase::m_pActionResetEntityRotationZ, &CMainWindowBase::m_pActionResetEntityRotationAll,
          nullptr, &CMainWindowBase::m_pActionRotateRandom, nullptr, &CMainWindowBase::m_pSecureZones}},
    };
    // Bars are added in table order, which is also their initial order within a shared area: "Map
    // Options" before "Render Filter" at the top, "Mouse Tools" before "Reset Entity" at the left.
    for (const SBar& b : bars) {
        auto* bar = new QToolBar(this);
        bar->setObjectName(QString::fromLatin1(b.label));
        // A never-closable bar offers no entry in the window's bar menu.
        if (!b.closable) bar->toggleViewAction()->setVisible(false);
        AddItems(bar, b.buttons);
        addToolBar(b.area, bar);
        this->*b.bar = bar;
    }
}

// Serves tool bars and menus alike. The target only refers to a command action, which stays owned
// by the window.
void CMainWindowBase::AddItems(QWidget* target, const std::vector<QAction * CMainWindowBase::*>& items) {
    for (QAction* CMainWindowBase::*item : items) {
        if (item) {
            target->addAction(this->*item);
        } else {
            // Each gap gets a new separator owned by the target, so it goes away together with
            // that bar or menu.
            auto* separator = new QAction(target);
            separator->setSeparator(true);
            target->addAction(separator);
        }
    }
}

void CMainWindowBase::CreateMenus() {
    struct SMenu {
        QMenu* CMainWindowBase::*menu;
        std::vector<Member> items;  // null: separator
    };
    // The row order fixes both the place in the menu bar and the id, so a row put in the middle
    // shifts the ids of all later menus. Entity and Terrain start with a null; QMenu by default
    // hides a separator at the very top.
    const SMenu menus[] = {
        {&CMainWindowBase::m_pMenuFile,
         {&CMainWindowBase::menuNew_MapAction, &CMainWindowBase::menuLoad_mapAction,
          &CMainWindowBase::menuSave_mapAction, &CMainWindowBase::menuSave_map_asAction, nullptr,
          &CMainWindowBase::menuLoad_HeightmapAction, &CMainWindowBase::m_pActionExportHeightmap,
          &CMainWindowBase::m_pActionExportMinimap, nullptr, &CMainWindowBase::menuQuitAction}},
        {&CMainWindowBase::m_pMenuEdit,
         {&CMainWindowBase::m_pActionUndo, &CMainWindowBase::m_pActionRedo, nullptr,
          &CMainWindowBase::m_pSettingsSnapToGrid}},
        {&CMainWindowBase::m_pMenuWorld,
         {&CMainWindowBase::m_pEditLevelConfig, &CMainWindowBase::m_pEditTeamSetup,
          &CMainWindowBase::m_pEditPlayerKits, &CMainWindowBase::m_pEditClanAiConfig,
          &CMainWindowBase::m_pActionImpostor, &CMainWindowBase::m_pWorldWeatherToolAction,
          &CMainWindowBase::m_pToolsWeatherMixer, &CMainWindowBase::m_pToolsGotoCoordinates,
          &CMainWindowBase::m_pToolsCutscene, &CMainWindowBase::m_pMouseToolsCutsceneEdit}},
        {&CMainWindowBase::m_pMenuSettings,
         {&CMainWindowBase::m_pEditRotationType, &CMainWindowBase::m_pSettingHeight,
          &CMainWindowBase::m_pSettingsSmooth, &CMainWindowBase::m_pSettingsBrush,
          &CMainWindowBase::m_pToolsTextureSet, &CMainWindowBase::m_pSettingsTextures,
          &CMainWindowBase::m_pToolsGrass, &CMainWindowBase::m_pSettingsGrass}},
        {&CMainWindowBase::m_pMenuEntity,
         {nullptr, &CMainWindowBase::m_pMouseToolsSelect, &CMainWindowBase::m_pToolsEntityList,
          &CMainWindowBase::m_pEditEntityProperties, &CMainWindowBase::m_pActionMassLevelTool, nullptr,
          &CMainWindowBase::m_pMouseToolsObject, &CMainWindowBase::m_pMouseToolsUnit,
          &CMainWindowBase::m_pMouseToolsBuilding, &CMainWindowBase::m_pMouseToolsWater,
          &CMainWindowBase::m_pMouseToolsMisc, &CMainWindowBase::m_pMouseToolsWaterfall, nullptr,
          &CMainWindowBase::m_pActionAnimTool, &CMainWindowBase::m_pActionEffectTool}},
        {&CMainWindowBase::m_pMenuTerrain,
         {nullptr, &CMainWindowBase::m_pMouseToolsHeightModifier, &CMainWindowBase::m_pMouseToolsSmooth,
          &CMainWindowBase::m_pMouseToolsTexture, &CMainWindowBase::m_pMouseToolsGrass,
          &CMainWindowBase::m_pMouseToolsBlockBits, &CMainWindowBase::m_pMouseToolsBlockBitsWater, nullptr,
          &CMainWindowBase::m_pMouseToolsArea, &CMainWindowBase::m_pToolsAutoTexturer}},
        {&CMainWindowBase::m_pMenuTools,
         {&CMainWindowBase::m_pFileRecalcAviatic, &CMainWindowBase::m_pToolsUpdateBlocking,
          &CMainWindowBase::m_pActionValidateMap, &CMainWindowBase::m_pActionCalculateResources,
          &CMainWindowBase::m_pActionTopDownView, &CMainWindowBase::m_pBackdropAction}},
        {&CMainWindowBase::m_pMenuView,
         {&CMainWindowBase::m_pShowViewConfig, &CMainWindowBase::m_pEditScrollSpeed, nullptr,
          &CMainWindowBase::m_pSettingsFog, &CMainWindowBase::m_pSettingsLOD,
          &CMainWindowBase::m_pSettingsTerrainShadow, &CMainWindowBase::m_pSettingsWater,
          &CMainWindowBase::m_pShowBlocking, &CMainWindowBase::m_pShowLocators,
          &CMainWindowBase::m_pSettingsUltraHigh, &CMainWindowBase::m_pSettingsWireFrame, nullptr,
          &CMainWindowBase::m_pActionCameraFree, &CMainWindowBase::m_pActionCameraIso,
          &CMainWindowBase::m_pActionCameraDebug}},
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBarEditor"));
    // Ids count up from 2 and are kept as data of the menu's own action, where GetMenu looks for
    // them. Entity, the fifth row, gets 2 + 4 = 6.
    int id = 2;
    for (const SMenu& m : menus) {
        auto* menu = new QMenu(this);
        AddItems(menu, m.items);
        menu->menuAction()->setData(id++);
        bar->addMenu(menu);
        this->*m.menu = menu;
    }
}

// Compares the stored ids one by one. Menus not made yet are skipped, so a call before CreateMenus
// yields null.
QMenu* CMainWindowBase::GetMenu(int id) const {
    for (QMenu* menu : {m_pMenuFile, m_pMenuEdit, m_pMenuWorld, m_pMenuSettings, m_pMenuEntity,
                        m_pMenuTerrain, m_pMenuTools, m_pMenuView}) {
        if (menu && menu->menuAction()->data().toInt() == id) return menu;
    }
    return nullptr;
}

// Sets every visible text from the untranslated source strings, so it can run again after a change
// of language without building on earlier results. Object names are left alone, which keeps a
// saved bar layout valid in every language.
void CMainWindowBase::languageChange() {
    setWindowTitle(TrMainWindow("Korvath 2 - Map Editor"));
    setWindowIconText(QString());
    for (const SActionEntry& e : GetActionTable()) {
        QAction* action = this->*e.member;
        const QString text = TrMainWindow(e.text);
        // Qt keeps one text for menus and buttons: the menu's, with its mnemonic.
        action->setText(e.menuText ? TrMainWindow(e.menuText) : text);
        action->setIconText(text);
        // The fallback tip comes from the tool-bar text and not from the menu text, which may be
        // worded differently.
        action->setToolTip(e.toolTip ? TrMainWindow(e.toolTip) : WithoutMnemonic(text));
        // The key string is translated too, so a catalogue can assign another key. An entry
        // without a shortcut has any earlier one cleared.
        action->setShortcut(e.shortcut ? QKeySequence(TrMainWindow(e.shortcut)) : QKeySequence());
    }
    const std::pair<QToolBar*, const char*> bars[] = {{m_pToolBarMapOptions, "Map Options"},
                                                      {m_pToolBarRenderFilter, "Render Filter"},
                                                      {m_pToolBarMouseTools, "Mouse Tools"},
                                                      {m_pToolBarResetEntity, "Reset Entity"}};
    for (const auto& [bar, label] : bars) bar->setWindowTitle(TrMainWindow(label));
    const std::pair<QMenu*, const char*> menus[] = {
        {m_pMenuFile, "&File"},         {m_pMenuEdit, "&Edit"},     {m_pMenuWorld, "&World"},
        {m_pMenuSettings, "&Settings"}, {m_pMenuEntity, "&Entity"}, {m_pMenuTerrain, "&Terrain"},
        {m_pMenuTools, "Too&ls"},       {m_pMenuView, "&View"}};
    for (const auto& [menu, title] : menus) menu->setTitle(TrMainWindow(title));
}

// Meant to run once: a second run would add a second connection and execute each command twice per
// click.
void CMainWindowBase::ConnectActions() {
    for (const SActionEntry& e : GetActionTable()) {
        // Redo has no handler here and is connected by the main window.
        if (!e.handler) continue;
        const Handler handler = e.handler;
        // Through the member pointer the call stays virtual: the main window's override runs.
        connect(this->*e.member, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
}

// A table handler must return void, while OnUpdateBlocking returns bool. This wrapper drops the
// result, and the virtual call still reaches the override.
void CMainWindowBase::RunUpdateBlocking() {
    OnUpdateBlocking();
}

// Wraps close(), which returns bool and so does not fit the handler type. Quit thus passes through
// closeEvent like the window's close button, and an override there can still refuse.
void CMainWindowBase::CloseWindow() {
    close();
}
