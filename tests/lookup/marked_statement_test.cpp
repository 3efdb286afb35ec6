/*
 * Checks the text functions behind the lookup statements without opening a database. The tests go
 * from small pieces to the whole: a predicate from operator and value, a quoted column, a WHERE
 * item made of both, then item lists in which marker comments show where condition and ordering
 * are put in or replaced. A second group covers ordenaPorTituloTexto, which takes a plain
 * statement text and splits off its condition and ordering by itself. Results are compared
 * character by character, so trailing blanks and line ends in the expected texts count.
 */
#include "casename.h"
#include "lookup/ComandoMarcado.h"

#include "core/errors.h"

#include <gtest/gtest.h>

using namespace lookup;

namespace {

// Texts are kept as UTF-8 and converted in the test, because a value such as D'Ávila goes beyond
// ASCII. The expected text includes the blank that closes the predicate.
struct PredicadoCase
{
    const char *operador;
    const char *valor;
    const char *esperado;
};

class PredicadoTest : public ::testing::TestWithParam<PredicadoCase>
{
};

TEST_P(PredicadoTest, BuildsComparisonAndLiteral)
{
    const PredicadoCase &c = GetParam();
    EXPECT_EQ(predicado(QString::fromUtf8(c.operador), QString::fromUtf8(c.valor)),
              QString::fromUtf8(c.esperado));
}

// The value always ends up as a quoted literal, numbers included. In the case of two typed quotes,
// doubling gives four and the enclosing pair makes six. The generated names join operator and
// value because GoogleTest needs them unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Operadores, PredicadoTest,
    ::testing::Values(PredicadoCase {"Contendo", "ab", "LIKE '%ab%' "},
                      PredicadoCase {"Iniciado", "ab", "LIKE 'ab%' "},
                      PredicadoCase {"Finalizado", "ab", "LIKE '%ab' "},
                      PredicadoCase {"=", "12", "= '12' "},
                      PredicadoCase {"<", "12", "< '12' "},
                      PredicadoCase {"<=", "12", "<= '12' "},
                      PredicadoCase {">", "12", "> '12' "},
                      PredicadoCase {">=", "12", ">= '12' "},
                      PredicadoCase {"<>", "12", "<> '12' "},
                      // trimmed of blanks and control characters
                      PredicadoCase {"Iniciado", " \t ab c \r\n", "LIKE 'ab c%' "},
                      // empty and blank values give only the percent signs
                      PredicadoCase {"Contendo", "", "LIKE '%%' "},
                      PredicadoCase {"Iniciado", "   ", "LIKE '%' "},
                      // quotes doubled; the operator's percent signs outside
                      PredicadoCase {"Contendo", "D'Ávila", "LIKE '%D''Ávila%' "},
                      PredicadoCase {"=", "''", "= '''''' "},
                      // the user's wildcards stay wildcards
                      PredicadoCase {"Iniciado", "a_b%", "LIKE 'a_b%%' "}),
    [](const ::testing::TestParamInfo<PredicadoCase> &info) { return casename::fromText(info.param.operador) + "_" + casename::fromText(info.param.valor); });

// The operator goes into the statement unquoted, so only exact entries of the list are accepted:
// contendo in lower case throws, and so does an empty operator.
TEST(Predicado, RejectsAnOperatorOutsideTheList)
{
    for (const char *op : {"contendo", "LIKE", "= 1 OR 1 = 1 --", ""})
        EXPECT_THROW(predicado(QString::fromUtf8(op), QStringLiteral("x")), core::Exception) << op;
}

TEST(Predicado, OperatorListsOfTheDialogs)
{
    // Both lists hold the same nine operators in a different order, which matters wherever one is
    // picked by position: the third is Finalizado here and Contendo in the list below.
    EXPECT_EQ(operadoresPesquisaGlobal2().join(QLatin1Char(' ')),
              QStringLiteral("Contendo Iniciado Finalizado = < <= > >= <>"));
    EXPECT_EQ(operadoresPesquisaGlobal5().join(QLatin1Char(' ')),
              QStringLiteral("Iniciado Finalizado Contendo = < <= > >= <>"));
    // Ties the list to predicado: an entry renamed in only one of the two would throw here.
    for (const QString &op : operadoresPesquisaGlobal5())
        EXPECT_NO_THROW(predicado(op, QStringLiteral("x")));
}

TEST(ModoCaixa, ConvertsAsciiLettersOnly)
{
    // Only the unaccented letters change, so ação becomes AçãO and not AÇÃO. A search therefore
    // depends on how the accented letters were typed.
    EXPECT_EQ(maiusculasAscii(QStringLiteral("ação çé abz-09")), QStringLiteral("AçãO çé ABZ-09"));
    EXPECT_EQ(minusculasAscii(QStringLiteral("AÇÃO ÉZ AZ")), QStringLiteral("aÇÃo Éz az"));
}

TEST(ModoCaixa, ConditionItemOfEachMode)
{
    // The mode acts on both sides of the comparison: a function around the column and the matching
    // conversion of the value. The column name keeps its capitals, since a quoted identifier is
    // case-sensitive.
    struct Case
    {
        ModoCaixa modo;
        const char *esperado;
    } cases[] = {
        {ModoCaixa::Maiusculas, "WHERE Upper(\"Nome Cliente\") LIKE 'JOãO%' "},
        {ModoCaixa::Minusculas, "WHERE Lower(\"Nome Cliente\") LIKE 'joão%' "},
        {ModoCaixa::Identico, "WHERE \"Nome Cliente\" LIKE 'JoãO%' "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(itemCondicao(c.modo, QStringLiteral("Nome Cliente"), QStringLiteral("Iniciado"),
                               QStringLiteral(" JoãO ")),
                  QString::fromUtf8(c.esperado));
    }
}

TEST(Identificador, DoublesDoubleQuotes)
{
    EXPECT_EQ(identificador(QStringLiteral("Código")), QStringLiteral("\"Código\""));
    EXPECT_EQ(identificador(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    // The quotes inside the name are doubled, so the parentheses and the OR stay part of one
    // column name within Upper.
    EXPECT_EQ(expressaoColuna(ModoCaixa::Maiusculas, QStringLiteral("x\") OR (\"1")),
              QStringLiteral("Upper(\"x\"\") OR (\"\"1\")"));
}

TEST(Marcas, LastItemHoldingTheMarkerCounts)
{
    // Items 0 and 2 hold the WHERE marker, the second one with text around it, and the later index
    // is returned. An absent marker gives 0, as an empty list does; in a list from comandoMarcado
    // index 0 is the opening SELECT.
    const QStringList items = {QStringLiteral("a /* Clausula WHERE */"), QStringLiteral("b"),
                               QStringLiteral("x/* Clausula WHERE */y"), QStringLiteral("c")};
    EXPECT_EQ(localizaMarca(items, marcaWhere()), 2);
    EXPECT_EQ(localizaMarca(items, marcaOrderBy()), 0);
    EXPECT_EQ(localizaMarca({}, marcaOrderBy()), 0);
}

TEST(ComandoMarcado, ItemsOfEachDialog)
{
    // The statement stays a single item in spite of its line break, which keeps the markers at
    // indexes 3 and 4.
    const QString sql = QStringLiteral("select 1\r\nfrom dual");
    EXPECT_EQ(comandoMarcado(sql),
              (QStringList {"SELECT * FROM (", sql, ")", "/* Clausula WHERE */", "/* Clausula ORDER BY */"}));
    EXPECT_EQ(comandoMarcado(sql, QStringLiteral("  ")).size(), 5);
    // The ordering column is trimmed, quoted and placed behind its marker; the blank one above
    // adds no item.
    EXPECT_EQ(comandoMarcado(sql, QStringLiteral(" Data ")).value(5), QStringLiteral("ORDER BY \"Data\""));
    EXPECT_EQ(comandoMarcadoRelatorio(sql),
              (QStringList {"SELECT T.*  FROM (", sql, ") T ", "/* Clausula WHERE */", "/* Clausula ORDER BY */"}));
    EXPECT_EQ(textoComando({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a\r\nb\r\n"));
}

TEST(ReconstroiCondicao, ReplacesTheConditionAndKeepsTheOrdering)
{
    QStringList items = comandoMarcado(QStringLiteral("select * from t"), QStringLiteral("B"));
    // The condition goes in right after the WHERE marker, at index 4. The second call has to
    // replace that item: two WHERE items in a row would not be a valid statement.
    reconstroiCondicao(items, QStringLiteral("WHERE \"A\" = '1' "));
    reconstroiCondicao(items, QStringLiteral("WHERE \"A\" = '2' "));
    EXPECT_EQ(items, (QStringList {"SELECT * FROM (", "select * from t", ")", "/* Clausula WHERE */",
                                   "WHERE \"A\" = '2' ", "/* Clausula ORDER BY */", "ORDER BY \"B\""}));
}

TEST(OrdenaPorMarca, AscendingOnTheClickedColumnKeepingTheCondition)
{
    QStringList items = comandoMarcado(QStringLiteral("select * from t"), QStringLiteral("B"));
    reconstroiCondicao(items, QStringLiteral("WHERE \"A\" = '1' "));
    ordenaPorMarca(items, QStringLiteral("C\"x"));
    const QStringList once = items;
    // Sorting twice by the same column changes nothing, unlike ordenaPorTituloTexto, which flips
    // the direction.
    ordenaPorMarca(items, QStringLiteral("C\"x"));
    EXPECT_EQ(items, once);
    EXPECT_EQ(items.mid(3), (QStringList {"/* Clausula WHERE */", "WHERE \"A\" = '1' ",
                                          "/* Clausula ORDER BY */", "ORDER BY \"C\"\"x\""}));
    // a search after the click keeps the ordering
    reconstroiCondicao(items, QStringLiteral("WHERE \"A\" = '3' "));
    EXPECT_EQ(items.mid(4), (QStringList {"WHERE \"A\" = '3' ", "/* Clausula ORDER BY */",
                                          "ORDER BY \"C\"\"x\""}));
}

TEST(OrdenaPorTituloTexto, AlternatesAscendingAndDescending)
{
    const QString original = QStringLiteral("SELECT * FROM T\r\n");
    const QString first = ordenaPorTituloTexto(original, QStringLiteral("Nome"));
    EXPECT_EQ(first, QStringLiteral("SELECT * FROM T\r\n order by \"Nome\" ASC /* ORDER ASC */"));
    // The result has no final line end, so one is added before it is passed in again. The earlier
    // ordering is replaced, not extended, and the direction flips only for the same title.
    const QString second = ordenaPorTituloTexto(first + QStringLiteral("\r\n"), QStringLiteral("Nome"));
    EXPECT_EQ(second, QStringLiteral("SELECT * FROM T\r\n order by \"Nome\" DESC /* ORDER DESC */"));
    const QString third = ordenaPorTituloTexto(second + QStringLiteral("\r\n"), QStringLiteral("Nome"));
    EXPECT_EQ(third, first);
    // another title starts ascending
    EXPECT_EQ(ordenaPorTituloTexto(first + QStringLiteral("\r\n"), QStringLiteral("Cod")),
              QStringLiteral("SELECT * FROM T\r\n order by \"Cod\" ASC /* ORDER ASC */"));
}

TEST(OrdenaPorTituloTexto, SplitsConditionAndOrdering)
{
    // Covers a parameter that must survive, a condition and an ordering on lines of their own, an
    // ordering without a condition, and a where with nothing behind it, which is dropped. The
    // rewritten where is in lower case and an old ordering disappears whatever its direction.
    struct Case
    {
        const char *texto;
        const char *esperado;
    } cases[] = {
        {"select a from t where a > :x\r\n",
         "select a from t where a > :x order by \"a\" ASC /* ORDER ASC */"},
        {"select a from t\r\nWHERE a > 1\r\nORDER BY b desc\r\n",
         "select a from t\r\n where a > 1 order by \"a\" ASC /* ORDER ASC */"},
        {"select a from t order by b\r\n", "select a from t order by \"a\" ASC /* ORDER ASC */"},
        {"select a from t where\r\n", "select a from t order by \"a\" ASC /* ORDER ASC */"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ordenaPorTituloTexto(QString::fromUtf8(c.texto), QStringLiteral("a")),
                  QString::fromUtf8(c.esperado))
            << c.texto;
}

TEST(OrdenaPorTituloTexto, QuotesTheFieldName)
{
    // The field name is one identifier even when it contains quotes and a comma, so it cannot add
    // a second ordering column.
    EXPECT_EQ(ordenaPorTituloTexto(QStringLiteral("select 1\r\n"), QStringLiteral("a\" desc, \"b")),
              QStringLiteral("select 1\r\n order by \"a\"\" desc, \"\"b\" ASC /* ORDER ASC */"));
}

} // namespace
