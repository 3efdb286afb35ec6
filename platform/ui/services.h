#pragma once

// Desktop services behind small interfaces, so that tests can put recording
// doubles in their place (Application::set*Service). The free functions use
// the application's services, or the desktop when no application object exists.

#include "ui/events.h"

#include <QFlags>
#include <QString>

#include <optional>

namespace ui {

enum class MessageIcon { None,
                         Warning,
                         Error,
                         Information,
                         Question };

enum MessageButton {
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
};
Q_DECLARE_FLAGS(MessageButtons, MessageButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageButtons)

struct MessageRequest
{
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = mbOK;
};

class MessageService
{
public:
    virtual ~MessageService();
    // Shows a modal message box; returns the button pressed (mrCancel when
    // the box was closed without a button).
    virtual ModalResult show(const MessageRequest &request) = 0;
};

class ClipboardService
{
public:
    virtual ~ClipboardService();
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
};

class BeepService
{
public:
    virtual ~BeepService();
    // The default system beep.
    virtual void beep() = 0;
};

struct SaveFileRequest
{
    QString title;
    QString initialDir;
    QString fileName;
    QString defaultExt; // without the dot
    QString filter;     // "Planilhas (*.xlsx)|*.xlsx" pairs, may be empty
    bool overwritePrompt = false;
};

class FileDialogService
{
public:
    virtual ~FileDialogService();
    // The chosen file name, or nothing when the user cancelled.
    virtual std::optional<QString> saveFileName(const SaveFileRequest &request) = 0;
};

struct PrintSetupRequest
{
    bool pageNumbers = false; // the page range may be chosen
    int minPage = 1;
    int maxPage = 1;
    int fromPage = 1;
    int toPage = 1;
    bool allPages = true;
    int copies = 1;
    bool printToFileAllowed = false;
    bool printToFile = false;
    QString fileName;
};

class PrinterDialogService
{
public:
    virtual ~PrinterDialogService();
    // Runs the printer dialog; the request carries the choice back. False
    // when the user cancelled.
    virtual bool printDialog(PrintSetupRequest &request) = 0;
};

// A message box with a caption of one's own.
ModalResult messageBox(const QString &text, const QString &caption, MessageIcon icon,
                       MessageButtons buttons = mbOK);
// A message box whose caption is the standard title of its icon
// ("Aviso", "Informação", "Confirmação", "Erro"; DialogTexts).
ModalResult messageDlg(const QString &text, MessageIcon icon, MessageButtons buttons = mbOK);
// A message box with the application's title and an OK button.
void showMessage(const QString &text);

// The default system beep.
void beep();

QString clipboardText();
void setClipboardText(const QString &text);

} // namespace ui
