/*
 * Builds a form with a column of labelled edits on the left and a toolbox of four texture pages on
 * the right. Two tables supply object names and captions: the constructor makes the widgets from
 * them, and languageChange() later reads the same rows for the texts. Table order is therefore
 * also screen order and array index.
 */
#include "EdWeatherClouds.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolBox>

#include "EdFormKit.h"

namespace {

QString TrWeatherClouds(const char* text) {
    return QCoreApplication::translate("CEdWeatherClouds", text);
}

struct SRow {
    const char* labelName;
    const char* editName;
    const char* text;
};

// The row order must match the index constants of the header, because m_pVelocityX and the other
// named pointers are taken from m_Edits by those constants. Swapping two rows would put a caption
// beside the wrong value.
constexpr SRow kRows[CEdWeatherClouds::kValueCount] = {
    {"m_pLabelAverageNumber", "m_pAverageNumber", "Average number"},
    {"m_pLabelVelocityX", "m_pVelocityX", "Velocity x"},
    {"m_pLabelVelocityY", "m_pVelocityY", "Velocity y"},
    {"m_pLabelDisplaySizeMin", "m_pDisplaySizeMin", "Display size min"},
    {"m_pLabelDisplaySizeMax", "m_pDisplaySizeMax", "Display size max"},
    {"m_pLabelDisplayHeightMin", "m_pDisplayHeightMin", "Display height min"},
    {"m_pLabelDisplayHeightMax", "m_pDisplayHeightMax", "Display height max"},
    {"m_pLabelSimulationHeightMin", "m_pSimulationHeightMin", "Simulation height min"},
    {"m_pLabelSimulationHeightMax", "m_pSimulationHeightMax", "Simulation height max"},
};

// The position decides the page, not the object name: "page" is the third entry and "page_2" the
// fourth.
constexpr const char* kPages[4][2] = {
    {"page1", "Texture 1"}, {"page2", "Texture 2"}, {"page", "Texture 3"}, {"page_2", "Texture 4"}};

}  // namespace

CEdWeatherClouds::CEdWeatherClouds(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdWeatherClouds"));

    // The values' labels are wider than the forms' usual 60 pixels: the edits start further right.
    for (int i = 0; i < kValueCount; ++i) {
        // Rows are 28 pixels apart and 20 high: row 0 starts at 6, row 8 at 230. Labels end at x
        // 150, edits run from 154 to 214, and the toolbox starts at 220.
        const int y = 6 + i * 28;
        m_Labels[i] = EdMakeCaptionLabel(this, kRows[i].labelName, QRect(6, y, 144, 20));
        m_Edits[i] = EdMakeChild<QLineEdit>(this, kRows[i].editName, QRect(154, y, 60, 20));
    }
    // These are second pointers to the edits made above, not further widgets.
    m_pAverageNumber = m_Edits[kAverageNumber];
    m_pVelocityX = m_Edits[kVelocityX];
    m_pVelocityY = m_Edits[kVelocityY];
    m_pDisplaySizeMin = m_Edits[kDisplaySizeMin];
    m_pDisplaySizeMax = m_Edits[kDisplaySizeMax];
    m_pDisplayHeightMin = m_Edits[kDisplayHeightMin];
    m_pDisplayHeightMax = m_Edits[kDisplayHeightMax];
    m_pSimulationHeightMin = m_Edits[kSimulationHeightMin];
    m_pSimulationHeightMax = m_Edits[kSimulationHeightMax];

    m_pTextureToolbox = EdMakeChild<QToolBox>(this, "m_pTextureToolbox", QRect(220, 2, 300, 330));
    for (int i = 0; i < 4; ++i) {
        // Created without a parent, since addItem() puts the page into the toolbox, which then
        // owns it. Its caption stays empty until languageChange().
        m_Pages[i] = new QWidget();
        m_Pages[i]->setObjectName(QString::fromLatin1(kPages[i][0]));
        m_pTextureToolbox->addItem(m_Pages[i], QString());
    }
    m_pTextureToolbox->setCurrentIndex(0);

    // Has to follow both loops, as it uses all labels and toolbox items.
    languageChange();
    // The toolbox ends at 220 + 300 = 520 and 2 + 330 = 332; a margin of 4 gives 524 x 336.
    setMinimumSize(524, 336);
    resize(QSize(524, 336).expandedTo(minimumSizeHint()));
}

CEdWeatherClouds::~CEdWeatherClouds() = default;

void CEdWeatherClouds::languageChange() {
    setWindowTitle(TrWeatherClouds("Form1"));
    // One tip text is shared by all the labels.
    const QString tip = TrWeatherClouds("0.5 - 0.7 high mountain, 1.0 sea level, 1.0 - 10.0 weird");
    for (int i = 0; i < kValueCount; ++i) {
        m_Labels[i]->setText(TrWeatherClouds(kRows[i].text));
        m_Labels[i]->setToolTip(tip);
    }
    for (int i = 0; i < 4; ++i) m_pTextureToolbox->setItemText(i, TrWeatherClouds(kPages[i][1]));
}
