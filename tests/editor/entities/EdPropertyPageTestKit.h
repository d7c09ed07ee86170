#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>
#include <QTabWidget>
#include <memory>

#include "EdEntityPropertyWidget.h"
#include "EdEntitySelection.h"
#include "EdFormTestKit.h"
#include "GdFigureTestKit.h"
#include "GdIdAdministration.h"
#include "GdObjectTestKit.h"
#include "EdScriptedPrompt.h"
#include "EdToolView.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"

// A logic type holding only its team setups.
class EdSetupsOnlyLogType : public CLogTypeBase {
public:
    EdSetupsOnlyLogType() : CLogTypeBase(nullptr) { m_TeamSetups = std::make_unique<CLogTeamSetupList>(); }
};

// The central view as the page asks it: the open map's logic type and session data.
class EdPropertyMapView : public IEdToolView {
public:
    int GetCurrentMouseToolType() const override { return 0; }
    void SetMouseTool(int) override {}
    void SetMouseToolValue(int, const CEdMouseTool::SToolValue&) override {}
    CLogTypeBase* GetLogType() const override { return logType; }
    CEdSessionData* GetSessionData() const override { return session; }
    CLogTypeBase* logType = nullptr;
    CEdSessionData* session = nullptr;
};

// The map the property page tests start from, after the figure fixture's set-up: the form application, a
// flat world in the editor state and no previous selection.
inline void EdStartPropertyPageMap() {
    EdFormApplication();
    NewFlatWorld(0.0f);
    CGdIdAdministration::GetInstance().SetState(CGdIdAdministration::STATE_EDITOR);
    CEdEntitySelection::ResetPreviousSelection();
}

// The figure fixture with one object kind, a crate, in the tables, started on the property page map.
class EdCrateMapTest : public FigureTest {
protected:
    static constexpr uint16_t kCrate = 10;
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        FmtObject crate;
        crate.id = kCrate;
        tables.push_back(ResChunk(9014, 1, {FmtBlob(crate)}));
        return tables;
    }
    void SetUp() override {
        FigureTest::SetUp();
        EdStartPropertyPageMap();
    }
};

// The page with access to its widgets by object name, as the tests drive it.
class EdPropertyTestPage : public CEdEntityPropertyWidget {
public:
    EdPropertyTestPage() : CEdEntityPropertyWidget(nullptr) {}
    template <class T>
    T* Child(const char* name) const {
        T* child = findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QStringList Entries(const char* combo) const {
        QStringList entries;
        auto* box = Child<QComboBox>(combo);
        for (int i = 0; i < box->count(); ++i) entries << box->itemText(i);
        return entries;
    }
    // Picks the entry as the user does.
    void Activate(const char* combo, const QString& text) {
        auto* box = Child<QComboBox>(combo);
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
        emit box->textActivated(text);
    }
    bool Hidden(const char* name) const { return Child<QWidget>(name)->isHidden(); }
    bool TabOn(int page) const { return m_pTab->isTabEnabled(page); }
};

// The boxes shown since the last call ("caption: text"); forgets every record.
inline QStringList EdTakeBoxes(CEdScriptedPrompt& prompt) {
    QStringList boxes;
    for (const auto& r : prompt.Records())
        if (r.kind == CEdScriptedPrompt::EKind::Box) boxes << r.caption + QStringLiteral(": ") + r.text;
    prompt.Clear();
    return boxes;
}
