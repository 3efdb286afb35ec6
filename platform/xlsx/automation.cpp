#include "xlsx/automation.h"

#include "core/convert.h"
#include "xlsx/error.h"
#include "xlsx/workbook.h"

#include <QDateTime>

#include <vector>

namespace xlsx::automation {

namespace detail {

struct ApplicationState
{
    bool running = true;
    bool visible = false;
    std::vector<std::shared_ptr<WorkbookState>> workbooks;
};

struct WorkbookState
{
    std::weak_ptr<ApplicationState> app;
    xlsx::Workbook book;
    QString fullName;

    // Raises when the instance that owns the workbook has quit.
    xlsx::Workbook &live()
    {
        const auto owner = app.lock();
        if (!owner || !owner->running)
            throw Error(QStringLiteral("O programa de planilhas foi encerrado."));
        return book;
    }

    xlsx::Sheet &sheet(int index) { return live().sheet(index - 1); }
};

} // namespace detail

namespace {

void checkPositive(int value, const char *what)
{
    if (value < 1)
        throw Error(QStringLiteral("Índice de %1 inválido: %2.").arg(QLatin1String(what)).arg(value));
}

void checkRunning(const detail::ApplicationState &app)
{
    if (!app.running)
        throw Error(QStringLiteral("O programa de planilhas foi encerrado."));
}

} // namespace

// Range

Range::Range(std::shared_ptr<detail::WorkbookState> book, int sheet, int row, int column)
    : m_book(std::move(book))
    , m_sheet(sheet)
    , m_row(row)
    , m_column(column)
{
}

QVariant Range::value() const
{
    const Cell cell = m_book->sheet(m_sheet).cell(m_row - 1, m_column - 1);
    switch (cell.kind) {
    case Cell::Kind::Empty:
        return {};
    case Cell::Kind::Text:
        return cell.text;
    case Cell::Kind::Number:
        return cell.number;
    case Cell::Kind::DateTime:
        return core::toQDateTime(cell.number);
    }
    return {};
}

void Range::setValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        m_book->sheet(m_sheet).clearCell(m_row - 1, m_column - 1);
        return;
    }
    if (core::holdsNumber(value)) {
        setNumber(value.toDouble());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        setText(value.toString());
        return;
    case QMetaType::QDate:
        setDateTime(core::fromQDateTime(value.toDate().startOfDay()));
        return;
    case QMetaType::QDateTime:
        setDateTime(core::fromQDateTime(value.toDateTime()));
        return;
    default:
        throw Error(QStringLiteral("Tipo de valor não aceito numa célula: %1.").arg(QLatin1String(value.typeName())));
    }
}

void Range::setText(const QString &text)
{
    m_book->sheet(m_sheet).setText(m_row - 1, m_column - 1, text);
}

void Range::setNumber(double value)
{
    m_book->sheet(m_sheet).setNumber(m_row - 1, m_column - 1, value);
}

void Range::setDateTime(core::DateTime value)
{
    m_book->sheet(m_sheet).setDateTime(m_row - 1, m_column - 1, value);
}

// Column

Column::Column(std::shared_ptr<detail::WorkbookState> book, int sheet, int column)
    : m_book(std::move(book))
    , m_sheet(sheet)
    , m_column(column)
{
}

double Column::columnWidth() const
{
    return m_book->sheet(m_sheet).columnWidth(m_column - 1).value_or(DefaultColumnWidth);
}

void Column::setColumnWidth(double width)
{
    m_book->sheet(m_sheet).setColumnWidth(m_column - 1, width);
}

// Worksheet

Worksheet::Worksheet(std::shared_ptr<detail::WorkbookState> book, int sheet)
    : m_book(std::move(book))
    , m_sheet(sheet)
{
}

QString Worksheet::name() const
{
    return m_book->sheet(m_sheet).name();
}

void Worksheet::setName(const QString &name)
{
    m_book->live().renameSheet(m_sheet - 1, name);
}

Range Worksheet::cells(int row, int column) const
{
    checkPositive(row, "linha");
    checkPositive(column, "coluna");
    m_book->sheet(m_sheet);
    return Range(m_book, m_sheet, row, column);
}

Column Worksheet::columns(int column) const
{
    checkPositive(column, "coluna");
    m_book->sheet(m_sheet);
    return Column(m_book, m_sheet, column);
}

// Workbook

Workbook::Workbook(std::shared_ptr<detail::WorkbookState> book)
    : m_book(std::move(book))
{
}

int Workbook::worksheetCount() const
{
    return m_book->live().sheetCount();
}

Worksheet Workbook::worksheets(int index) const
{
    checkPositive(index, "planilha");
    m_book->sheet(index);
    return Worksheet(m_book, index);
}

Worksheet Workbook::worksheets(const QString &name) const
{
    const int index = m_book->live().indexOf(name);
    if (index < 0)
        throw Error(QStringLiteral("Planilha \"%1\" inexistente.").arg(name));
    return Worksheet(m_book, index + 1);
}

Worksheet Workbook::addWorksheet()
{
    m_book->live().addSheet();
    return Worksheet(m_book, m_book->book.sheetCount());
}

void Workbook::saveAs(const QString &path)
{
    m_book->live().writeTo(path);
    m_book->fullName = path;
}

QString Workbook::fullName() const
{
    m_book->live();
    return m_book->fullName;
}

// Workbooks

Workbooks::Workbooks(std::shared_ptr<detail::ApplicationState> app)
    : m_app(std::move(app))
{
}

int Workbooks::count() const
{
    checkRunning(*m_app);
    return int(m_app->workbooks.size());
}

Workbook Workbooks::add(int templateType)
{
    checkRunning(*m_app);
    if (templateType != xlWBATWorksheet)
        throw Error(QStringLiteral("Modelo de pasta de trabalho não suportado: %1.").arg(templateType));
    auto book = std::make_shared<detail::WorkbookState>();
    book->app = m_app;
    m_app->workbooks.push_back(book);
    return Workbook(book);
}

Workbook Workbooks::item(int index) const
{
    checkRunning(*m_app);
    if (index < 1 || index > int(m_app->workbooks.size()))
        throw Error(QStringLiteral("Pasta de trabalho %1 inexistente: há %2 abertas.").arg(index).arg(m_app->workbooks.size()));
    return Workbook(m_app->workbooks[size_t(index - 1)]);
}

// Application

Application::Application()
    : m_state(std::make_shared<detail::ApplicationState>())
{
}

std::unique_ptr<Application> Application::start()
{
    return std::unique_ptr<Application>(new Application);
}

Application::~Application()
{
    quit();
}

Workbooks Application::workbooks() const
{
    return Workbooks(m_state);
}

Workbook Application::activeWorkbook() const
{
    checkRunning(*m_state);
    if (m_state->workbooks.empty())
        throw Error(QStringLiteral("Nenhuma pasta de trabalho aberta."));
    return Workbook(m_state->workbooks.back());
}

bool Application::visible() const
{
    return m_state->visible;
}

void Application::setVisible(bool visible)
{
    checkRunning(*m_state);
    m_state->visible = visible;
}

bool Application::running() const
{
    return m_state->running;
}

void Application::quit()
{
    m_state->running = false;
    m_state->visible = false;
    m_state->workbooks.clear();
}

} // namespace xlsx::automation
