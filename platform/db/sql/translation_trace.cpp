// A developer's check of the translator (built with KEVRA_GATEWAY_TRACE):
// every statement translated is appended, with what its translation holds,
// to the file named by the environment variable KEVRA_GATEWAY_TRACE_FILE,
// one line per statement. Translating the same statements before and after
// a change to the parser or the generators and comparing the sorted lines
// shows whether what the executors receive changed. Role passwords are
// never written.

#include "db/sql/translation_trace_p.h"

#include "db/backend_p.h"
#include "db/errors.h"
#include "db/handle_p.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace db::sql {

namespace {

QString escaped(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    out.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    out.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return out;
}

const char *kindName(Translation::Kind k)
{
    switch (k) {
    case Translation::Query:
        return "query";
    case Translation::Dml:
        return "dml";
    case Translation::Block:
        return "block";
    case Translation::SetRole:
        return "setrole";
    case Translation::Ddl:
        return "ddl";
    case Translation::Commit:
        return "commit";
    case Translation::Rollback:
        return "rollback";
    case Translation::Nothing:
        return "nothing";
    }
    return "?";
}

QString describe(const Translation &tr)
{
    QStringList parts;
    parts << QString::fromLatin1(kindName(tr.kind)) << QStringLiteral("text=[") + tr.text + QLatin1Char(']');
    QStringList bindSlots;
    for (const Slot &s : tr.bindSlots_)
        bindSlots << (s.kind == Slot::Sysdate ? QStringLiteral("SYSDATE") : s.kind == Slot::User ? QStringLiteral("USER")
                                                                                                 : QLatin1Char(':') + s.name);
    if (!bindSlots.isEmpty())
        parts << QStringLiteral("slots=") + bindSlots.join(QLatin1Char(','));
    if (!tr.columnNames.empty()) {
        QStringList cols;
        for (size_t i = 0; i < tr.columnNames.size(); ++i)
            cols << tr.columnNames[i] + QLatin1Char(':') + QString::number(i < tr.columnTypes.size() ? int(tr.columnTypes[i]) : -1);
        parts << QStringLiteral("columns=") + cols.join(QLatin1Char(','));
    }
    for (const BlockStep &s : tr.steps) {
        if (s.procedure)
            parts << QStringLiteral("step=procedure ") + s.procedure->name + QLatin1Char('(') + QStringList(s.arguments.begin(), s.arguments.end()).join(QStringLiteral(" | ")) + QLatin1Char(')');
        if (s.statement)
            parts << QStringLiteral("step={") + describe(*s.statement) + QLatin1Char('}');
    }
    for (const auto &[role, password] : tr.roles)
        parts << QStringLiteral("role=") + role + (password.isEmpty() ? QString() : QStringLiteral(" identified"));
    if (tr.roleNone)
        parts << QStringLiteral("role=NONE");
    return parts.join(QLatin1Char(' '));
}

// SET ROLE carries passwords: its text is never written.
QString shown(const QString &text)
{
    static const QRegularExpression setRole(QStringLiteral("^\\s*SET\\s+ROLE\\b"), QRegularExpression::CaseInsensitiveOption);
    return setRole.match(text).hasMatch() ? QStringLiteral("SET ROLE (text withheld)") : text;
}

void append(const kevra_db_handle &h, const QString &text, const QString &result)
{
    const QString path = qEnvironmentVariable("KEVRA_GATEWAY_TRACE_FILE");
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QString line = QLatin1String(h.backend->name()) + QLatin1Char('\t') + escaped(shown(text)) + QLatin1Char('\t') + escaped(result) + QLatin1Char('\n');
    f.write(line.toUtf8());
}

} // namespace

void traceTranslation(const kevra_db_handle &h, const QString &text, const Translation &tr)
{
    append(h, text, describe(tr));
}

void traceTranslationError(const kevra_db_handle &h, const QString &text, const DatabaseError &e)
{
    append(h, text, QStringLiteral("error %1 ").arg(e.oraCode()) + e.text());
}

} // namespace db::sql
