#include "xlsx/writer.h"

#include "core/safefile.h"
#include "xlsx/error.h"
#include "xlsx/workbook.h"

#include <QFile>

#include <xlsxwriter.h>

#include <cmath>

namespace xlsx {

namespace {

constexpr const char *DateFormat = "dd/mm/yyyy";
constexpr const char *DateTimeFormat = "dd/mm/yyyy hh:mm:ss";

bool hasTimeOfDay(double value)
{
    const double fraction = value - std::floor(value);
    return fraction > 0.5 / 86400.0 && fraction < 1.0 - 0.5 / 86400.0;
}

QString libraryError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// Builds the workbook in libxlsxwriter and closes it, which writes the file.
// The library frees its workbook on close, also after an earlier error.
void writeWith(const Workbook &book, const QByteArray &fileName)
{
    lxw_workbook *out = workbook_new(fileName.constData());
    if (!out)
        throw Error(QStringLiteral("Não foi possível criar a pasta de trabalho."));

    lxw_format *dateFormat = workbook_add_format(out);
    format_set_num_format(dateFormat, DateFormat);
    lxw_format *dateTimeFormat = workbook_add_format(out);
    format_set_num_format(dateTimeFormat, DateTimeFormat);

    lxw_error failure = LXW_NO_ERROR;
    auto keep = [&failure](lxw_error e) {
        if (failure == LXW_NO_ERROR)
            failure = e;
    };

    for (int s = 0; s < book.sheetCount() && failure == LXW_NO_ERROR; ++s) {
        const Sheet &sheet = book.sheet(s);
        const QByteArray name = sheet.name().toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(out, name.constData());
        if (!ws) {
            keep(LXW_ERROR_SHEETNAME_ALREADY_USED);
            break;
        }
        for (const auto &[column, width] : sheet.columnWidths())
            keep(worksheet_set_column(ws, lxw_col_t(column), lxw_col_t(column), width, nullptr));
        for (const auto &[where, cell] : sheet.cells()) {
            const auto row = lxw_row_t(where.first);
            const auto column = lxw_col_t(where.second);
            switch (cell.kind) {
            case Cell::Kind::Empty:
                break;
            case Cell::Kind::Text: {
                const QByteArray text = cell.text.toUtf8();
                keep(worksheet_write_string(ws, row, column, text.constData(), nullptr));
                break;
            }
            case Cell::Kind::Number:
                keep(worksheet_write_number(ws, row, column, cell.number, nullptr));
                break;
            case Cell::Kind::DateTime:
                keep(worksheet_write_number(ws, row, column, cell.number,
                                            hasTimeOfDay(cell.number) ? dateTimeFormat : dateFormat));
                break;
            }
        }
    }

    const lxw_error closed = workbook_close(out);
    keep(closed);
    if (failure != LXW_NO_ERROR)
        throw Error(libraryError(failure));
}

} // namespace

void writeWorkbookFile(const Workbook &book, const QString &path)
{
    try {
        core::writeThenReplace(
            path,
            [&](const QString &temporary) {
                try {
                    writeWith(book, QFile::encodeName(temporary));
                } catch (const Error &e) {
                    throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, e.message()));
                }
            },
            core::isCompleteZip);
    } catch (const core::FileWriteError &e) {
        throw Error(e.message());
    }
}

} // namespace xlsx
