#pragma once

#include "ui/services.h"

namespace ui {

// The desktop's own services (Qt dialogs, clipboard, beep).
class DesktopMessages : public MessageService
{
public:
    ModalResult show(const MessageRequest &request) override;
};

class DesktopClipboard : public ClipboardService
{
public:
    QString text() const override;
    void setText(const QString &text) override;
};

class DesktopBeep : public BeepService
{
public:
    void beep() override;
};

class DesktopFileDialogs : public FileDialogService
{
public:
    std::optional<QString> saveFileName(const SaveFileRequest &request) override;
};

class DesktopPrinterDialogs : public PrinterDialogService
{
public:
    bool printDialog(PrintSetupRequest &request) override;
};

// "Text files|*.txt|All|*.*" -> "Text files (*.txt);;All (*.*)".
QString qtFilter(const QString &filter);

} // namespace ui
