/*
 * Each request takes the same path: the overriding method copies it into a record, stores the
 * record, and asks Take for the front of the answer queue, which it turns into its return value.
 * The Push methods and the overrides meet only in that queue, so answers have to be queued before
 * the code under test prompts, in the order of its prompts. The record is stored before the answer
 * is looked at, so a prompt that ends in an exception is still found among the records.
 */
#pragma once

#include <QDialog>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EdPrompt.h"

// The prompt of the tests: installed while alive (the one before comes back at destruction), records every
// request and answers from a queue. An answer of the wrong kind for a request throws std::logic_error, so a
// test learns that the code asked something other than expected. An empty queue answers as a user who
// cancels (the escape button, else the default; an empty path; unconfirmed text; no colour; Rejected) and
// counts the request in Unanswered().
class CEdScriptedPrompt final : public CEdPrompt {
public:
    // Tags both records and queued answers; Take compares the two to find an answer of the wrong
    // kind.
    enum class EKind { Box, File, Text, Color, Dialog };

    // One request as it arrived; the fields of other kinds stay empty.
    struct SRecord {
        EKind kind = EKind::Box;
        EBoxKind boxKind = EBoxKind::Information;
        EFileMode fileMode = EFileMode::Open;
        // A bare pointer that is not owned: the widget may be gone by the time a test reads the
        // record.
        QWidget* parent = nullptr;
        QString caption;
        QString text;  // box text, or the text prompt's label
        QStringList buttons;
        int defaultButton = 0;
        // Holds the value as requested, -1 for none; the fallback for a box with one button is
        // worked out in ShowBox and not written back here.
        int escapeButton = -1;
        QString startFolder;
        QString filter;
        QString objectName;  // file dialog name, or the object name of a dialog run modally
        QString defaultText;
        QColor initial;
    };

    // Nested prompts have to be destroyed in reverse order of construction, since each puts back
    // the one it found.
    CEdScriptedPrompt() { m_Previous = CEdPrompt::Install(this); }
    ~CEdScriptedPrompt() override { CEdPrompt::Install(m_Previous); }
    // A copy's destructor would install m_Previous a second time, so copying is ruled out.
    CEdScriptedPrompt(const CEdScriptedPrompt&) = delete;
    CEdScriptedPrompt& operator=(const CEdScriptedPrompt&) = delete;

    // Queue answers, taken in order.
    void PushButton(int index) {
        // The index is not checked here, as the buttons are known only when the box arrives;
        // ShowBox throws if it does not fit.
        SAnswer a = Make(EKind::Box);
        a.index = index;
        Push(a);
    }
    void PushDefault() {
        SAnswer a = Make(EKind::Box);
        a.box = EBoxAnswer::Default;
        Push(a);
    }
    // Names no index: ShowBox looks up the escape button of the box that arrives and throws if
    // there is none.
    void PushEscape() {
        SAnswer a = Make(EKind::Box);
        a.box = EBoxAnswer::Escape;
        Push(a);
    }
    // An empty path stands for Cancel.
    void PushFile(const QString& path) {
        SAnswer a = Make(EKind::File);
        a.text = path;
        Push(a);
    }
    // With confirmed false the caller still gets this text, whereas an empty queue returns the
    // request's default text.
    void PushText(const QString& text, bool confirmed = true) {
        SAnswer a = Make(EKind::Text);
        a.text = text;
        a.confirmed = confirmed;
        Push(a);
    }
    // Passing std::nullopt queues a cancel, which does not count as unanswered.
    void PushColor(std::optional<QColor> colour) {
        SAnswer a = Make(EKind::Color);
        a.colour = colour;
        Push(a);
    }
    // `before` sees the dialog (to fill its fields) before the answer is given.
    void PushDialog(int result, std::function<void(QDialog&)> before = {}) {
        SAnswer a = Make(EKind::Dialog);
        a.index = result;
        a.before = std::move(before);
        Push(a);
    }

    const std::vector<SRecord>& Records() const { return m_Records; }
    // The reference holds only until the next prompt or Clear, as both change the vector behind
    // it.
    const SRecord& Last() const {
        if (m_Records.empty()) throw std::logic_error("no prompt was shown");
        return m_Records.back();
    }
    // A value above zero at the end of a test means that an expected prompt never came.
    size_t Pending() const { return m_Queue.size(); }
    int Unanswered() const { return m_Unanswered; }
    // Resets the history and the queue but leaves this prompt installed.
    void Clear() {
        m_Records.clear();
        m_Queue.clear();
        m_Unanswered = 0;
    }

    int ShowBox(const SBoxRequest& request) override {
        SRecord r;
        r.kind = EKind::Box;
        r.boxKind = request.kind;
        r.parent = request.parent;
        r.caption = request.caption;
        r.text = request.text;
        // A request without buttons counts as a box with a single OK, so the button count is at
        // least 1.
        r.buttons = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
        r.defaultButton = request.defaultButton;
        r.escapeButton = request.escapeButton;
        m_Records.push_back(r);
        const int count = static_cast<int>(r.buttons.size());
        // A given escape button wins; otherwise a lone button serves as its own. A lone OK gives
        // 0, while two buttons with escapeButton -1 give -1, and an empty queue then answers with
        // the default button.
        const int escape = request.escapeButton >= 0 ? request.escapeButton : (count == 1 ? 0 : -1);
        std::optional<SAnswer> a = Take(EKind::Box, r.caption);
        if (!a) return escape >= 0 ? escape : request.defaultButton;
        switch (a->box) {
            case EBoxAnswer::Default:
                return request.defaultButton;
            case EBoxAnswer::Escape:
                if (escape < 0) throw std::logic_error("Escape on a box without escape button: " + Name(r.caption));
                return escape;
            case EBoxAnswer::Index:
                // With two buttons, 0 and 1 pass and 2 throws.
                if (a->index < 0 || a->index >= count) {
                    throw std::logic_error("no such button in box: " + Name(r.caption));
                }
                return a->index;
        }
        return -1;
    }

    QString GetFileName(const SFileRequest& request) override {
        SRecord r;
        r.kind = EKind::File;
        r.fileMode = request.mode;
        r.parent = request.parent;
        r.caption = request.caption;
        r.startFolder = request.startFolder;
        r.filter = request.filter;
        r.objectName = request.objectName;
        m_Records.push_back(r);
        std::optional<SAnswer> a = Take(EKind::File, r.caption);
        return a ? a->text : QString();
    }

    STextAnswer GetText(const STextRequest& request) override {
        SRecord r;
        r.kind = EKind::Text;
        r.parent = request.parent;
        r.caption = request.caption;
        r.text = request.label;
        r.defaultText = request.defaultText;
        m_Records.push_back(r);
        std::optional<SAnswer> a = Take(EKind::Text, r.caption);
        if (!a) return {request.defaultText, false};
        return {a->text, a->confirmed};
    }

    std::optional<QColor> GetColor(const SColorRequest& request) override {
        SRecord r;
        r.kind = EKind::Color;
        r.parent = request.parent;
        r.caption = request.caption;
        r.initial = request.initial;
        m_Records.push_back(r);
        std::optional<SAnswer> a = Take(EKind::Color, r.caption);
        // A queued std::nullopt and an empty queue look the same to the caller; they differ only
        // in Unanswered().
        return a ? a->colour : std::nullopt;
    }

    // The dialog is neither shown nor executed. setResult only stores the code, so the accepted,
    // rejected and finished signals are not emitted.
    int RunModal(QDialog& dialog) override {
        SRecord r;
        r.kind = EKind::Dialog;
        r.parent = dialog.parentWidget();
        r.caption = dialog.windowTitle();
        r.objectName = dialog.objectName();
        m_Records.push_back(r);
        std::optional<SAnswer> a = Take(EKind::Dialog, r.caption);
        const int result = a ? a->index : QDialog::Rejected;
        // Runs before setResult, so a result that the callback sets on the dialog is overwritten
        // by the queued one.
        if (a && a->before) a->before(dialog);
        dialog.setResult(result);
        return result;
    }

private:
    enum class EBoxAnswer { Index, Default, Escape };
    // One struct for every kind: index is a button or a dialog's result, and text is a path or a
    // typed text.
    struct SAnswer {
        EKind kind = EKind::Box;
        EBoxAnswer box = EBoxAnswer::Index;
        int index = 0;
        QString text;
        bool confirmed = false;
        std::optional<QColor> colour;
        std::function<void(QDialog&)> before;
    };

    static SAnswer Make(EKind kind) {
        SAnswer a;
        a.kind = kind;
        return a;
    }
    static std::string Name(const QString& caption) { return caption.toStdString(); }

    void Push(SAnswer answer) { m_Queue.push_back(std::move(answer)); }

    std::optional<SAnswer> Take(EKind kind, const QString& caption) {
        if (m_Queue.empty()) {
            ++m_Unanswered;
            return std::nullopt;
        }
        // Throws before anything is removed, so the unfitting answer stays at the front and
        // Pending() still counts it.
        if (m_Queue.front().kind != kind) {
            throw std::logic_error("queued answer is of another kind than the prompt: " + Name(caption));
        }
        SAnswer a = std::move(m_Queue.front());
        m_Queue.pop_front();
        return a;
    }

    CEdPrompt* m_Previous = nullptr;
    std::vector<SRecord> m_Records;
    std::deque<SAnswer> m_Queue;
    int m_Unanswered = 0;
};
