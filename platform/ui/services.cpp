#include "ui/services.h"

#include "ui/application.h"
#include "ui/services_p.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace ui {

MessageService::~MessageService() = default;
ClipboardService::~ClipboardService() = default;
BeepService::~BeepService() = default;
FileDialogService::~FileDialogService() = default;
PrinterDialogService::~PrinterDialogService() = default;

namespace {

DialogTexts defaultTexts()
{
    return DialogTexts();
}

const DialogTexts &texts()
{
    static const DialogTexts fallback = defaultTexts();
    if (Application *app = Application::instance())
        return app->dialogTexts();
    return fallback;
}

} // namespace

ModalResult DesktopMessages::show(const MessageRequest &request)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    switch (request.icon) {
    case MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageIcon::None:
        break;
    }
    const DialogTexts &t = texts();
    struct ButtonSpec
    {
        MessageButton button;
        QString caption;
        QMessageBox::ButtonRole role;
        ModalResult result;
    };
    const ButtonSpec specs[] = {
        {mbYes, t.yes, QMessageBox::YesRole, mrYes},
        {mbNo, t.no, QMessageBox::NoRole, mrNo},
        {mbOK, t.ok, QMessageBox::AcceptRole, mrOk},
        {mbCancel, t.cancel, QMessageBox::RejectRole, mrCancel},
        {mbAbort, t.abort, QMessageBox::RejectRole, mrAbort},
        {mbRetry, t.retry, QMessageBox::AcceptRole, mrRetry},
        {mbIgnore, t.ignore, QMessageBox::AcceptRole, mrIgnore},
        {mbAll, t.all, QMessageBox::AcceptRole, mrAll},
        {mbNoToAll, t.noToAll, QMessageBox::NoRole, mrNoToAll},
        {mbYesToAll, t.yesToAll, QMessageBox::YesRole, mrYesToAll},
        {mbHelp, t.help, QMessageBox::HelpRole, mrNone},
    };
    std::vector<std::pair<QAbstractButton *, ModalResult>> buttons;
    for (const ButtonSpec &spec : specs) {
        if (request.buttons.testFlag(spec.button))
            buttons.emplace_back(box.addButton(spec.caption, spec.role), spec.result);
    }
    if (buttons.empty())
        buttons.emplace_back(box.addButton(t.ok, QMessageBox::AcceptRole), mrOk);
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.front().first));
    box.exec();
    for (const auto &[button, result] : buttons) {
        if (box.clickedButton() == button)
            return result;
    }
    return mrCancel;
}

QString DesktopClipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}

void DesktopClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void DesktopBeep::beep()
{
    QApplication::beep();
}

QString qtFilter(const QString &filter)
{
    if (filter.isEmpty())
        return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return result.join(QStringLiteral(";;"));
}

std::optional<QString> DesktopFileDialogs::saveFileName(const SaveFileRequest &request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.initialDir,
                       qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.defaultExt.isEmpty())
        dialog.setDefaultSuffix(request.defaultExt);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    if (!request.overwritePrompt)
        options |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool DesktopPrinterDialogs::printDialog(PrintSetupRequest &request)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
    if (request.pageNumbers)
        options |= QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage;
    if (request.printToFileAllowed)
        options |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    dialog.setMinMax(request.minPage, request.maxPage);
    if (!request.allPages)
        dialog.setFromTo(request.fromPage, request.toPage);
    printer.setCopyCount(request.copies);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request.allPages = dialog.printRange() == QAbstractPrintDialog::AllPages;
    request.fromPage = printer.fromPage() ? printer.fromPage() : request.minPage;
    request.toPage = printer.toPage() ? printer.toPage() : request.maxPage;
    request.copies = printer.copyCount();
    request.fileName = printer.outputFileName();
    request.printToFile = !request.fileName.isEmpty();
    return true;
}

ModalResult messageBox(const QString &text, const QString &caption, MessageIcon icon,
                       MessageButtons buttons)
{
    const MessageRequest request {caption, text, icon, buttons};
    if (Application *app = Application::instance())
        return app->messages().show(request);
    return DesktopMessages().show(request);
}

ModalResult messageDlg(const QString &text, MessageIcon icon, MessageButtons buttons)
{
    const DialogTexts &t = texts();
    QString caption;
    switch (icon) {
    case MessageIcon::Warning:
        caption = t.warning;
        break;
    case MessageIcon::Error:
        caption = t.error;
        break;
    case MessageIcon::Information:
        caption = t.information;
        break;
    case MessageIcon::Question:
        caption = t.confirm;
        break;
    case MessageIcon::None:
        caption = Application::instance() ? Application::instance()->title() : QString();
        break;
    }
    return messageBox(text, caption, icon, buttons);
}

void showMessage(const QString &text)
{
    const QString caption = Application::instance() ? Application::instance()->title()
                                                    : QCoreApplication::applicationName();
    messageBox(text, caption, MessageIcon::None, mbOK);
}

void beep()
{
    if (Application *app = Application::instance())
        app->beeper().beep();
    else
        QApplication::beep();
}

QString clipboardText()
{
    if (Application *app = Application::instance())
        return app->clipboard().text();
    return DesktopClipboard().text();
}

void setClipboardText(const QString &text)
{
    if (Application *app = Application::instance())
        app->clipboard().setText(text);
    else
        DesktopClipboard().setText(text);
}

} // namespace ui
