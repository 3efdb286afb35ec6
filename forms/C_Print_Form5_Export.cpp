// Export routines of the report-form base: the dataset to a spreadsheet
// (through the form's workbook component, or call by call through the
// spreadsheet object model), the report to PDF, the export dialog, and the
// opening of a written spreadsheet for the user.

#include "C_Print_Form5.h"

#include "U_RelatorioExportar.h"

#include "core/convert.h"
#include "core/errors.h"
#include "core/formatsettings.h"
#include "db/query.h"
#include "report/report.h"
#include "ui/application.h"
#include "ui/services.h"
#include "xlsx/automation.h"
#include "xlsx/error.h"
#include "xlsx/launcher.h"
#include "xlsx/sheet.h"
#include "xlsx/workbook.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString displayName(const db::TField &field)
{
    const QString label = field.displayLabel();
    return label.isEmpty() ? field.fieldName() : label;
}

// A whole date under the short date format (day, month and year in the
// format's order, separated by the date separator); a time after it does not
// read as a date.
bool readsAsDate(const QString &text, core::DateTime &value)
{
    const core::FormatSettings &settings = core::formatSettings();
    const QStringList parts = text.trimmed().split(settings.dateSeparator);
    if (parts.size() != 3)
        return false;

    // Order of day, month and year as they first appear in the format.
    const QString format = settings.shortDateFormat.toLower();
    std::vector<std::pair<qsizetype, QChar>> order;
    for (QChar c : {QLatin1Char('d'), QLatin1Char('m'), QLatin1Char('y')}) {
        const qsizetype at = format.indexOf(c);
        if (at < 0)
            return false;
        order.emplace_back(at, c);
    }
    std::sort(order.begin(), order.end());

    int day = 0;
    int month = 0;
    int year = 0;
    for (size_t i = 0; i < 3; ++i) {
        const QString &part = parts[qsizetype(i)];
        const int maxDigits = order[i].second == QLatin1Char('y') ? 4 : 2;
        if (part.isEmpty() || part.size() > maxDigits)
            return false;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        const int number = part.toInt();
        switch (order[i].second.unicode()) {
        case 'd':
            day = number;
            break;
        case 'm':
            month = number;
            break;
        default:
            year = number;
            // Two digits: the century that puts the year nearest to today.
            if (part.size() <= 2) {
                const int current = QDate::currentDate().year();
                year += current - current % 100;
                if (year > current + 50)
                    year -= 100;
                else if (year <= current - 50)
                    year += 100;
            }
            break;
        }
    }
    if (!QDate::isValid(year, month, day))
        return false;
    value = core::encodeDate(year, month, day);
    return true;
}

// Column widths grow by the text written, up to the widest a column can be.
void growColumn(xlsx::automation::Column column, qsizetype length, int extra)
{
    if (column.columnWidth() < double(length))
        column.setColumnWidth(std::min(double(length + extra), xlsx::MaxColumnWidth));
}

// One cell typed by the field's text: a number when the text reads as one,
// else a date when it reads as one, else the text.
void writeTypedByText(xlsx::automation::Range cell, db::TField &field)
{
    const QString text = field.asString();
    double number = 0;
    core::DateTime date = 0;
    if (core::tryStrToFloat(text, number)) {
        cell.setNumber(field.dataType() == db::FieldType::String ? number : field.asFloat());
    } else if (readsAsDate(text, date)) {
        cell.setDateTime(field.dataType() == db::FieldType::DateTime ? field.asDateTime() : date);
    } else {
        cell.setText(text);
    }
}

// One cell typed by the field's type; a null number or date is 0.
void writeTypedByField(xlsx::Sheet &sheet, int row, int column, db::TField &field)
{
    switch (field.dataType()) {
    case db::FieldType::Float:
        sheet.setNumber(row, column, field.isNull() ? 0.0 : field.asFloat());
        break;
    case db::FieldType::DateTime:
        sheet.setDateTime(row, column, field.isNull() ? 0.0 : field.asDateTime());
        break;
    default:
        sheet.setText(row, column, field.displayText());
        break;
    }
}

// The form's own cursor shows the database wait while it lives.
class FormCursor
{
public:
    explicit FormCursor(QWidget *form)
        : m_form(form)
    {
        m_form->setCursor(Qt::WaitCursor);
    }
    ~FormCursor() { m_form->unsetCursor(); }
    FormCursor(const FormCursor &) = delete;
    FormCursor &operator=(const FormCursor &) = delete;

private:
    QWidget *m_form;
};

} // namespace

TF_Print_Form5 *F_Print_Form5 = nullptr;

xlsx::Workbook *TF_Print_Form5::createWorkbookComponent(QObject *owner)
{
    auto *component = new xlsx::Workbook(owner);
    component->setObjectName(QStringLiteral("XLS"));
    return component;
}

void TF_Print_Form5::setLauncher(std::unique_ptr<xlsx::ProgramLauncher> launcher)
{
    m_launcher = launcher ? std::move(launcher) : std::make_unique<xlsx::SystemLauncher>();
}

void TF_Print_Form5::exportar_excel2(db::TQuery *Q_Registro, const QString &caminho)
{
    try {
        if (!Q_Registro)
            throw core::Exception(QStringLiteral("Nenhum conjunto de dados informado para exportar."));

        XLS->sheet(0).clear();
        XLS->setFileName(caminho);
        XLS->addSheet();
        XLS->renameSheet(0, QStringLiteral("Relatório"));
        xlsx::Sheet &sheet = XLS->sheet(0);

        Q_Registro->first();
        const int fieldCount = Q_Registro->fieldCount();
        for (int c = 0; c < fieldCount; ++c)
            sheet.setText(0, c, displayName(Q_Registro->field(c)));

        int row = 0;
        while (!Q_Registro->eof()) {
            ++row;
            for (int c = 0; c < fieldCount; ++c)
                writeTypedByField(sheet, row, c, Q_Registro->field(c));
            Q_Registro->next();
        }

        XLS->write();

        if (ui::messageBox(QStringLiteral("Exportação concluída! ") + CRLF + QStringLiteral("Deseja visualizar a planilha?"),
                           QStringLiteral(".:: Processo Concluído ::."), ui::MessageIcon::Question, ui::mbYes | ui::mbNo) == ui::mrYes) {
            AbrePlanilha(XLS->fileName());
        }
    } catch (...) {
        ui::messageDlg(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice."),
                       ui::MessageIcon::Information, ui::mbOK);
    }
}

void TF_Print_Form5::exportar_excel(db::TQuery *Q_Registro, const QString &caminho, int NumeroTotalColunas)
{
    using namespace xlsx::automation;

    if (!Q_Registro)
        throw core::Exception(QStringLiteral("Nenhum conjunto de dados informado para exportar."));

    if (QFileInfo(caminho).isFile() && ui::messageDlg(QStringLiteral("O Arquivo informado já existe. ") + CRLF + QStringLiteral("Deseja sobrescrever o arquivo existente?"),
                                                      ui::MessageIcon::Warning, ui::mbYes | ui::mbNo) == ui::mrNo) {
        return;
    }

    // The instance quits when it goes, also after a failure. A new instance
    // has no workbook; should one be open, a worksheet is added to the
    // active workbook instead.
    const std::unique_ptr<Application> excel = Application::start();
    const bool fresh = excel->workbooks().count() == 0;
    Workbook book = fresh ? excel->workbooks().add(xlWBATWorksheet) : excel->activeWorkbook();
    Worksheet sheet = fresh ? book.worksheets(1) : book.addWorksheet();

    const int fieldCount = Q_Registro->fieldCount();
    const int columnCount = NumeroTotalColunas == 0 ? fieldCount : NumeroTotalColunas;

    int j = 1;
    Q_Registro->first();
    {
        const FormCursor wait(this);
        while (!Q_Registro->eof()) {
            for (int i = 1; i <= columnCount; ++i) {
                if (i > fieldCount)
                    throw core::Exception(QStringLiteral("Índice de campo fora dos limites: campo %1 de %2.").arg(i).arg(fieldCount));
                db::TField &field = Q_Registro->field(i - 1);
                if (j == 1) {
                    const QString title = displayName(field);
                    growColumn(sheet.columns(i), title.size(), 3);
                    sheet.cells(1, i).setText(title);
                }
                if (!field.isNull())
                    growColumn(sheet.columns(i), field.asString().size(), 10);
                writeTypedByText(sheet.cells(j + 1, i), field);
            }
            ++j;
            Q_Registro->next();
        }
    }

    book.saveAs(caminho);
    excel->quit();
    ui::messageDlg(QStringLiteral("Relatório exportado com sucesso"), ui::MessageIcon::Information, ui::mbOK);
}

void TF_Print_Form5::exportar_pdf(report::Report *ppRelatorio, const QString &caminho)
{
    if (!ppRelatorio)
        throw core::Exception(QStringLiteral("Nenhum relatório informado para exportar."));

    if (QFileInfo(caminho).isFile() && ui::messageDlg(QStringLiteral("O Arquivo informado já existe. ") + CRLF + QStringLiteral("Deseja sobrescrever o arquivo existente?"),
                                                      ui::MessageIcon::Warning, ui::mbYes | ui::mbNo) == ui::mrNo) {
        return;
    }

    ppRelatorio->setDeviceType(QStringLiteral("PDF"));
    ppRelatorio->setTextFileName(caminho);
    ppRelatorio->setShowPrintDialog(false);
    // The engine's PDF device writes the file whole beside the target and
    // puts it in the target's place, or leaves the target as it was.
    ppRelatorio->print(this);

    ui::messageDlg(QStringLiteral("Relatório exportado com sucesso"), ui::MessageIcon::Information, ui::mbOK);
}

void TF_Print_Form5::exportar_relatorio(db::TQuery *Q_Registro, report::Report *ppRelatorio, int NumeroTotalColunas)
{
    ui::Application *application = ui::Application::instance();
    if (!application)
        throw core::Exception(QStringLiteral("O objeto de aplicação não existe."));
    TF_RelatorioExportar *dialog = application->createForm(F_RelatorioExportar);
    dialog->Q_Registro = Q_Registro;
    dialog->ppRelatorio = ppRelatorio;
    dialog->NumeroTotalColunas = NumeroTotalColunas;
    try {
        dialog->showModal();
    } catch (...) {
        dialog->release();
        throw;
    }
    dialog->release();
}

void TF_Print_Form5::AbrePlanilha(const QString &fileName)
{
    try {
        AbreExcel(fileName);
    } catch (...) {
        try {
            AbreOpenOffice(fileName);
        } catch (...) {
            ui::messageBox(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.") + CRLF + QStringLiteral("Verifique se algum destes softwares estão instalado!"),
                           QStringLiteral(".:: Advertência ::."), ui::MessageIcon::Warning, ui::mbOK);
        }
    }
}

void TF_Print_Form5::AbreExcel(const QString &fileName)
{
    xlsx::openInSpreadsheetProgram(fileName, *m_launcher);
}

void TF_Print_Form5::AbreOpenOffice(const QString &fileName)
{
    xlsx::openWithDesktop(fileName, *m_launcher);
}
