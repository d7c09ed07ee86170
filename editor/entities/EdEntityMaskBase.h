/*
 * Declares the controls and slots of a Qt form whose behaviour lives in a derived class. Private
 * build steps belong to this class, while the control pointers are protected, so the derived class
 * reads and writes the widgets directly instead of going through accessors. User edits arrive in
 * virtual slots, so a connection made against this class still runs the derived override. The
 * three entity pages share one builder, which receives the pointers it has to fill as references.
 */
#pragma once

#include <QWidget>

// Forward declarations are enough here because the class holds only pointers and references to
// these types; a source file that calls into a widget has to include its Qt header itself.
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The form of the entity placement palette ("Entity Placement"): a tab widget with the pages Objects, Units,
// Buildings, Water and Misc, each with its layout widget. The entity pages hold their record tree, search
// row and settings; the Water page its water types and presets; the Misc page its kind list
// and the controls of each kind. Every slot only warns here; CEdEntityMask implements them. Texts are translated in the
// context "CEdEntityMaskBase".
class CEdEntityMaskBase : public QWidget {
    Q_OBJECT
public:
    // Page indices of m_pTab.
    enum EPage : int { PAGE_OBJECTS = 0, PAGE_UNITS = 1, PAGE_BUILDINGS = 2, PAGE_WATER = 3, PAGE_MISC = 4 };

    // Named "CEdEntityMaskBase" when `name` is null.
    explicit CEdEntityMaskBase(QWidget* parent = nullptr, const char* name = nullptr,
                               Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdEntityMaskBase() override;

signals:
    void Sig_GameDataChanged();

protected slots:
    // The slots are virtual, but a signal that fires while this class's constructor is still
    // running reaches the versions of this class, because the derived object does not exist yet.
    // Initial state that depends on an override has to be set up by the derived constructor.
    virtual void languageChange();
    virtual void OnObjectsAngleChanged(int);
    virtual void OnObjectsAngleStateChanged(bool);
    virtual void OnObjectsLevelChanged(int);
    virtual void OnObjectsSelectionChanged();
    virtual void OnUnitsAngleChanged(int);
    virtual void OnUnitsAngleStateChanged(bool);
    virtual void OnUnitsLevelChanged(int);
    virtual void OnUnitsSelectionChanged();
    virtual void OnBuildingsAngleChanged(int);
    virtual void OnBuildingsLevelChanged(int);
    virtual void OnBuildingsSelectionChanged();
    virtual void OnBuildingsPlayerKitChanged(const QString&);
    virtual void OnUnitsPlayerKitChanged(const QString&);
    virtual void OnTabChanged();
    virtual void OnObjectsSnapToGridStateChanged(bool);
    virtual void OnBuildingsAngleStateChanged(bool);
    virtual void OnBuildingsSnapToGridStateChanged(bool);
    virtual void OnTagChanged(const QString&);
    virtual void OnListViewItemClicked(QTreeWidgetItem*);
    virtual void OnWaterSelectionChanged();
    virtual void OnBuildingsUnitCountChanged(int);
    virtual void OnMiscSelectionChanged();
    virtual void OnMiscPlayerKitChanged(const QString&);
    virtual void OnObjectsSprayStateChanged(bool);
    virtual void OnObjectsSprayDensityChanged(int);
    virtual void OnValueChanged();
    // The argument is a check state and not an id of the button group: the override takes 2, the
    // value of Qt::Checked, as the box shape and any other value as the sphere.
    virtual void OnMiscToggleGeoType(int);
    virtual void OnMiscAddScriptGroup();
    virtual void OnSelectOpenerTrack();
    virtual void OnSelectLoopTrack();
    virtual void OnSelectAtmoType();
    virtual void OnObjectsHeightChanged(int);
    virtual void OnMapChanged();
    // The override resets the presets before it loads the file, so entries of an earlier load do
    // not linger. It then refills all lists taken from the map and the presets, which puts the
    // kit, team, owner and preset combos back to their first entry.
    virtual void OnReloadWaterParameters();
    virtual void OnUnitsSnapToGridStateChanged(bool);
    virtual void OnSelectAtmoTypeNight();
    virtual void OnMiscDataChanged();
    virtual void OnMiscAtmoDaytimeStartChanged();
    virtual void OnMiscAtmoDaytimeEndChanged();
    virtual void OnSearchObjects();
    virtual void OnSearchObjectsPrev();
    virtual void OnSearchObjectsNext();
    virtual void OnSearchUnits();
    virtual void OnSearchUnitsPrev();
    virtual void OnSearchUnitsNext();
    virtual void OnSearchBuildings();
    virtual void OnSearchBuildingsNext();
    virtual void OnSearchBuildingsPrev();

protected:
    QTabWidget* m_pTab = nullptr;

    // Objects page.
    QWidget* TabObjects = nullptr;
    QWidget* m_pLayoutObjects = nullptr;
    QTreeWidget* m_ObjectsListBox = nullptr;
    QLineEdit* m_pSearchObjects = nullptr;
    QPushButton* m_pSearchBtnObjectsNext = nullptr;
    QPushButton* m_pSearchBtnObjectsPrev = nullptr;
    QComboBox* m_pSearchObjectsType = nullptr;
    QGroupBox* m_ObjectsGroupBoxSettings = nullptr;
    QCheckBox* m_ObjectsCheckBoxSnapToGrid = nullptr;
    QCheckBox* m_ObjectsCheckBoxRandomAngle = nullptr;
    QCheckBox* m_ObjectsCheckBoxSpray = nullptr;
    QLabel* m_ObjectsLabelSprayDensity = nullptr;
    QSpinBox* m_ObjectsSpinBoxSprayDensity = nullptr;
    QLabel* m_ObjectsLabelAngle = nullptr;
    QSpinBox* m_ObjectsSpinBoxAngle = nullptr;
    QLabel* m_pObjectHeightLabel = nullptr;
    QSpinBox* m_pObjectHeight = nullptr;
    QLabel* m_pTextLabelHeightcm = nullptr;
    QLabel* m_ObjectsLabelTag = nullptr;
    QLineEdit* m_pObjectsTag = nullptr;

    // Units page.
    QWidget* TabUnits = nullptr;
    QWidget* m_pLayoutUnits = nullptr;
    QTreeWidget* m_UnitsListBox = nullptr;
    QLineEdit* m_pSearchUnits = nullptr;
    QPushButton* m_pSearchBtnUnitsNext = nullptr;
    QPushButton* m_pSearchBtnUnitsPrev = nullptr;
    QComboBox* m_pSearchUnitsType = nullptr;
    QGroupBox* m_UnitsGroupBoxSettings = nullptr;
    QLabel* m_pUnitsLabelTag = nullptr;
    QLineEdit* m_pUnitsTag = nullptr;
    QLabel* m_UnitsLabelTeam = nullptr;
    // SelectTeamOfPlayerKit searches a team combo by exact, case-sensitive name. A team that is
    // not listed leaves the choice as it was, and if several listed teams use the kit, the last
    // one wins because the search runs on through all setups.
    QComboBox* m_pUnitsComboTeam = nullptr;
    QLabel* m_UnitsLabelLevel = nullptr;
    QSpinBox* m_UnitsSpinBoxLevel = nullptr;
    QLabel* m_UnitsLabelAngle = nullptr;
    QSpinBox* m_UnitsSpinBoxAngle = nullptr;
    QLabel* m_UnitsLabelPlayerKit = nullptr;
    QComboBox* m_pUnitsComboPlayerKit = nullptr;
    QCheckBox* m_UnitsCheckBoxSnapToGrid = nullptr;
    QCheckBox* m_UnitsCheckBoxRandomAngle = nullptr;

    // Buildings page.
    QWidget* TabBuildings = nullptr;
    QWidget* m_pLayoutBuildings = nullptr;
    QTreeWidget* m_BuildingsListBox = nullptr;
    QLineEdit* m_pSearchBuildings = nullptr;
    QPushButton* m_pSearchBtnBuildingsNext = nullptr;
    QPushButton* m_pSearchBtnBuildingsPrev = nullptr;
    QComboBox* m_pSearchBuildingsType = nullptr;
    QGroupBox* m_BuildingsGroupBoxSettings = nullptr;
    QCheckBox* m_BuildingsCheckBoxRandomAngle = nullptr;
    QLabel* m_BuildingsLabelAngle = nullptr;
    QSpinBox* m_BuildingsSpinBoxAngle = nullptr;
    QLabel* m_BuildingsLabelPlayerKit = nullptr;
    QComboBox* m_pBuildingsComboPlayerKit = nullptr;
    QLabel* m_BuildingsLabelLevel = nullptr;
    QSpinBox* m_BuildingsSpinBoxLevel = nullptr;
    QLabel* m_BuildingsLabelUnitSpawn = nullptr;
    QSpinBox* m_BuildingsSpinBoxUnitSpawn = nullptr;
    QLabel* m_BuildingsLabelTag = nullptr;
    QLineEdit* m_pBuildingsTag = nullptr;
    QLabel* m_BuildingsLabelTeam = nullptr;
    QComboBox* m_pBuildingsComboTeam = nullptr;
    QCheckBox* m_BuildingsCheckBoxSnapToGrid = nullptr;

    // Water page.
    QWidget* TabWater = nullptr;
    QWidget* m_pLayoutWater = nullptr;
    // Column 0 of an item has to hold the water type as a number, since FillWater converts that
    // text; text that is no number would become type 0.
    QTreeWidget* m_WaterListBox = nullptr;
    QGroupBox* m_WaterGroupBoxSettings = nullptr;
    QLabel* m_pColorParametersLabel = nullptr;
    // The entry text itself is the preset name handed to the mouse tool, as with the wave and lava
    // combos below, so these entries must not be translated or decorated.
    QComboBox* m_pColorParametersValue = nullptr;
    QLabel* m_pHeightLabel = nullptr;
    // Parsed with a point as the decimal mark whatever the system locale is: "12.5" gives 12.5,
    // while "12,5" is no number and gives 0.
    QLineEdit* m_pHeightValue = nullptr;
    QLabel* m_pLabelCM = nullptr;
    QLabel* m_pWaveParametersLabel = nullptr;
    QComboBox* m_pWaveParametersValue = nullptr;
    QLabel* m_pLavaParametersLabel = nullptr;
    QComboBox* m_pLavaParametersValue = nullptr;
    QPushButton* m_pReloadWaterParameters = nullptr;

    // Misc page.
    QWidget* TabMisc = nullptr;
    QWidget* m_pLayoutMisc = nullptr;
    QLabel* m_MiscLabelPlayerKit = nullptr;
    // Used for portal points only. Its first entry "none" is passed on as literal text, not as an
    // empty name.
    QComboBox* m_pMiscComboPlayerKit = nullptr;
    QLabel* m_MiscLabelOwner = nullptr;
    // Used for defense areas only, where the chosen player name travels in the playerKit field of
    // the tool value.
    QComboBox* m_pMiscComboOwner = nullptr;
    // The order of the top-level items is a contract with EMiscKind in the Misc page's source: the
    // index of the selected item is the kind. Inserting or moving an item means changing that enum
    // as well.
    QTreeWidget* m_MiscListBox = nullptr;
    QGroupBox* m_pMiscGroupBackground = nullptr;
    QLabel* m_pMiscLabelTag = nullptr;
    // Supplies the tag of each kind the page can place except the script group, whose tag goes to
    // the script group dialog instead.
    QLineEdit* m_pMiscTag = nullptr;
    QPushButton* m_pMiscAddScriptGroup = nullptr;
    // The "GeoType" box; its button group holds "Sphere" (id 0) and "Box" (id 1).
    QGroupBox* m_pMiscGeoTypeBox = nullptr;
    QButtonGroup* m_pMiscToggleGeoType = nullptr;
    QRadioButton* m_pMiscGeoSphere = nullptr;
    QRadioButton* m_pMiscGeoBox = nullptr;
    QLabel* m_pMiscLabelSizeX = nullptr;
    // Holds the size X of a box or the radius of a sphere, so its label changes with the shape.
    QLineEdit* m_pMiscSizeX = nullptr;
    QLabel* m_pMiscLabelSizeZ = nullptr;
    QLineEdit* m_pMiscSizeZ = nullptr;
    // At most one of the portal, defense, music and atmo frames is shown at a time: a new
    // selection hides all four before it shows the one it needs.
    QFrame* m_pFramePortal = nullptr;
    QLabel* m_pMiscLabelPortalName = nullptr;
    QLineEdit* m_pMiscPortalName = nullptr;
    QFrame* m_pFrameDefense = nullptr;
    QLabel* m_MiscLabelPriority = nullptr;
    // The position in the list counts, not the text: the level sent to the tool is the index plus
    // one, so the third entry (index 2) gives 3. Reordering the entries changes their meaning.
    QComboBox* m_pMiscComboPriority = nullptr;
    QLabel* m_pDefenseTroupSizeLabel = nullptr;
    QLineEdit* m_pDefenseTroupSize = nullptr;
    QCheckBox* m_pDefenseBuildTower = nullptr;
    QFrame* m_pFrameMusic = nullptr;
    QLabel* m_MiscLabelMusicOpener = nullptr;
    QLineEdit* m_pMiscMusicOpener = nullptr;
    QPushButton* m_pBtnSelectOpenerTrack = nullptr;
    QLabel* m_pMiscLabelMusicLoop = nullptr;
    QLineEdit* m_pMiscMusicLoop = nullptr;
    QPushButton* m_pBtnSelectLoopTrack = nullptr;
    QFrame* m_pFrameAtmo = nullptr;
    QLabel* m_pMiscLabelAtmoType = nullptr;
    // The day sound travels as playerKit and the night sound as name2 in the tool value.
    QLineEdit* m_pMiscAtmoType = nullptr;
    QPushButton* m_pBtnSelectAtmoType = nullptr;
    QLabel* m_pMiscLabelAtmoTypeNight = nullptr;
    QLineEdit* m_pMiscAtmoTypeNight = nullptr;
    QPushButton* m_pBtnSelectAtmoTypeNight = nullptr;
    QLabel* m_pMiscLabelAtmoDayTime = nullptr;
    QLineEdit* m_pAtmoDayTimeStart = nullptr;
    QLabel* m_pMiscLabelAtmoDayTimeTo = nullptr;
    QLineEdit* m_pAtmoDayTimeEnd = nullptr;

private:
    // The members an entity page fills in.
    struct SEntityPage {
        const char* word;  // "Objects", "Units", "Buildings"
        // These are references to pointers so that assignments in the builder land in the form's
        // own members; for the Units page, `tree` would be bound to m_UnitsListBox. Each one has
        // to be bound when the struct is created and cannot be rebound afterwards.
        QWidget*& page;
        QWidget*& layout;
        QTreeWidget*& tree;
        QLineEdit*& search;
        QPushButton*& searchNext;
        QPushButton*& searchPrev;
        QComboBox*& searchType;
        QGroupBox*& settings;
    };

    // The tabs have to end up in the order of EPage, because its values are positions in m_pTab.
    void BuildObjectsPage();
    void BuildUnitsPage();
    void BuildBuildingsPage();
    void BuildWaterPage();
    void BuildMiscPage();
    // Needs the widgets of all pages to exist: Qt refuses a connection with a null sender, prints
    // a warning and leaves the control without effect.
    void Connect();
    // The page widget and its layout widget with a grid layout of the layout widget's name.
    QGridLayout* AddPage(QWidget*& page, const QString& pageName, QWidget*& layoutWidget,
                         const QString& layoutName);
    // An entity page with its search row, record tree and settings box; answers the settings box's grid.
    QGridLayout* AddEntityPage(const SEntityPage& page);
};
