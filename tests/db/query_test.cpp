// The query component over an adopted connection.

#include "db_fixture.h"

#include "core/convert.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/errors.h"
#include "db/query.h"

namespace {

using QueryTest = QueryFixture;

// The statement is kept as separate lines, so callers can splice text in by position without
// rebuilding the whole string.
TEST_F(QueryTest, StatementIsAListOfItemsJoinedWithCrLf)
{
    m_query.sql().add(QStringLiteral("select nome"));
    m_query.sql().add(QStringLiteral("from kevra_mat.almoxarifado"));
    // Positions count from zero, so inserting at 1 lands between the two lines already added.
    m_query.sql().insert(1, QStringLiteral(", codigo_almoxarifado"));
    // Every item is followed by CR LF, the last one included, which is why the expected text ends
    // with a line break.
    EXPECT_EQ(m_query.sql().text(), QStringLiteral("select nome\r\n, codigo_almoxarifado\r\nfrom kevra_mat.almoxarifado\r\n"));
    m_query.open();
    // Names come back in upper case although the statement spells them in lower case.
    EXPECT_EQ(m_query.fieldNames(), (QStringList {QStringLiteral("NOME"), QStringLiteral("CODIGO_ALMOXARIFADO")}));
    // any change closes the query
    m_query.sql().set(0, QStringLiteral("select nome"));
    EXPECT_FALSE(m_query.active());
}

TEST_F(QueryTest, ParametersAreNamedWithoutRegardToCaseAndBoundOnce)
{
    m_query.sql().add(QStringLiteral("select count(*) n from kevra_pcp.inventario i"));
    // Three markers stand outside quotes, but two differ only in case and share one parameter,
    // which keeps its first spelling. The quoted ':nao' is a literal and makes no parameter, so
    // the count is 2.
    m_query.sql().add(QStringLiteral("where i.id_inventario = :id_inventario or i.id_inventario = :ID_INVENTARIO + 1 or ':nao' = :1"));
    ASSERT_EQ(m_query.paramCount(), 2);
    EXPECT_EQ(m_query.param(0).name(), QStringLiteral("id_inventario"));
    EXPECT_EQ(m_query.param(1).name(), QStringLiteral("1"));
    m_query.paramByName(QStringLiteral("ID_INVENTARIO")).setAsFloat(10);
    m_query.paramByName(QStringLiteral("1")).setAsString(QStringLiteral("x"));
    m_query.open();
    // With 10 bound, the first two conditions match ids 10 and 11. The third compares ':nao' with
    // 'x' and adds nothing, giving 2.
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("n")).asInteger(), 2);

    // a new text keeps the values of parameters that keep their name
    m_query.sql().set(1, QStringLiteral("where i.id_inventario = :Id_Inventario"));
    ASSERT_EQ(m_query.paramCount(), 1);
    EXPECT_EQ(m_query.paramByName(QStringLiteral("id_inventario")).asFloat(), 10.0);
    m_query.open();
    EXPECT_EQ(m_query.field(0).asInteger(), 1);

    // The message itself is checked, so the exception is caught by hand. Without ADD_FAILURE the
    // test would pass silently if nothing were thrown.
    try {
        m_query.paramByName(QStringLiteral("outro"));
        ADD_FAILURE() << "no error";
    } catch (const core::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Parâmetro 'outro' não encontrado"));
    }
}

TEST_F(QueryTest, FieldsGiveTypesValuesAndDisplayText)
{
    m_query.sql().setText(QStringLiteral("select i.id_inventario, i.data, i.data_base_estoque, a.nome, i.data_fim_contagem - i.data dias\n"
                                         "from kevra_pcp.inventario i, kevra_mat.almoxarifado a\n"
                                         "where a.codigo_almoxarifado = i.codigo_almoxarifado order by i.id_inventario"));
    m_query.open();
    ASSERT_EQ(m_query.recordCount(), 3);
    // These references are taken once and read again after the cursor moves, so a field stands for
    // a column of the current row, not for a fixed value.
    db::TField &id = m_query.fieldByName(QStringLiteral("Id_Inventario"));
    db::TField &data = m_query.fieldByName(QStringLiteral("DATA"));
    db::TField &base = m_query.field(2);
    db::TField &nome = m_query.fieldByName(QStringLiteral("nome"));
    db::TField &dias = m_query.fieldByName(QStringLiteral("DIAS"));
    EXPECT_EQ(id.dataType(), db::FieldType::Float);
    EXPECT_EQ(data.dataType(), db::FieldType::DateTime);
    EXPECT_EQ(nome.dataType(), db::FieldType::String);
    EXPECT_EQ(dias.dataType(), db::FieldType::Float);
    // The two lookups differ on a missing name: findField returns null, while fieldByName throws.
    EXPECT_EQ(m_query.findField(QStringLiteral("nada")), nullptr);
    EXPECT_THROW(m_query.fieldByName(QStringLiteral("nada")), core::Exception);

    EXPECT_EQ(id.asInteger(), 10);
    EXPECT_EQ(id.value(), QVariant(10.0));
    // A date at midnight is shown without its time; the next column has a time and shows it.
    EXPECT_EQ(data.displayText(), QStringLiteral("15/03/2023"));
    EXPECT_EQ(base.displayText(), QStringLiteral("14/03/2023 18:00:00"));
    EXPECT_EQ(data.value().toDateTime(), QDateTime(QDate(2023, 3, 15), QTime(0, 0)));
    // Dates convert to a count of days from 30/12/1899, with the time as the fraction, so midnight
    // on 15/03/2023 is exactly 45000.
    EXPECT_DOUBLE_EQ(data.asDateTime(), 45000.0);
    EXPECT_EQ(dias.displayText(), core::floatToStr(1.5));
    EXPECT_EQ(nome.asString(), QStringLiteral("Câmara Fria"));
    nome.setDisplayLabel(QStringLiteral("Almoxarifado"));
    EXPECT_EQ(nome.displayLabel(), QStringLiteral("Almoxarifado"));

    m_query.last();
    // A null reads as an empty string or 0.0, so only isNull or an invalid value tells it from
    // real data.
    EXPECT_TRUE(base.isNull());
    EXPECT_EQ(base.asString(), QString());
    EXPECT_EQ(base.asFloat(), 0.0);
    EXPECT_FALSE(base.value().isValid());
    // The row comes first and the column second, both from zero. This reads the first row while
    // the cursor stands on the last.
    EXPECT_EQ(m_query.valueAt(0, 1).toDateTime(), QDateTime(QDate(2023, 3, 15), QTime(0, 0)));

    // date arithmetic lands on whole seconds, as an Oracle DATE does
    m_query.sql().setText(QStringLiteral("select trunc(data_base_estoque) + 0.99998 corte from kevra_pcp.inventario where id_inventario = 10"));
    m_query.open();
    // 0.99998 of a day is 86398.272 seconds; the fraction is dropped, leaving 86398, or 23:59:58.
    EXPECT_DOUBLE_EQ(m_query.field(0).asDateTime(), 44999.0 + 86398.0 / 86400.0);
    EXPECT_EQ(m_query.field(0).displayText(), QStringLiteral("14/03/2023 23:59:58"));
}

TEST_F(QueryTest, NavigationMovesOverTheFetchedRows)
{
    m_query.sql().add(QStringLiteral("select id_inventario from kevra_pcp.inventario order by 1"));
    int scrolled = 0;
    QObject::connect(&m_query, &db::TQuery::scrolled, [&] { ++scrolled; });
    m_query.open();
    EXPECT_TRUE(m_query.bof());
    EXPECT_FALSE(m_query.eof());
    EXPECT_EQ(m_query.recNo(), 1);
    QList<int> seen;
    // Stepping past the last row sets eof but leaves the cursor on that row, so recNo is still 3
    // and one prior() reaches 11.
    while (!m_query.eof()) {
        seen << m_query.field(0).asInteger();
        m_query.next();
    }
    EXPECT_EQ(seen, (QList<int> {10, 11, 12}));
    EXPECT_EQ(m_query.recNo(), 3);
    m_query.prior();
    EXPECT_FALSE(m_query.eof());
    EXPECT_EQ(m_query.field(0).asInteger(), 11);
    m_query.first();
    // Trying to move before the first row is harmless: the cursor stays and bof is set.
    m_query.prior();
    EXPECT_TRUE(m_query.bof());
    // Record numbers start at 1, unlike the row index of valueAt.
    m_query.setRecNo(3);
    EXPECT_EQ(m_query.field(0).asInteger(), 12);
    EXPECT_GT(scrolled, 0);

    m_query.close();
    m_query.sql().setText(QStringLiteral("select id_inventario from kevra_pcp.inventario where 1 = 0"));
    m_query.open();
    EXPECT_TRUE(m_query.isEmpty());
    EXPECT_TRUE(m_query.eof());
    EXPECT_TRUE(m_query.bof());
    // With no rows, the fields still exist and read as null.
    EXPECT_TRUE(m_query.field(0).isNull());
}

TEST_F(QueryTest, CachedUpdatesChangeTheLocalCopyOnly)
{
    m_query.sql().add(QStringLiteral("select codigo_almoxarifado, nome from kevra_mat.almoxarifado order by 1"));
    m_query.open();
    // Without cached updates an open query refuses edit().
    EXPECT_THROW(m_query.edit(), core::Exception);
    m_query.close();
    m_query.setCachedUpdates(true);
    m_query.open();
    m_query.edit();
    m_query.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("Expedição"));
    m_query.post();
    EXPECT_TRUE(m_query.updatesPending());
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Expedição"));
    m_query.edit();
    m_query.field(1).setAsString(QStringLiteral("descartado"));
    m_query.cancel();
    // Cancel goes back to the last posted value, not to the one fetched from the database.
    EXPECT_EQ(m_query.field(1).asString(), QStringLiteral("Expedição"));
    EXPECT_THROW(m_query.field(1).setAsString(QStringLiteral("fora de edição")), core::Exception);

    m_query.close();
    m_query.open();
    // Reopening fetches the rows again, so the posted name is gone and the stored one returns.
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Câmara Fria"));
}

TEST_F(QueryTest, ExecSqlAndCloseDataSets)
{
    db::TQuery other;
    other.setDatabaseName(QStringLiteral("data_base"));
    other.sql().add(QStringLiteral("select * from kevra_mat.almoxarifado"));
    other.open();
    int closed = 0;
    QObject::connect(&other, &db::TQuery::closed, [&] { ++closed; });

    m_query.sql().add(QStringLiteral("delete from kevra.kevra_session where name like :marca"));
    // In LIKE the asterisks are plain characters and only the percent sign is a wildcard, so this
    // matches names that begin with *BDE*.
    m_query.paramByName(QStringLiteral("MARCA")).setAsString(QStringLiteral("*BDE*%"));
    m_query.execSQL();
    EXPECT_EQ(m_query.rowsAffected(), 3);

    // Closing the data sets reaches a query tied to the database only by its alias, signals it
    // once and leaves the connection up.
    m_database->closeDataSets();
    EXPECT_FALSE(other.active());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(m_database->connected());
}

TEST_F(QueryTest, UnknownAliasIsAnError)
{
    db::TQuery lost;
    lost.setDatabaseName(QStringLiteral("Outro"));
    lost.sql().add(QStringLiteral("select 1 from dual"));
    // The alias is looked up on opening; setting an unknown name raises nothing by itself.
    EXPECT_THROW(lost.open(), db::DatabaseError);
}

} // namespace
