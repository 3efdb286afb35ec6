#pragma once

// Components for the desktop's file and printer dialogs. They run through the
// application's FileDialogService / PrinterDialogService.

#include "ui/services.h"

#include <QObject>

namespace ui {

class SaveDialog : public QObject
{
    Q_OBJECT
public:
    explicit SaveDialog(QObject *parent = nullptr);

    QString fileName() const { return m_request.fileName; }
    void setFileName(const QString &name) { m_request.fileName = name; }
    QString defaultExt() const { return m_request.defaultExt; }
    void setDefaultExt(const QString &ext) { m_request.defaultExt = ext; }
    QString filter() const { return m_request.filter; }
    void setFilter(const QString &filter) { m_request.filter = filter; }
    QString title() const { return m_request.title; }
    void setTitle(const QString &title) { m_request.title = title; }
    QString initialDir() const { return m_request.initialDir; }
    void setInitialDir(const QString &dir) { m_request.initialDir = dir; }
    bool overwritePrompt() const { return m_request.overwritePrompt; }
    void setOverwritePrompt(bool on) { m_request.overwritePrompt = on; }

    // Runs the dialog. True when the user confirmed; fileName() then holds
    // the chosen name, with "." + defaultExt() appended when it has no
    // extension of its own.
    bool execute();

private:
    SaveFileRequest m_request;
};

class PrintDialog : public QObject
{
    Q_OBJECT
public:
    explicit PrintDialog(QObject *parent = nullptr);

    // The user may choose a page range.
    bool pageNumbers() const { return m_request.pageNumbers; }
    void setPageNumbers(bool on) { m_request.pageNumbers = on; }
    PrintSetupRequest &settings() { return m_request; }

    // Runs the dialog; true when the user confirmed.
    bool execute();

private:
    PrintSetupRequest m_request;
};

} // namespace ui
