#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <string>
#include <utility>
#include <vector>

#include "EdFormTestKit.h"
#include "EdListView.h"
#include "EdScriptedPrompt.h"
#include "TestResDatabaseFixture.h"

// The game database of the item dialogs' tests: equipment, misc, skill and generic item records.
//   equipment 10 "Sword", 11 "Axe" (Weapons/Blades), 12 "Ring" (no group); misc 200 "Potion" (Drinks/
//   Healing), 201 "Key" (no group); skills: every id of the loot dialog's table, plus 1 and 2;
//   generic bases 300 "Blade" (class 5, no minimum), 301 "Hammer" (class 6, minimum 12); prefixes 400
//   "Sharp" (class 5), 401 "Heavy" (class 6); suffixes 500 "of Fire" (5 and 6), 501 "of Ice" (6).
class EdItemDialogTest : public ResDatabaseTest {
protected:
    void SetUp() override {
        EdFormApplication();
        ResDatabaseTest::SetUp();
        GameData("base", Chunks());
        Db();
    }

    static std::vector<FmtResChunk> Chunks() {
        auto equipment = [](uint32_t id, const char* name, const char* group, const char* subGroup,
                            uint32_t sell, uint32_t buy) {
            FmtItemEquipment e;
            e.id = id;
            e.editorName = name;
            e.editorGroup = group;
            e.editorSubgroup = subGroup;
            e.value1 = sell;
            e.value2 = buy;
            return FmtBlob(e);
        };
        auto misc = [](uint32_t id, const char* name, const char* group, const char* subGroup) {
            FmtItemMisc m;
            m.id = id;
            m.editorName = name;
            m.editorGroup = group;
            m.editorSubgroup = subGroup;
            m.value1 = id + 1;
            m.value2 = id + 2;
            return FmtBlob(m);
        };
        std::vector<std::string> skills;
        for (uint32_t id : {1u,  2u,  6u,  9u,  12u, 15u, 19u, 23u, 27u, 30u, 34u, 38u,  42u,
                            45u, 48u, 52u, 56u, 60u, 63u, 67u, 71u, 75u, 81u, 96u, 114u, 129u}) {
            FmtSkillRecord s;
            s.id = id;
            skills.push_back(FmtBlob(s));
        }
        auto base = [](uint32_t id, const char* name, uint32_t itemClass, uint16_t minLevel) {
            FmtItemGenericBase b;
            b.id = id;
            b.editorName = name;
            b.editorGroup = "Weapons";
            b.itemClass = itemClass;
            b.minLevel = minLevel;
            b.weight = 1;
            return FmtBlob(b);
        };
        // Prefixes and suffixes share these fields.
        auto affix = [](auto record, uint32_t id, const char* name, std::vector<uint32_t> kinds) {
            record.id = id;
            record.editorName = name;
            record.kinds = std::move(kinds);
            record.weight = 1;
            record.quality = 30.0f;
            return FmtBlob(record);
        };
        auto prefix = [&affix](uint32_t id, const char* name, std::vector<uint32_t> kinds) {
            return affix(FmtItemGenericPrefix{}, id, name, std::move(kinds));
        };
        auto suffix = [&affix](uint32_t id, const char* name, std::vector<uint32_t> kinds) {
            return affix(FmtItemGenericSuffix{}, id, name, std::move(kinds));
        };
        return {
            ResChunk(
                9001, 4,
                {equipment(10, "Sword", "Weapons", "Blades", 100, 40),
                 equipment(11, "Axe", "Weapons", "Blades", 90, 30), equipment(12, "Ring", "", "", 7, 3)}),
            ResChunk(9034, 1, {misc(200, "Potion", "Drinks", "Healing"), misc(201, "Key", "", "")}),
            ResChunk(9027, 2, skills),
            ResChunk(9033, 1,
                     {FmtBlob(FmtItemGenericClass{5, 0, 1}), FmtBlob(FmtItemGenericClass{6, 0, 1})}),
            ResChunk(9030, 4, {base(300, "Blade", 5, 0), base(301, "Hammer", 6, 12)}),
            ResChunk(9031, 1, {prefix(400, "Sharp", {5}), prefix(401, "Heavy", {6})}),
            ResChunk(9032, 1, {suffix(500, "of Fire", {5, 6}), suffix(501, "of Ice", {6})}),
        };
    }

    template <typename T>
    static T* Child(const QObject& parent, const char* name) {
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // The row of a chooser with this column-0 text (depth first), or null.
    static QTreeWidgetItem* Row(const CEdListView& chooser, const QString& text) {
        for (QTreeWidgetItemIterator it(chooser.m_pListView); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    }

    // The next modal run of a chooser picks the row with this text (null text: accepts whatever is current).
    void Choose(const char* text) {
        const QString row = QString::fromLatin1(text);
        prompt.PushDialog(QDialog::Accepted, [row](QDialog& dialog) {
            auto& chooser = static_cast<CEdListView&>(dialog);
            QTreeWidgetItem* item = Row(chooser, row);
            ASSERT_NE(item, nullptr) << row.toStdString();
            chooser.m_pListView->setCurrentItem(item);
            item->setSelected(true);
        });
    }

    // Clicks "Add"; true when the dialog accepted.
    static bool Add(QDialog& dialog) {
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        Child<QPushButton>(dialog, "m_pBtnAdd")->click();
        return accepted.count() == 1;
    }

    // The texts of the boxes shown since the last call; each must be an "Error" information box.
    QStringList Boxes() {
        QStringList texts;
        for (const auto& record : prompt.Records()) {
            if (record.kind != CEdScriptedPrompt::EKind::Box) continue;
            EXPECT_EQ(record.caption, QStringLiteral("Error"));
            EXPECT_EQ(record.boxKind, CEdPrompt::EBoxKind::Information);
            EXPECT_EQ(record.parent, nullptr);
            texts << record.text;
        }
        prompt.Clear();
        return texts;
    }

    CEdScriptedPrompt prompt;
};
