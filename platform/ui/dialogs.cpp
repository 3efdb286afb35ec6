#include "ui/dialogs.h"

#include "ui/application.h"
#include "ui/services_p.h"

#include <QFileInfo>

namespace ui {

SaveDialog::SaveDialog(QObject *parent)
    : QObject(parent)
{
}

bool SaveDialog::execute()
{
    std::optional<QString> chosen;
    if (Application *app = Application::instance())
        chosen = app->fileDialogs().saveFileName(m_request);
    else
        chosen = DesktopFileDialogs().saveFileName(m_request);
    if (!chosen)
        return false;
    QString name = *chosen;
    if (!m_request.defaultExt.isEmpty() && !name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + m_request.defaultExt;
    m_request.fileName = name;
    return true;
}

PrintDialog::PrintDialog(QObject *parent)
    : QObject(parent)
{
}

bool PrintDialog::execute()
{
    if (Application *app = Application::instance())
        return app->printerDialogs().printDialog(m_request);
    return DesktopPrinterDialogs().printDialog(m_request);
}

} // namespace ui
