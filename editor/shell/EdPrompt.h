#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QWidget;

// Every blocking question the editor asks the user goes through the current prompt: message boxes, file
// and colour dialogs, text input and modal runs of dialogs. The Qt implementation answers by default; tests
// install a scripted one (tests/editor/EdScriptedPrompt.h) that records the requests and answers from a
// queue. Critical-error reports of the engine stay on os::ShowMessageBox; this does not replace them.
// All calls are made on the GUI thread.
class CEdPrompt {
public:
    enum class EBoxKind { Information, Warning, Question, Critical };
    enum class EFileMode { Open, Save };

    // A box with text buttons; the answer is the index of the pressed button. An empty button list shows
    // one "OK". `escapeButton` -1: the Escape key does nothing (a box with one button still closes with it).
    struct SBoxRequest {
        EBoxKind kind = EBoxKind::Information;
        QWidget* parent = nullptr;
        QString caption;
        QString text;
        QStringList buttons;
        int defaultButton = 0;
        int escapeButton = -1;
    };

    // A file dialog; the answer is the chosen path, empty when cancelled.
    struct SFileRequest {
        EFileMode mode = EFileMode::Open;
        QWidget* parent = nullptr;
        QString caption;
        QString startFolder;
        QString filter;
        QString objectName;
    };

    struct STextRequest {
        QWidget* parent = nullptr;
        QString caption;
        QString label;
        QString defaultText;
    };
    struct STextAnswer {
        QString text;
        bool confirmed = false;
    };

    struct SColorRequest {
        QWidget* parent = nullptr;
        QString caption;
        QColor initial;
    };

    virtual ~CEdPrompt() = default;

    virtual int ShowBox(const SBoxRequest& request) = 0;
    virtual QString GetFileName(const SFileRequest& request) = 0;
    virtual STextAnswer GetText(const STextRequest& request) = 0;
    // The chosen colour, none when cancelled.
    virtual std::optional<QColor> GetColor(const SColorRequest& request) = 0;
    // Runs the dialog modally; QDialog::Accepted or QDialog::Rejected.
    virtual int RunModal(QDialog& dialog) = 0;

    // The prompt in use: the installed one, else the Qt implementation.
    static CEdPrompt& Get();
    // Makes `prompt` current (not owned; nullptr restores the Qt implementation); returns the one before.
    static CEdPrompt* Install(CEdPrompt* prompt);

    // Short forms over Get(), argument order as Qt's static functions.
    static int Information(QWidget* parent, const QString& caption, const QString& text,
                           const QStringList& buttons = {}, int defaultButton = 0, int escapeButton = -1);
    static int Warning(QWidget* parent, const QString& caption, const QString& text,
                       const QStringList& buttons = {}, int defaultButton = 0, int escapeButton = -1);
    static int Question(QWidget* parent, const QString& caption, const QString& text,
                        const QStringList& buttons = {}, int defaultButton = 0, int escapeButton = -1);
    static int Critical(QWidget* parent, const QString& caption, const QString& text,
                        const QStringList& buttons = {}, int defaultButton = 0, int escapeButton = -1);
    static QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& startFolder,
                                   const QString& filter, const QString& objectName = {});
    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& startFolder,
                                   const QString& filter, const QString& objectName = {});
    static STextAnswer GetTextInput(QWidget* parent, const QString& caption, const QString& label,
                                    const QString& defaultText = {});
    static std::optional<QColor> GetColour(QWidget* parent, const QString& caption, const QColor& initial);
    static int Exec(QDialog& dialog);
};

// The real dialogs of Qt Widgets.
class CEdPromptQt final : public CEdPrompt {
public:
    int ShowBox(const SBoxRequest& request) override;
    QString GetFileName(const SFileRequest& request) override;
    STextAnswer GetText(const STextRequest& request) override;
    std::optional<QColor> GetColor(const SColorRequest& request) override;
    int RunModal(QDialog& dialog) override;
};
