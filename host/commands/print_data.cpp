/*
 * Reads the limits, filters and extra output files from the command line, and writes the summary's
 * lines to a spreadsheet, a JSON file or both. The print command calls readRequest first, then
 * handOptionsToModule, which leaves the choices in the process environment before the module is
 * loaded. readSummary runs the query while the session is still open, and writeSummaryData writes
 * the files once the PDF has been found complete. Summary carries rows and options between these
 * two, so writing needs no database. Both writers get the same Linha list, so the two files agree
 * line by line.
 */
#include "print_data.h"

#include "core/errors.h"
#include "core/safefile.h"
#include "xlsx/sheet.h"
#include "xlsx/workbook.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace printdata {

namespace {

// An absent option gives an empty string, which the rest of the code reads as "output not wanted".
// An option given with empty text is refused, so the two cases cannot be confused.
QString outputPath(const std::optional<QString> &text, const QString &option)
{
    if (!text)
        return QString();
    if (text->isEmpty())
        throw host::UsageError(QStringLiteral("Informe o arquivo de %1.").arg(option));
    const QFileInfo info(*text);
    // Checked while the options are read, so a mistyped folder stops the command before the
    // database is opened.
    if (!info.absoluteDir().exists())
        throw core::Exception(QStringLiteral("A pasta do arquivo de saída não existe: %1").arg(info.absolutePath()));
    return info.absoluteFilePath();
}

void setVariable(const char *name, const QString &value)
{
    qputenv(name, value.toUtf8());
}

double number(const QVariant &value)
{
    return value.isValid() ? value.toDouble() : 0.0;
}

// One summary line as the export writes it.
struct Linha
{
    QString produto;
    QString descricao;
    double saldoUn, saldoKg, lidoUn, lidoKg, difUn, difKg;
    // Empty when the line has no percentage: a blank cell in the workbook, null in the JSON.
    std::optional<double> difPct;
    bool marcada;
};

// Columns are looked up by name once, before the rows, so their order in the query is free. A
// missing column throws even when there are no rows.
std::vector<Linha> linhas(const Summary &summary)
{
    std::vector<Linha> result;
    const auto &columns = summary.lines.columns;
    // Case is ignored in the names, and the first match wins.
    auto at = [&](const QString &name) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        throw core::Exception(QStringLiteral("O resumo não tem a coluna %1.").arg(name));
    };
    const size_t produto = at(QStringLiteral("CODIGO_PRODUTO")), descricao = at(QStringLiteral("DESCRICAO")),
                 saldoUn = at(QStringLiteral("SALDO_ANTERIOR_UN")), saldoKg = at(QStringLiteral("SALDO_ANTERIOR_KG")),
                 lidoUn = at(QStringLiteral("CONTAGEM_UN")), lidoKg = at(QStringLiteral("CONTAGEM_KG")),
                 difUn = at(QStringLiteral("DIVERGENCIA_UN")), difKg = at(QStringLiteral("DIVERGENCIA_KG"));
    for (const auto &row : summary.lines.rows) {
        const QVariant &codigo = row.at(produto);
        // A code that arrives as a double is written without decimals or exponent: 1200000.0
        // becomes "1200000".
        Linha l {codigo.typeId() == QMetaType::Double ? QString::number(codigo.toDouble(), 'f', 0) : codigo.toString(),
                 row.at(descricao).toString(),
                 number(row.at(saldoUn)),
                 number(row.at(saldoKg)),
                 number(row.at(lidoUn)),
                 number(row.at(lidoKg)),
                 number(row.at(difUn)),
                 number(row.at(difKg)),
                 {},
                 false};
        // Percentage and mark are both worked out from the weights, not from the unit counts, and
        // the mark uses the options kept with the rows.
        l.difPct = sumario::percentualDivergencia(l.saldoKg, l.difKg);
        l.marcada = sumario::acimaDoLimite(summary.opcoes, l.saldoKg, l.difKg);
        result.push_back(l);
    }
    return result;
}

// The order is the column order of the sheet: writeWorkbook puts the six amounts in columns 2 to
// 7, the percentage in 8 and the mark in 9 by fixed index, so a change here needs the same change
// there.
const QStringList &titulos()
{
    static const QStringList t = {QStringLiteral("Produto"), QStringLiteral("Descrição"),
                                  QStringLiteral("Saldo Anterior Qtde"), QStringLiteral("Saldo Anterior Peso"),
                                  QStringLiteral("Etiquetas Lidas Qtde"), QStringLiteral("Etiquetas Lidas Peso"),
                                  QStringLiteral("Variação Qtde"), QStringLiteral("Variação Peso"),
                                  QStringLiteral("Variação %"), QStringLiteral("Acima do limite")};
    return t;
}

// Titles go in row 0, lines from row 1 and the totals right after the last line. With two lines
// the totals land in row 3; with none, in row 1 as zeros.
void writeWorkbook(const std::vector<Linha> &ls, const QString &target)
{
    xlsx::Workbook book;
    xlsx::Sheet &sheet = book.sheet(0);
    sheet.setName(QStringLiteral("Sumário"));
    for (int c = 0; c < titulos().size(); ++c)
        sheet.setText(0, c, titulos().at(c));
    double tot[6] = {};
    int r = 1;
    for (const Linha &l : ls) {
        sheet.setText(r, 0, l.produto);
        sheet.setText(r, 1, l.descricao);
        // Same order as titles 2 to 7; the index i serves the cell and its total alike.
        const double v[6] = {l.saldoUn, l.saldoKg, l.lidoUn, l.lidoKg, l.difUn, l.difKg};
        for (int i = 0; i < 6; ++i) {
            sheet.setNumber(r, 2 + i, v[i]);
            tot[i] += v[i];
        }
        if (l.difPct)
            sheet.setNumber(r, 8, *l.difPct);
        if (l.marcada)
            sheet.setText(r, 9, sumario::marcaLimite());
        ++r;
    }
    sheet.setText(r, 1, QStringLiteral("Total"));
    // Rounding to two decimals removes the binary residue of the additions: 0.1 + 0.2 adds up to
    // 0.30000000000000004 and is written as 0.3. The lines themselves are written unrounded, and
    // the percentage gets no total.
    for (int i = 0; i < 6; ++i)
        sheet.setNumber(r, 2 + i, std::round(tot[i] * 100.0) / 100.0);
    sheet.setColumnWidth(1, 40);
    xlsx::writeWorkbookFile(book, target);
}

void writeJson(const std::vector<Linha> &ls, const Summary &summary, const QString &target)
{
    QJsonArray array;
    for (const Linha &l : ls) {
        QJsonObject o;
        o.insert(QStringLiteral("produto"), l.produto);
        o.insert(QStringLiteral("descricao"), l.descricao);
        o.insert(QStringLiteral("saldo_anterior_un"), l.saldoUn);
        o.insert(QStringLiteral("saldo_anterior_kg"), l.saldoKg);
        o.insert(QStringLiteral("lidas_un"), l.lidoUn);
        o.insert(QStringLiteral("lidas_kg"), l.lidoKg);
        o.insert(QStringLiteral("variacao_un"), l.difUn);
        o.insert(QStringLiteral("variacao_kg"), l.difKg);
        // A default QJsonValue is null, so the key is present in every line even without a
        // percentage.
        o.insert(QStringLiteral("variacao_pct"), l.difPct ? QJsonValue(*l.difPct) : QJsonValue());
        o.insert(QStringLiteral("acima_do_limite"), l.marcada);
        array.append(o);
    }
    QJsonObject limites;
    limites.insert(QStringLiteral("kg"), summary.opcoes.limiteKg ? QJsonValue(*summary.opcoes.limiteKg) : QJsonValue());
    limites.insert(QStringLiteral("pct"), summary.opcoes.limitePct ? QJsonValue(*summary.opcoes.limitePct) : QJsonValue());
    QJsonObject root;
    root.insert(QStringLiteral("limites"), limites);
    root.insert(QStringLiteral("linhas"), array);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // The first callback writes to the path it is handed, not to target directly; the second
    // accepts the result only if it reads back byte for byte.
    core::writeThenReplace(
        target, [&bytes](const QString &path) {
        QFile file(path);
        // A short write counts as a failure, and flush brings out errors still held back by
        // QFile's buffer, such as a full disk.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
            throw core::FileWriteError(QStringLiteral("Não foi possível gravar %1: %2").arg(path, file.errorString())); }, [&bytes](QIODevice &written) { return written.readAll() == bytes; });
}

} // namespace

// Names stand here without dashes; readRequest asks for the same names with "--", so both must
// change together.
host::OptionList summaryOptions()
{
    return {
        {QStringLiteral("limite-kg"), QStringLiteral("X"), QStringLiteral("marca as linhas cuja variação passa de X kg")},
        {QStringLiteral("limite-pct"), QStringLiteral("Y"),
         QStringLiteral("marca as linhas cuja variação passa de Y% do saldo anterior (com --limite-kg: as que passam dos dois)")},
        {QStringLiteral("so-diferencas"), QString(), QStringLiteral("lista só as linhas com variação")},
        {QStringLiteral("duplicadas"), QString(), QStringLiteral("marca as etiquetas lidas mais de uma vez")},
        {QStringLiteral("xlsx"), QStringLiteral("ARQUIVO"), QStringLiteral("grava também as linhas do sumário numa planilha")},
        {QStringLiteral("json"), QStringLiteral("ARQUIVO"), QStringLiteral("grava também as linhas do sumário em JSON")},
    };
}

Request readRequest(const host::Arguments &arguments)
{
    Request request;
    auto limite = [&](const QString &option) -> std::optional<double> {
        const std::optional<QString> text = arguments.value(option);
        if (!text)
            return std::nullopt;
        try {
            return sumario::leLimite(*text, option);
        } catch (const core::Exception &e) {
            // A bad limit is a mistake in the options, so it is passed on as a usage error with
            // the same message.
            throw host::UsageError(e.message());
        }
    };
    request.opcoes.limiteKg = limite(QStringLiteral("--limite-kg"));
    request.opcoes.limitePct = limite(QStringLiteral("--limite-pct"));
    request.limiteKg = request.opcoes.limiteKg.has_value();
    request.limitePct = request.opcoes.limitePct.has_value();
    request.opcoes.soDiferencas = arguments.has(QStringLiteral("--so-diferencas"));
    request.opcoes.duplicadas = arguments.has(QStringLiteral("--duplicadas"));
    request.xlsx = outputPath(arguments.value(QStringLiteral("--xlsx")), QStringLiteral("planilha (--xlsx ARQUIVO)"));
    request.json = outputPath(arguments.value(QStringLiteral("--json")), QStringLiteral("JSON (--json ARQUIVO)"));
    return request;
}

void handOptionsToModule(const Request &request)
{
    // Fixed notation with a point, whatever the locale: 2.5 is handed over as "2.500000".
    const auto decimal = [](double value) { return QString::number(value, 'f', 6); };
    if (request.opcoes.limiteKg)
        setVariable("KEVRA_LIMITE_KG", decimal(*request.opcoes.limiteKg));
    if (request.opcoes.limitePct)
        setVariable("KEVRA_LIMITE_PCT", decimal(*request.opcoes.limitePct));
    if (request.opcoes.soDiferencas)
        setVariable("KEVRA_SO_DIFERENCAS", QStringLiteral("SIM"));
    if (request.opcoes.duplicadas)
        setVariable("KEVRA_DUPLICADAS", QStringLiteral("SIM"));
}

Summary readSummary(db::Handle handle, const QString &inventario, const Request &request)
{
    Summary summary;
    summary.opcoes = request.opcoes;
    // Without an output file nobody needs the rows, so the query is spared and only the options
    // are returned.
    if (request.xlsx.isEmpty() && request.json.isEmpty())
        return summary;
    // The number is bound as a double; the print command admits at most 15 digits, which a double
    // holds exactly.
    summary.lines = db::execute(handle, sumario::sqlRelatorio(request.opcoes).join(QLatin1Char('\n')),
                                {{QStringLiteral("id_inventario"), QVariant(inventario.toDouble())}});
    return summary;
}

void writeSummaryData(const Summary &summary, const Request &request)
{
    // Same condition as in readSummary: there the rows were never fetched, and linhas would throw
    // on the first missing column.
    if (request.xlsx.isEmpty() && request.json.isEmpty())
        return;
    const std::vector<Linha> ls = linhas(summary);
    if (!request.xlsx.isEmpty())
        writeWorkbook(ls, request.xlsx);
    if (!request.json.isEmpty())
        writeJson(ls, summary, request.json);
}

} // namespace printdata
