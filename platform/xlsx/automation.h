#pragma once

#include "core/datetime.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace xlsx {
class Workbook;
}

// Object model of a spreadsheet program, for code that builds a workbook call
// by call the way office automation does: an application instance with its
// workbook collection, worksheets, cells and columns, save-as and quit.
// Indexes are 1-based. Handles stay cheap to copy; once the instance has quit,
// every call through them raises xlsx::Error.
namespace xlsx::automation {

// Template of a new workbook with a single worksheet.
inline constexpr int xlWBATWorksheet = -4167;

namespace detail {
struct ApplicationState;
struct WorkbookState;
} // namespace detail

class Range
{
public:
    // Empty: invalid QVariant; text: QString; number: double; date-time: QDateTime.
    QVariant value() const;
    // QString -> text, numbers -> number, QDate/QDateTime -> date-time,
    // null -> empty cell. Other types raise xlsx::Error.
    void setValue(const QVariant &value);
    void setText(const QString &text);
    void setNumber(double value);
    void setDateTime(core::DateTime value);

    int row() const { return m_row; }
    int column() const { return m_column; }

private:
    friend class Worksheet;
    Range(std::shared_ptr<detail::WorkbookState> book, int sheet, int row, int column);

    std::shared_ptr<detail::WorkbookState> m_book;
    int m_sheet;
    int m_row;
    int m_column;
};

class Column
{
public:
    // Width in characters of the default font.
    double columnWidth() const;
    // Raises xlsx::Error outside 0 to 255.
    void setColumnWidth(double width);

private:
    friend class Worksheet;
    Column(std::shared_ptr<detail::WorkbookState> book, int sheet, int column);

    std::shared_ptr<detail::WorkbookState> m_book;
    int m_sheet;
    int m_column;
};

class Worksheet
{
public:
    QString name() const;
    void setName(const QString &name);
    int index() const { return m_sheet; }
    Range cells(int row, int column) const;
    Column columns(int column) const;

private:
    friend class Workbook;
    Worksheet(std::shared_ptr<detail::WorkbookState> book, int sheet);

    std::shared_ptr<detail::WorkbookState> m_book;
    int m_sheet;
};

class Workbook
{
public:
    int worksheetCount() const;
    Worksheet worksheets(int index) const;
    Worksheet worksheets(const QString &name) const;
    // Adds one empty worksheet after the last one.
    Worksheet addWorksheet();
    // Writes the workbook (Office Open XML) under path and remembers the path.
    void saveAs(const QString &path);
    // Path of the last save, empty before.
    QString fullName() const;

private:
    friend class Workbooks;
    friend class Application;
    explicit Workbook(std::shared_ptr<detail::WorkbookState> book);

    std::shared_ptr<detail::WorkbookState> m_book;
};

class Workbooks
{
public:
    int count() const;
    // A new workbook; only xlWBATWorksheet is understood.
    Workbook add(int templateType = xlWBATWorksheet);
    Workbook item(int index) const;

private:
    friend class Application;
    explicit Workbooks(std::shared_ptr<detail::ApplicationState> app);

    std::shared_ptr<detail::ApplicationState> m_app;
};

class Application
{
public:
    // A new instance: invisible, no workbook open.
    static std::unique_ptr<Application> start();
    ~Application();

    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    Workbooks workbooks() const;
    // The workbook added last; raises xlsx::Error when none is open.
    Workbook activeWorkbook() const;
    bool visible() const;
    void setVisible(bool visible);
    bool running() const;
    // Ends the instance, dropping unsaved workbooks.
    void quit();

private:
    Application();

    std::shared_ptr<detail::ApplicationState> m_state;
};

} // namespace xlsx::automation
