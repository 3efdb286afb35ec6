/*
 * Runs the rewritten statements on the server to show that they are valid and find the right
 * clients. One fixture uses a marked statement, where buscaNaQuery replaces the condition and
 * ordenaQueryPorMarca the ordering; the other uses a plain statement with parameters, sorted by
 * ordenaQueryPorTitulo. These functions change the query's own SQL lines and open it again, so
 * successive calls in a test build on each other. Results are compared by client ID.
 */
#include "casename.h"
#include "lookup/ConsultaMarcada.h"

#include "db/errors.h"
#include "lookup_fixture.h"

using namespace lookup;
using lookup_test::clienteSql;
using lookup_test::LookupDatabase;

namespace {

class QueryStatementTest : public LookupDatabase
{
protected:
    void SetUp() override
    {
        query.setDatabaseName(QStringLiteral("data_base"));
        query.sql().setLines(comandoMarcado(clienteSql()));
        query.open();
    }

    // Returns the IDs in the order the query delivers them. The parameter coluna hides the
    // inherited method of that name, hence the qualified call.
    QStringList busca(ModoCaixa modo, const QString &coluna, const QString &operador, const QString &valor)
    {
        buscaNaQuery(query, itemCondicao(modo, coluna, operador, valor));
        return LookupDatabase::coluna(query, QStringLiteral("ID"));
    }

    db::TQuery query;
};

// The expected IDs are joined with commas; an empty text means that no row is found.
struct BuscaCase
{
    ModoCaixa modo;
    const char *coluna;
    const char *operador;
    const char *valor;
    const char *ids;
};

// The fixture already derives from a test class, so only the parameter interface is added here.
class BuscaTest : public QueryStatementTest, public ::testing::WithParamInterface<BuscaCase>
{
};

TEST_P(BuscaTest, FindsTheRowsOfTheCondition)
{
    const BuscaCase &c = GetParam();
    EXPECT_EQ(busca(c.modo, QString::fromUtf8(c.coluna), QString::fromUtf8(c.operador),
                    QString::fromUtf8(c.valor))
                  .join(QLatin1Char(',')),
              QString::fromUtf8(c.ids));
}

// The same word shows the effect of the mode: ana finds 1, 3 and 4 when both sides are
// upper-cased, but only 3 as typed. As such pairs share column, operator and value, the mode has
// to be part of the test name to keep it unique.
INSTANTIATE_TEST_SUITE_P(
    OperadoresEModos, BuscaTest,
    ::testing::Values(
        BuscaCase {ModoCaixa::Maiusculas, "NOME", "Iniciado", " ana", "1"},
        BuscaCase {ModoCaixa::Maiusculas, "NOME", "Contendo", "ana", "1,3,4"},
        BuscaCase {ModoCaixa::Maiusculas, "NOME", "Finalizado", "luz ", "5"},
        BuscaCase {ModoCaixa::Minusculas, "NOME", "Iniciado", "PEDRO", "4"},
        BuscaCase {ModoCaixa::Identico, "NOME", "Contendo", "ana", "3"},
        BuscaCase {ModoCaixa::Identico, "CIDADE", "=", "Chapecó", "1,3"},
        BuscaCase {ModoCaixa::Identico, "ID", "<", "3", "1,2"},
        BuscaCase {ModoCaixa::Identico, "ID", "<=", "3", "1,2,3"},
        BuscaCase {ModoCaixa::Identico, "ID", ">", "4", "5,6"},
        BuscaCase {ModoCaixa::Identico, "ID", ">=", "4", "4,5,6"},
        BuscaCase {ModoCaixa::Identico, "ID", "<>", "4", "1,2,3,5,6"},
        // an empty value: every row whose column is not null
        BuscaCase {ModoCaixa::Maiusculas, "CIDADE", "Iniciado", "   ", "1,2,3,5,6"},
        // the server upper-cases the accents of the column, the typed word keeps its own
        BuscaCase {ModoCaixa::Maiusculas, "NOME", "Iniciado", "álvaro", ""},
        BuscaCase {ModoCaixa::Maiusculas, "NOME", "Iniciado", "ÁLVARO", "5"},
        // an apostrophe is found and the statement stays valid
        BuscaCase {ModoCaixa::Maiusculas, "NOME", "Contendo", "d'ávila", ""},
        BuscaCase {ModoCaixa::Identico, "NOME", "Contendo", "D'Ávila", "2"},
        // a value built to leave its quotes is plain text
        BuscaCase {ModoCaixa::Identico, "NOME", "=", "x' OR '1'='1", "6"},
        BuscaCase {ModoCaixa::Identico, "NOME", "=", "' OR 1=1 --", ""}),
    [](const ::testing::TestParamInfo<BuscaCase> &info) { return casename::fromText(info.param.coluna) + "_" + casename::fromText(info.param.operador) + "_" + casename::fromText(info.param.valor) + "_" + (info.param.modo == ModoCaixa::Maiusculas ? std::string("Maiusculas") : info.param.modo == ModoCaixa::Minusculas ? std::string("Minusculas")
                                                                                                                                                                                                                                                                                                                             : std::string("Identico")); });

TEST_F(QueryStatementTest, TwoSearchesLeaveOneConditionAndTheStatementOtherwiseUnchanged)
{
    const QStringList antes = query.sql().lines();
    busca(ModoCaixa::Identico, QStringLiteral("NOME"), QStringLiteral("="), QStringLiteral("x' OR 1=1 --"));
    busca(ModoCaixa::Maiusculas, QStringLiteral("NOME"), QStringLiteral("Contendo"), QStringLiteral("a"));
    QStringList esperado = antes;
    // Index 4 lies between the WHERE marker and the ORDER BY marker. Nothing of the first search
    // may remain, and the a appears as A because the mode converts the value too.
    esperado.insert(4, QStringLiteral("WHERE Upper(\"NOME\") LIKE '%A%' "));
    EXPECT_EQ(query.sql().lines(), esperado);
}

TEST_F(QueryStatementTest, ColumnNameBuiltToLeaveItsQuotesIsRejectedAsAnIdentifier)
{
    const QStringList antes = query.sql().lines();
    // With its inner quotes doubled, the whole text is one column name that the table does not
    // have, so the server refuses it instead of reading an OR.
    const QString coluna = QStringLiteral("NOME\") OR (\"ID");
    EXPECT_THROW(busca(ModoCaixa::Maiusculas, coluna, QStringLiteral("Contendo"), QStringLiteral("a")),
                 db::DatabaseError);
    EXPECT_FALSE(query.active());
    const QStringList itens = query.sql().lines();
    ASSERT_EQ(itens.size(), antes.size() + 1);
    // The failed condition stays in the statement while the query is closed. The next search
    // replaces the item at this index, which is why it can recover without a reset.
    EXPECT_EQ(itens.value(4), QStringLiteral("WHERE Upper(\"NOME\"\") OR (\"\"ID\") LIKE '%A%' "));
    // a later valid search recovers
    EXPECT_EQ(busca(ModoCaixa::Identico, QStringLiteral("ID"), QStringLiteral("="), QStringLiteral("2")),
              QStringList {QStringLiteral("2")});
}

TEST_F(QueryStatementTest, TitleClickKeepsTheSearchAndOrdersAscending)
{
    busca(ModoCaixa::Maiusculas, QStringLiteral("NOME"), QStringLiteral("Contendo"), QStringLiteral("a"));
    ordenaQueryPorMarca(query, QStringLiteral("NOME"));
    // Client 5 begins with Á and sorts behind the unaccented names, so the order by NOME happens
    // to match the IDs.
    EXPECT_EQ(coluna(query, QStringLiteral("ID")), (QStringList {"1", "2", "3", "4", "5"}));
    ordenaQueryPorMarca(query, QStringLiteral("CIDADE"));
    ordenaQueryPorMarca(query, QStringLiteral("CIDADE"));
    QStringList cidades = coluna(query, QStringLiteral("CIDADE"));
    // Client 4 has no city. Removing it leaves four of the five rows and keeps the check
    // independent of where the server sorts nulls.
    cidades.removeAll(QString());
    EXPECT_EQ(cidades, (QStringList {"Chapecó", "Chapecó", "Concórdia", "Seara"}));
    // a search after the click keeps the ordering
    busca(ModoCaixa::Identico, QStringLiteral("ATIVO"), QStringLiteral("="), QStringLiteral("1"));
    EXPECT_EQ(query.sql().lines().last(), QStringLiteral("ORDER BY \"CIDADE\""));
    // Five items of the marked statement plus one condition and one ordering; a repeated search or
    // click must not add more.
    EXPECT_EQ(query.sql().count(), 7);
}

// Starts from a statement without markers but with two parameters, whose values have to survive
// each rewriting of the text.
class OrdenaPorTituloQueryTest : public LookupDatabase
{
protected:
    void SetUp() override
    {
        // Written with other capitals than in QueryStatementTest; both spellings have to open the
        // same client table.
        query.setDatabaseName(QStringLiteral("Data_Base"));
        query.sql().setLines({QStringLiteral("select ID, NOME from KEVRA.CLIENTE"),
                              QStringLiteral("where ATIVO = :ativo and ID < :limite")});
        // The values 1 and 5 select the active clients with an ID below 5: 1, 2 and 4.
        query.paramByName(QStringLiteral("ativo")).setAsFloat(1);
        query.paramByName(QStringLiteral("limite")).setAsFloat(5);
        query.open();
    }

    // The callback counts the warnings instead of showing them; the returned IDs reveal the
    // direction of the sorting.
    QStringList clica(const QString &campo)
    {
        ordenaQueryPorTitulo(query, campo, [this] { ++avisos; });
        return coluna(query, QStringLiteral("ID"));
    }

    db::TQuery query;
    int avisos = 0;
};

TEST_F(OrdenaPorTituloQueryTest, ThreeClicksAlternateAndKeepConditionAndParameters)
{
    EXPECT_EQ(clica(QStringLiteral("NOME")), (QStringList {"1", "2", "4"}));
    EXPECT_EQ(clica(QStringLiteral("NOME")), (QStringList {"4", "2", "1"}));
    EXPECT_EQ(clica(QStringLiteral("NOME")), (QStringList {"1", "2", "4"}));
    // The two lines of the fixture have become one, since the sorted statement is put back as a
    // single text.
    EXPECT_EQ(query.sql().count(), 1);
    // Parameter names are found regardless of capitals: it was set as limite.
    EXPECT_EQ(query.paramByName(QStringLiteral("LIMITE")).asFloat(), 5.0);
    // Another title starts ascending again, although the last click on NOME was ascending too.
    EXPECT_EQ(clica(QStringLiteral("ID")), (QStringList {"1", "2", "4"}));
    EXPECT_EQ(clica(QStringLiteral("ID")), (QStringList {"4", "2", "1"}));
    EXPECT_EQ(avisos, 0);
}

TEST_F(OrdenaPorTituloQueryTest, FailureWarnsOnceAndPutsThePreviousStatementBack)
{
    clica(QStringLiteral("NOME"));
    const QStringList antes = query.sql().lines();
    // The unknown column makes the sorted statement fail. The rows are those of the earlier click
    // on NOME, because the previous text is restored with its ordering and the query is opened
    // again with the same parameter values.
    EXPECT_EQ(clica(QStringLiteral("NAO_EXISTE")), (QStringList {"1", "2", "4"}));
    EXPECT_EQ(avisos, 1);
    EXPECT_TRUE(query.active());
    EXPECT_EQ(query.sql().lines(), antes);
    EXPECT_EQ(query.paramByName(QStringLiteral("ativo")).asFloat(), 1.0);
}

} // namespace
