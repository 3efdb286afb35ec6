// The gateway's text for every statement the module sends, and for a few
// more of the query shapes it translates, on a host database file and on a
// host database of the PostgreSQL server, against the files of expected
// text in translations/: a change in how the gateway writes a statement
// shows here as a failure. After a change made on purpose, rewrite the
// files and review their difference:
//   KEVRA_UPDATE_TRANSLATIONS=1 scripts/with-pg-cluster build/bin/host_translations_test

#include "host_fixture.h"
#include "module_statements.h"

#include "db/errors.h"
#include "db/gateway.h"

#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

using namespace hosttest;

namespace {

// The items of a query as the query component sends them.
QString lines(const QStringList &items)
{
    QString text;
    for (const QString &line : items)
        text += line + QStringLiteral("\r\n");
    return text;
}

QStringList statements()
{
    return {
        lines(qRelatorio()),
        lines(qInventario()),
        lines(qCaixas()),
        lookupInventario(),
        lines(sessionRowsSelect()),
        sessionRowsDelete(),
        setNlsParameters(),
        setEmpresa(),
        dataServidor(),
        empresaAtual(),
        nomeEmpresa(),
        mensagemErro(),
        gravaInconsistencia(),
        zeraInconsistencia(),
        lines(qInconsistencia()),
        // query shapes beyond the module's
        QStringLiteral("select e.codigo_empresa, a.nome, p.descricao from kevra_fis.empresa e right outer join kevra_mat.almoxarifado a "
                       "on a.codigo_empresa = e.codigo_empresa full join kevra_ven.produto p on 1 = 0"),
        QStringLiteral("select p.descricao, count(*) caixas, sum(l.peso) from kevra_ven.produto p "
                       "left outer join kevra_pcp.lote_entrada l on l.sequencial_produto = p.sequencial_produto "
                       "group by p.descricao having count(*) > :minimo order by 2 desc, p.descricao nulls first"),
        QStringLiteral("select x.* from (select codigo_produto, peso_medio_caixa * 2 dobro from kevra_ven.produto) x "
                       "where x.dobro > 1 order by dobro"),
        QStringLiteral("select codigo_empresa from kevra_fis.empresa union select codigo_empresa from kevra_mat.almoxarifado "
                       "minus (select 1 from dual) order by 1"),
        QStringLiteral("select i.id_inventario, (select max(c.data_leitura) from kevra_pcp.inventario_contagem c "
                       "join kevra_pcp.inventario_produto ip using (id_inventario_produto) where ip.id_inventario = i.id_inventario) ultima "
                       "from kevra_pcp.inventario i where exists (select 1 from kevra_pcp.inventario_produto ip where ip.id_inventario = i.id_inventario) "
                       "and i.codigo_almoxarifado in (select codigo_almoxarifado from kevra_mat.almoxarifado where ativo = 'S') "
                       "order by i.data desc"),
        QStringLiteral("select distinct s.descricao_produto, s.peso_estoque from table(kevra_pcp.pkg_inventario.ppl_saldo_anterior(:id, 0)) s "
                       "cross join dual order by s.descricao_produto asc nulls last"),
        QStringLiteral("insert into kevra_fis.empresa (codigo_empresa, razao_social) select max(codigo_empresa) + 1, 'Nova' from kevra_fis.empresa"),
    };
}

// Each statement on one line, then its text on the target, then a blank line.
QString translations(db::Handle handle)
{
    QString out;
    for (const QString &sql : statements()) {
        QString oracle = sql.trimmed();
        oracle.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        out += QStringLiteral("-- ") + oracle + QLatin1Char('\n');
        try {
            out += db::translate(handle, sql);
        } catch (const db::DatabaseError &e) {
            out += QStringLiteral("error: ") + e.message();
        }
        out += QStringLiteral("\n\n");
    }
    return out;
}

class Translations : public ::testing::TestWithParam<Target>
{
};

TEST_P(Translations, AreTheExpectedText)
{
    if (!targetAvailable(GetParam()))
        GTEST_SKIP() << "no PostgreSQL server (scripts/with-pg-cluster sets KEVRA_TEST_PG_URI)";
    const auto database = createFixtureDatabase(false, GetParam());
    Connection connection(*database);
    const QString actual = translations(connection.handle());
    const QString path = testenv::sourceDir() + QStringLiteral("/tests/host/translations/") + (GetParam() == Target::Sqlite ? QStringLiteral("sqlite.txt") : QStringLiteral("postgresql.txt"));

    if (qEnvironmentVariableIsSet("KEVRA_UPDATE_TRANSLATIONS")) {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(actual.toUtf8());
        ASSERT_TRUE(file.commit()) << path.toStdString();
        GTEST_SKIP() << "rewrote " << path.toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QStringList got = actual.split(QLatin1Char('\n'));
    // The first line that differs, with the statement it belongs to.
    for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i) {
        const QString e = i < expected.size() ? expected[i] : QString();
        const QString g = i < got.size() ? got[i] : QString();
        if (e == g)
            continue;
        QString statement;
        for (qsizetype j = i; j >= 0 && statement.isEmpty(); --j)
            if (j < got.size() && got[j].startsWith(QLatin1String("-- ")))
                statement = got[j];
        ADD_FAILURE() << "line " << i + 1 << " of " << path.toStdString() << "\n"
                      << statement.toStdString() << "\nexpected: " << e.toStdString() << "\n     got: " << g.toStdString();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(BothServers, Translations, ::testing::ValuesIn(kTargets), targetName);

} // namespace
