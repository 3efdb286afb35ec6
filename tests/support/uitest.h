#pragma once

// Test harness for forms. Tests run on the offscreen platform; the
// application object's services are recording doubles; a test drives a form
// as a user would (keys, clicks, the close box) and scripts what happens
// inside modal loops:
//
//   uitest::ModalScript script;
//   script.when("F_Preview", [](uitest::FormDriver &preview) {
//       preview.press(Qt::Key_Escape);
//   });
//   uitest::messages().answerNext(ui::mrYes);
//   uitest::FormDriver(form).click("B_Visualiza");
//   EXPECT_EQ(script.shownCount("F_Preview"), 1);

#include "db/database.h"
#include "db/session.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/services.h"
#include "ui/useractions.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace uitest {

// Messages shown, answered from a queue; without a queued answer: OK when the
// box has OK, else Yes, else its first button.
class RecordingMessages : public ui::MessageService
{
public:
    struct Shown
    {
        ui::MessageRequest request;
        ui::ModalResult answer;
    };

    ui::ModalResult show(const ui::MessageRequest &request) override;
    void answerNext(ui::ModalResult answer) { m_answers.push_back(answer); }
    // Runs inside the box (e.g. to click elsewhere while it "shows").
    std::function<void(const ui::MessageRequest &)> onShow;

    const std::vector<Shown> &shown() const { return m_shown; }
    int count() const { return int(m_shown.size()); }
    const Shown &last() const { return m_shown.back(); }
    QStringList texts() const;
    void clear();

private:
    std::vector<Shown> m_shown;
    std::deque<ui::ModalResult> m_answers;
};

class RecordingClipboard : public ui::ClipboardService
{
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override
    {
        m_text = text;
        ++m_writes;
    }
    int writes() const { return m_writes; }
    void clear()
    {
        m_text.clear();
        m_writes = 0;
    }

private:
    QString m_text;
    int m_writes = 0;
};

class RecordingBeep : public ui::BeepService
{
public:
    void beep() override { ++m_count; }
    int count() const { return m_count; }
    void clear() { m_count = 0; }

private:
    int m_count = 0;
};

// Save dialogs answered from a queue (nothing queued: cancelled).
class RecordingFileDialogs : public ui::FileDialogService
{
public:
    std::optional<QString> saveFileName(const ui::SaveFileRequest &request) override;
    void answerNext(std::optional<QString> fileName) { m_answers.push_back(fileName); }
    const std::vector<ui::SaveFileRequest> &requests() const { return m_requests; }
    void clear();

private:
    std::vector<ui::SaveFileRequest> m_requests;
    std::deque<std::optional<QString>> m_answers;
};

// Printer dialogs answered from a queue (nothing queued: confirmed unchanged).
class RecordingPrinterDialogs : public ui::PrinterDialogService
{
public:
    bool printDialog(ui::PrintSetupRequest &request) override;
    void answerNext(bool confirm) { m_answers.push_back(confirm); }
    const std::vector<ui::PrintSetupRequest> &requests() const { return m_requests; }
    void clear();

private:
    std::vector<ui::PrintSetupRequest> m_requests;
    std::deque<bool> m_answers;
};

// The application (QApplication on offscreen + ui::Application with the
// recording services), created on first use and kept for the test program.
ui::Application &application();
RecordingMessages &messages();
RecordingClipboard &clipboard();
RecordingBeep &beeps();
RecordingFileDialogs &fileDialogs();
RecordingPrinterDialogs &printerDialogs();
// Exceptions that reached the application's exception event during the test
// (the harness installs a recording OnException; texts of the failures).
QStringList &exceptions();
// Clears every recorder and puts the recording OnException back.
void resetRecorders();

// Processes waiting events, deferred deletions included.
void processEvents();

// Acts on one form as a user would. Keys go to the focused widget of the form
// (the form is activated first); clicks are mouse clicks at the component's
// centre; close() is the close box.
class FormDriver
{
public:
    explicit FormDriver(ui::Form *form);

    ui::Form *form() const { return m_form; }
    QWidget *widget(const QString &name) const; // fails the test when missing

    // Shows a modeless form and gives it the focus.
    void showModeless();
    void activate();

    void type(const QString &text);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void pressAlt(QChar letter);
    // Clicks a named component: a button, a menu item (as if chosen from its
    // menu), a check box, any widget (mouse click in its middle).
    void click(const QString &name);
    // Queues a click that is delivered the next time events are processed
    // (a click the user made while the application was busy).
    void postClick(const QString &name);
    void doubleClick(const QString &name);
    // Puts the focus in a control as a mouse click would.
    void focus(const QString &name);
    void close();

    QWidget *focused() const;

private:
    ui::Form *m_form;
    ui::UserActions m_actions;
};

// Scripts for forms that show modally: when a form of that name shows, its
// next script runs inside its modal loop. A modal form that shows without a
// script, or that is still open when its script ends, fails the test and is
// closed, so a test never hangs.
class ModalScript
{
public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

    void when(const QString &formName, std::function<void(FormDriver &)> steps);
    int shownCount(const QString &formName) const;
    // Scripts that were never used.
    int pending() const;

private:
    void formShown(ui::Form *form);

    std::map<QString, std::deque<std::function<void(FormDriver &)>>> m_steps;
    std::map<QString, int> m_shown;
    QMetaObject::Connection m_connection;
};

// A throw-away database file (login TESTE/senha) adopted by a connection
// component registered as "Data_Base" in the default session, so that
// queries of forms under test reach it. SQLite script for tables and rows.
class ScratchDatabase
{
public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    // Runs SQLite statements as they stand (schema and rows).
    void exec(const QString &script);
    db::Handle handle() const { return m_handle; }
    db::TDatabase &database() { return *m_database; }
    QString path() const { return m_path; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    db::Handle m_handle = nullptr;
    std::unique_ptr<db::TDatabase> m_database;
};

// Saves a picture of the form (as drawn now) as PNG; false on failure.
bool saveScreenshot(QWidget *widget, const QString &path);

} // namespace uitest
