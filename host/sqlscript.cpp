/*
 * Turns script text into statements, NAME=VALUE arguments into bind values, and results into
 * tab-separated text. parseBind() settles the type of each value, and bindsFor() then picks the
 * values that one statement's parameters name. writeResult() sends headers and cells through
 * formatValue(), whose escapes keep every row on one line.
 */
#include "sqlscript.h"

#include "core/convert.h"
#include "core/errors.h"
#include "db/errors.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace host {

QStringList splitScript(const QString &script)
{
    QStringList statements;
    QStringList current;
    // Closes the statement collected so far. It runs at each "/" line and once after the last
    // line, so a script without a final "/" keeps its last statement.
    auto finish = [&] {
        const QString text = current.join(QLatin1Char('\n'));
        if (!text.trimmed().isEmpty())
            statements << text;
        current.clear();
    };
    QString normalized = script;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.trimmed() == QLatin1String("/"))
            finish();
        else
            current << line;
    }
    finish();
    return statements;
}

namespace {

bool readNumber(const QString &text, double &value)
{
    bool ok = false;
    value = QLocale::c().toDouble(text.trimmed(), &ok);
    // Qt also reads "inf" and "nan" as numbers; the finite test leaves them to be bound as text.
    return ok && !text.trimmed().isEmpty() && std::isfinite(value);
}

bool readDate(const QString &text, QDateTime &value)
{
    // The whole text must match a format, so each length has its own. An impossible date such as
    // 31/02/2024 matches none and ends as text.
    static const char *const formats[] = {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy"};
    for (const char *format : formats) {
        const QDateTime parsed = QDateTime::fromString(text.trimmed(), QString::fromLatin1(format));
        if (parsed.isValid()) {
            value = parsed;
            return true;
        }
    }
    return false;
}

} // namespace

db::BindValue parseBind(const QString &argument, bool asText)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    QString name = equals < 0 ? argument : argument.left(equals);
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    // Position -1 means no '=' and 0 means nothing before it, as in "=5". The second test catches
    // ":=5", whose name is empty once the colon is gone.
    if (equals <= 0 || name.trimmed().isEmpty())
        throw core::Exception(QStringLiteral("Parâmetro sem nome em --bind: use NOME=VALOR."));
    // Only the first '=' separates, so A=b=c binds "b=c" to A.
    const QString text = argument.mid(equals + 1);
    if (!asText) {
        double number = 0;
        // Numbers are tried first and lose their spelling: "007" becomes 7 unless asText is set.
        if (readNumber(text, number))
            return {name, QVariant(number)};
        QDateTime date;
        if (readDate(text, date))
            return {name, QVariant(date)};
    }
    return {name, QVariant(text)};
}

// Follows the parameters that db::parameterNames() finds, in its order and spelling. Binds that
// the statement does not name are left out without an error.
std::vector<db::BindValue> bindsFor(const QString &statement, const std::vector<db::BindValue> &binds)
{
    std::vector<db::BindValue> chosen;
    for (const QString &name : db::parameterNames(statement)) {
        // Searched from the end, so the last bind of a repeated name wins: X=1 followed by x=2
        // gives 2.
        auto it = std::find_if(binds.rbegin(), binds.rend(), [&](const db::BindValue &bind) {
            return bind.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == binds.rend())
            throw db::DatabaseError(1008, QStringLiteral("not all variables bound (:%1)").arg(name));
        chosen.emplace_back(name, it->second);
    }
    return chosen;
}

QString formatValue(const QVariant &value, db::FieldType type)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (type == db::FieldType::DateTime) {
        // Either form is brought to a number of days, which core::formatDateTime() takes. In its
        // pattern nn stands for minutes, mm for the month.
        const double days = value.typeId() == QMetaType::QDateTime ? core::fromQDateTime(value.toDateTime())
                                                                   : value.toDouble();
        return core::formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), days);
    }
    if (type == db::FieldType::Float || value.typeId() == QMetaType::Double) {
        // Rounded to nine decimals: sums of binary fractions leave noise
        // (71.49 - 71.49 = 1.4e-14) that a decimal server would not show.
        double number = value.toDouble();
        // From 1e15 on, neighbouring doubles are at least 0.125 apart, so nine decimals have no
        // meaning there.
        if (std::fabs(number) < 1e15)
            number = std::round(number * 1e9) / 1e9;
        // Also catches negative zero, which rounding -1e-12 leaves and which could print as "-0".
        if (number == 0)
            return QStringLiteral("0");
        // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3. Very large or
        // small numbers come out with an exponent, 1e15 as 1e+15.
        return QString::number(number, 'g', 15);
    }
    QString text = value.toString();
    // The backslash goes first; otherwise the ones added for tab, CR and LF would be doubled as
    // well.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

void writeResult(QTextStream &out, const db::ResultSet &result)
{
    QStringList header;
    for (const db::ResultColumn &column : result.columns)
        header << formatValue(column.name, db::FieldType::String);
    out << header.join(QLatin1Char('\t')) << '\n';
    for (const db::Rows::Row row : result.rows) {
        QStringList cells;
        // Stops at the shorter of row and column list, as each cell needs its column's type.
        for (size_t c = 0; c < row.size() && c < result.columns.size(); ++c)
            cells << formatValue(row[c], result.columns[c].type);
        out << cells.join(QLatin1Char('\t')) << '\n';
    }
}

} // namespace host
