// Session adoption, shared routines, error messages and the accounting
// inconsistency list, against the host database's own objects.

#include "host_fixture.h"
#include "module_statements.h"

#include "host/hostdatabase.h"

#include "db/catalog.h"
#include "db/errors.h"
#include "db/gateway.h"

#include <gtest/gtest.h>

using namespace hosttest;

namespace {

class HostSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_database = createFixtureDatabase();
        m_connection = std::make_unique<Connection>(*m_database);
    }

    Connection &connection() { return *m_connection; }

    void exec(const QString &sql, const std::vector<db::BindValue> &binds = {})
    {
        db::execute(connection().handle(), sql, binds);
    }

    std::unique_ptr<FixtureDatabase> m_database;
    std::unique_ptr<Connection> m_connection;
};

int oraCodeOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const db::DatabaseError &e) {
        return e.oraCode();
    }
    return 0;
}

} // namespace

TEST_F(HostSession, SessionRowsAreReadInOrderAndDeleted)
{
    const struct
    {
        const char *name;
        const char *value;
        double order;
    } rows[] = {
        {"*BDE*USER NAME", "ESTOQUE", 3},
        {"*BDE*LANGUAGE", "2", 1},
        {"*BDE*DEFAULT COMPANY", "1", 2},
        {"*BDE*X*BDE*Y", nullptr, 4},
        {"*bde*LOWER", "x", 5},
        {"OTHER", "y", 6},
    };
    for (const auto &row : rows)
        exec(QStringLiteral("insert into kevra.kevra_session (name, c_value, n_value) values (:n, :v, :o)"),
             {{"n", QString::fromLatin1(row.name)},
              {"v", row.value ? QVariant(QString::fromLatin1(row.value)) : QVariant()},
              {"o", row.order}});

    auto q = connection().query(sessionRowsSelect());
    q->open();
    QStringList read;
    for (q->first(); !q->eof(); q->next())
        read << q->fieldByName("name").asString() + QLatin1Char('=') + q->fieldByName("c_value").asString();
    EXPECT_EQ(read, (QStringList {"*BDE*LANGUAGE=2", "*BDE*DEFAULT COMPANY=1", "*BDE*USER NAME=ESTOQUE", "*BDE*X*BDE*Y="}));

    auto del = connection().query({sessionRowsDelete()});
    del->execSQL();
    EXPECT_EQ(del->rowsAffected(), 4);

    const db::ResultSet rest = db::execute(connection().handle(),
                                           QStringLiteral("select name from kevra.kevra_session order by n_value"));
    ASSERT_EQ(rest.rows.size(), 2u);
    EXPECT_EQ(rest.rows[0][0].toString(), QStringLiteral("*bde*LOWER")); // LIKE is case-sensitive
    EXPECT_EQ(rest.rows[1][0].toString(), QStringLiteral("OTHER"));
}

TEST_F(HostSession, HostLeavesItsParametersForTheModule)
{
    host::writeSessionParameters(connection().handle(), {QStringLiteral("USER NAME=ESTOQUE"), QStringLiteral("LANGUAGE=2"),
                                                         QStringLiteral("DEFAULT COMPANY=1"), QStringLiteral("VAZIO=")});
    auto q = connection().query(sessionRowsSelect());
    q->open();
    QStringList read;
    for (q->first(); !q->eof(); q->next())
        read << q->fieldByName("name").asString() + QLatin1Char('=') + q->fieldByName("c_value").asString();
    EXPECT_EQ(read, (QStringList {"*BDE*USER NAME=ESTOQUE", "*BDE*LANGUAGE=2", "*BDE*DEFAULT COMPANY=1", "*BDE*VAZIO="}));
}

TEST_F(HostSession, RoleIsCheckedAgainstItsPassword)
{
    EXPECT_TRUE(db::enabledRoles(connection().handle()).contains(QStringLiteral("KEVRA_USER")));
    auto setRole = [&](const char *role, const QString &password) {
        return oraCodeOf([&] { exec(QStringLiteral("SET ROLE %1 IDENTIFIED BY \"%2\"").arg(QLatin1String(role), password)); });
    };
    EXPECT_EQ(setRole("KEVRA_USER", m_database->rolePassword), 0);
    EXPECT_EQ(setRole("KEVRA_USER", randomPassword()), 1979);
    EXPECT_EQ(setRole("KEVRA_GERENTE", randomPassword()), 1919);
}

TEST_F(HostSession, CompanyIsKeptPerSession)
{
    auto empresa = [&] {
        auto q = connection().query({empresaAtual()});
        q->open();
        return q->fieldByName("EMPRESA").value();
    };
    // openHostSession ran SET_NLS_PARAMETERS and SET_EMPRESA(1).
    EXPECT_EQ(empresa().toDouble(), 1.0);

    auto nls = connection().query({setNlsParameters()});
    nls->execSQL();
    auto set = connection().query({setEmpresa()});
    set->paramByName("empresa").setAsFloat(7);
    set->execSQL();
    EXPECT_EQ(empresa().toDouble(), 7.0);

    // Another session of the same login starts without a company.
    db::Session other(QStringLiteral("Other"));
    db::Handle handle = other.openHandle(m_database->path, host::loginParams(m_database->login));
    const db::ResultSet r = db::execute(handle, empresaAtual());
    other.closeHandle(handle);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_FALSE(r.rows[0][0].isValid());
    EXPECT_EQ(empresa().toDouble(), 7.0);
}

TEST_F(HostSession, ServerDateAndCompanyName)
{
    auto data = connection().query({dataServidor()});
    data->open();
    EXPECT_EQ(data->fieldNames(), QStringList {"Data"});
    EXPECT_NEAR(data->fieldByName("Data").asDateTime(), fixtureServerClock(), 1.0 / 24);

    auto nome = connection().query({nomeEmpresa()});
    const struct
    {
        double empresa;
        const char *nome; // nullptr: no row
    } cases[] = {{1, "Frigorífico Teste São João Ltda."}, {2, "açougue central"}, {3, nullptr}};
    for (const auto &c : cases) {
        nome->close();
        nome->paramByName("empresa").setAsFloat(c.empresa);
        nome->open();
        if (c.nome)
            EXPECT_EQ(nome->fieldByName("NOME").asString(), QString::fromUtf8(c.nome));
        else
            EXPECT_TRUE(nome->isEmpty());
    }
}

TEST_F(HostSession, UserMessageOfATechnicalError)
{
    const struct
    {
        const char *technical;
        const char *shown;
    } cases[] = {
        {"ORA-00942: table or view does not exist", "Tabela ou visão inexistente no banco de dados. Contate o suporte do sistema."},
        {"ORA-01017: invalid username/password; logon denied", "Usuário ou senha inválidos."},
        // What a user meets when another session holds the rows, or divides by zero.
        {"ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired",
         "Registro em uso por outro usuário. Aguarde um momento e tente novamente."},
        {"ORA-01476: divisor is equal to zero", "Divisão por zero."},
        {"ORA-02292: integrity constraint (KEVRA_PCP.FK_LOTE) violated - child record found",
         "Este registro possui registros dependentes.\nExclua-os antes de excluir este registro."},
        // No message of its own: the text after the code, without the stack.
        {"ORA-20001: Inventário já finalizado.", "Inventário já finalizado."},
        {"ORA-20001: Linha um\nlinha dois\nORA-06512: at line 1", "Linha um\nlinha dois"},
        // Not a server error: the text itself.
        {"'12a' is not a valid floating point value", "'12a' is not a valid floating point value"},
    };
    auto q = connection().query({mensagemErro()});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.technical);
        q->close();
        q->paramByName("1").setAsString(QString::fromUtf8(c.technical));
        q->open();
        EXPECT_EQ(q->fieldByName("mensagem").asString(), QString::fromUtf8(c.shown));
    }
}

TEST_F(HostSession, AccountingInconsistenciesAreListedThenCleared)
{
    const QString registra = QStringLiteral(
        "BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA(:empresa, :data, :chave, :especie, "
        ":documento, :descricao); END;");
    const QString longText = QString(300, QLatin1Char('x'));
    const struct
    {
        core::DateTime data;
        const char *especie;
        QString descricao;
    } rows[] = {
        {core::encodeDate(2026, 3, 2), "NF SAIDA", QStringLiteral("Conta contábil não parametrizada")},
        {core::encodeDate(2026, 3, 1), "NF ENTRADA", longText},
        {core::encodeDate(2026, 3, 1), "DEVOLUCAO", QStringLiteral("Centro de custo inativo")},
    };
    double chave = 0;
    for (const auto &row : rows)
        exec(registra, {{"empresa", 1.0}, {"data", core::toQDateTime(row.data)}, {"chave", ++chave}, {"especie", QString::fromLatin1(row.especie)}, {"documento", QStringLiteral("123")}, {"descricao", row.descricao}});

    // The online accounting fails with its tag.
    try {
        exec(QStringLiteral("BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.VERIFICA_INCONSISTENCIA; END;"));
        FAIL() << "no error";
    } catch (const db::DatabaseError &e) {
        EXPECT_EQ(e.oraCode(), 20100);
        EXPECT_TRUE(e.message().contains(QStringLiteral("CTB_ONLINE")));
    }

    auto grava = connection().query({gravaInconsistencia()});
    grava->execSQL();
    auto list = connection().query(qInconsistencia());
    list->open();
    ASSERT_EQ(list->recordCount(), 3);
    QStringList especies;
    for (list->first(); !list->eof(); list->next())
        especies << list->fieldByName("ESPECIE").asString();
    EXPECT_EQ(especies, (QStringList {"DEVOLUCAO", "NF ENTRADA", "NF SAIDA"})); // by data, then especie
    list->setRecNo(2);
    EXPECT_EQ(list->fieldByName("DESCRICAO").asString(), QString(250, QLatin1Char('x')));
    EXPECT_EQ(list->fieldByName("DESCRICAO_ERRO").asString(), longText);
    for (const char *column : {"CODIGO_EMPRESA", "DATA", "CHAVE", "DOCUMENTO"})
        EXPECT_NE(list->findField(QString::fromLatin1(column)), nullptr) << column;
    EXPECT_EQ(list->fieldByName("DATA").asDateTime(), core::encodeDate(2026, 3, 1));

    auto zera = connection().query({zeraInconsistencia()});
    zera->execSQL();
    list->close();
    list->open();
    EXPECT_TRUE(list->isEmpty());
    // Nothing is pending any more: the check passes and a new list is empty.
    EXPECT_EQ(oraCodeOf([&] { exec(QStringLiteral("BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.VERIFICA_INCONSISTENCIA; END;")); }), 0);
    grava->execSQL();
    list->close();
    list->open();
    EXPECT_TRUE(list->isEmpty());
}
