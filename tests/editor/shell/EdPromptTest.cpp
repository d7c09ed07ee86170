/*
 * Drives the static prompt calls of CEdPrompt in two ways. With a CEdScriptedPrompt alive, the
 * calls are answered from its queue and recorded, so no window needs handling. With none
 * installed, real Qt dialogs open and block, and OnModal operates them from a timer. Constructing
 * a scripted prompt makes it the current one and destroying it restores the one before, so the Qt
 * tests rely on none being left over.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "EdFormTestKit.h"
#include "EdScriptedPrompt.h"

namespace {

using Kind = CEdScriptedPrompt::EKind;

// Runs `act` on the first modal widget once it is shown.
void OnModal(std::function<void(QWidget*)> act) {
    // OnModal returns at once, so the timer lives on the heap. It must be started before the
    // blocking prompt call, whose own event loop then fires it every 10 ms until a modal widget is
    // active.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopping comes before the action, so that an event loop run by the action cannot
            // trigger it a second time. The deletion is deferred because the timer is still
            // emitting its signal.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(10);
}

TEST(EdScriptedPrompt, RecordsBoxesAndAnswersFromTheQueue) {
    CEdScriptedPrompt prompt;
    const QStringList yesNo{QStringLiteral("Yes"), QStringLiteral("No")};
    // Answers are used in the order they were pushed. Escape gives the first question its escape
    // index 1, the default gives the second its default index 0, and the third call gets button 1.
    prompt.PushEscape();
    prompt.PushDefault();
    prompt.PushButton(1);
    EXPECT_EQ(CEdPrompt::Question(nullptr, QStringLiteral("Really?"), QStringLiteral("kit"), yesNo, 0, 1), 1);
    EXPECT_EQ(CEdPrompt::Question(nullptr, QStringLiteral("Really?"), QStringLiteral("kit"), yesNo, 0, 1), 0);
    EXPECT_EQ(CEdPrompt::Warning(nullptr, QStringLiteral("W"), QStringLiteral("t"), yesNo), 1);
    ASSERT_EQ(prompt.Records().size(), 3u);
    const auto& first = prompt.Records()[0];
    EXPECT_EQ(first.kind, Kind::Box);
    EXPECT_EQ(first.boxKind, CEdPrompt::EBoxKind::Question);
    EXPECT_EQ(first.caption, QStringLiteral("Really?"));
    EXPECT_EQ(first.text, QStringLiteral("kit"));
    EXPECT_EQ(first.buttons, yesNo);
    EXPECT_EQ(first.defaultButton, 0);
    EXPECT_EQ(first.escapeButton, 1);
    EXPECT_EQ(prompt.Records()[2].boxKind, CEdPrompt::EBoxKind::Warning);
    EXPECT_EQ(prompt.Unanswered(), 0);

    // No buttons means one "OK", which Escape and an empty queue answer.
    EXPECT_EQ(CEdPrompt::Information(nullptr, QStringLiteral("Error"), QStringLiteral("File not found!")), 0);
    EXPECT_EQ(prompt.Last().buttons, QStringList{QStringLiteral("OK")});
    // This counts the calls that found the queue empty: three pushed answers covered the first
    // three boxes, and the fourth had none.
    EXPECT_EQ(prompt.Unanswered(), 1);
}

TEST(EdScriptedPrompt, FilesTextsColoursAndDialogs) {
    EdFormApplication();
    CEdScriptedPrompt prompt;
    prompt.PushFile(QStringLiteral("/tmp/level.map"));
    // An empty path stands for a cancelled file dialog, as nullopt below does for a cancelled
    // colour choice.
    prompt.PushFile(QString());
    prompt.PushText(QStringLiteral("Kit"), true);
    prompt.PushColor(QColor(1, 2, 3));
    prompt.PushColor(std::nullopt);
    int seen = 0;
    prompt.PushDialog(QDialog::Accepted, [&seen](QDialog&) { ++seen; });

    // One queue serves all kinds of prompt, so the calls from here on must keep the order of the
    // pushes above.
    EXPECT_EQ(CEdPrompt::GetOpenFileName(nullptr, QStringLiteral("Enter Filename"), QStringLiteral("data/map/"),
                                         QStringLiteral("*.map"), QStringLiteral("Open")),
              QStringLiteral("/tmp/level.map"));
    EXPECT_EQ(prompt.Last().kind, Kind::File);
    EXPECT_EQ(prompt.Last().fileMode, CEdPrompt::EFileMode::Open);
    EXPECT_EQ(prompt.Last().startFolder, QStringLiteral("data/map/"));
    EXPECT_EQ(prompt.Last().filter, QStringLiteral("*.map"));
    EXPECT_EQ(prompt.Last().objectName, QStringLiteral("Open"));
    EXPECT_TRUE(CEdPrompt::GetSaveFileName(nullptr, {}, {}, QStringLiteral("*.map")).isEmpty());
    EXPECT_EQ(prompt.Last().fileMode, CEdPrompt::EFileMode::Save);

    const auto text = CEdPrompt::GetTextInput(nullptr, QStringLiteral("New PlayerKit"),
                                              QStringLiteral("Enter PlayerKit Name:"));
    EXPECT_TRUE(text.confirmed);
    EXPECT_EQ(text.text, QStringLiteral("Kit"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Enter PlayerKit Name:"));

    EXPECT_EQ(CEdPrompt::GetColour(nullptr, QStringLiteral("c"), Qt::red), QColor(1, 2, 3));
    EXPECT_EQ(prompt.Last().initial, QColor(Qt::red));
    EXPECT_FALSE(CEdPrompt::GetColour(nullptr, QStringLiteral("c"), Qt::red).has_value());

    QDialog dialog;
    dialog.setObjectName(QStringLiteral("Loot"));
    EXPECT_EQ(CEdPrompt::Exec(dialog), QDialog::Accepted);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(prompt.Last().objectName, QStringLiteral("Loot"));
    // The only dialog answer is used up, so this second run falls back to Rejected and counts as
    // the one unanswered prompt.
    EXPECT_EQ(CEdPrompt::Exec(dialog), QDialog::Rejected);
    EXPECT_EQ(prompt.Unanswered(), 1);
}

TEST(EdScriptedPrompt, WrongAnswerKindOrEscapeWithoutButtonThrows) {
    CEdScriptedPrompt prompt;
    prompt.PushFile(QStringLiteral("x"));
    EXPECT_THROW(CEdPrompt::Information(nullptr, QStringLiteral("a"), QStringLiteral("b")), std::logic_error);
    // Empties the queue so that the Escape pushed next is the answer the following question meets.
    prompt.Clear();
    prompt.PushEscape();
    const QStringList three{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // An escape index of -1 names no button, so there is no index an Escape answer could return.
    EXPECT_THROW(CEdPrompt::Question(nullptr, QStringLiteral("q"), {}, three, 0, -1), std::logic_error);
    // Three buttons have the indices 0 to 2, so 3 is the first one out of range.
    prompt.PushButton(3);
    EXPECT_THROW(CEdPrompt::Question(nullptr, QStringLiteral("q"), {}, three), std::logic_error);
}

TEST(EdScriptedPrompt, NestedPromptsRestoreTheOuterOne) {
    CEdScriptedPrompt outer;
    {
        // The inner prompt takes over on construction, and its destructor at the closing brace
        // hands back to the outer one.
        CEdScriptedPrompt inner;
        EXPECT_EQ(&CEdPrompt::Get(), &inner);
    }
    EXPECT_EQ(&CEdPrompt::Get(), &outer);
}

TEST(EdPromptQt, BoxAnswersThePressedButtonIndexAndEscape) {
    EdFormApplication();
    // With a scripted prompt still installed no real box would open, and the OnModal timers would
    // find nothing to act on.
    ASSERT_EQ(CEdPrompt::Install(nullptr), nullptr);
    const QStringList buttons{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Later")};
    struct SCase {
        const char* press;  // button text, or nullptr for the Escape key
        int escape;
        int expected;
    };
    // A pressed button wins over the escape index: "Later" gives 2 although escape is 1. The last
    // two cases press the same key and differ only in the escape index, which shows that the
    // result follows that argument.
    const SCase cases[] = {{"Later", 1, 2}, {"&Yes", 1, 0}, {nullptr, 1, 1}, {nullptr, 2, 2}};
    for (const SCase& c : cases) {
        QString caption;
        QString defaultText;
        // Capturing locals by reference works because Question does not return until the box is
        // closed, which happens inside this action. The caption and default text are copied out
        // while the box is still open.
        OnModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (!c.press) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            // Buttons are matched by their text, mnemonic ampersand included, because a message
            // box may arrange them differently from the list passed in.
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QString::fromLatin1(c.press)) b->click();
            }
        });
        EXPECT_EQ(CEdPrompt::Question(nullptr, QStringLiteral("Overwrite File?"), QStringLiteral("t"), buttons, 0,
                                      c.escape),
                  c.expected)
            << (c.press ? c.press : "Escape");
        EXPECT_EQ(caption, QStringLiteral("Overwrite File?"));
        EXPECT_EQ(defaultText, QStringLiteral("&Yes"));
    }
}

TEST(EdPromptQt, FileDialogCarriesNameFilterAndModeAndCancelIsEmpty) {
    EdFormApplication();
    QString name;
    QStringList filters;
    bool save = false;
    OnModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        name = dialog->objectName();
        filters = dialog->nameFilters();
        save = dialog->acceptMode() == QFileDialog::AcceptSave;
        // Rejecting acts as Cancel and ends the blocking call, which then returns an empty path.
        dialog->reject();
    });
    EXPECT_TRUE(CEdPrompt::GetSaveFileName(nullptr, QStringLiteral("Enter Filename"), QDir::tempPath(),
                                           QStringLiteral("*.map"), QStringLiteral("Save Map as..."))
                    .isEmpty());
    EXPECT_EQ(name, QStringLiteral("Save Map as..."));
    EXPECT_EQ(filters, QStringList{QStringLiteral("*.map")});
    EXPECT_TRUE(save);
}

}  // namespace
