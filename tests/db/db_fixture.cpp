#include "db_fixture.h"

#include "core/datetime.h"
#include "db/errors.h"

#include <cmath>

QStringList DbFixture::loginParams(const QString &path, const QString &password)
{
    return {QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=teste"), QStringLiteral("PASSWORD=") + password};
}

void DbFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("host.db"));
    db::createDatabaseFile(m_path, QStringLiteral("TESTE"), QStringLiteral("senha"), db::HashCost::Minimal);
    m_handle = db::Session::defaultSession().openHandle(m_path, loginParams(m_path));
    // a throw-away file needs no durability
    db::executeNative(m_handle, QStringLiteral("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY"));
    db::executeNative(m_handle, QStringLiteral(R"(
        CREATE TABLE KEVRA_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO NUMBER PRIMARY KEY, NOME VARCHAR2(40));
        CREATE TABLE KEVRA_PCP__INVENTARIO (ID_INVENTARIO NUMBER PRIMARY KEY, DATA DATE, DATA_BASE_ESTOQUE DATE,
            DATA_FIM_CONTAGEM DATE, SITUACAO NUMBER, CODIGO_ALMOXARIFADO NUMBER, DATA_INICIO_CONTAGEM DATE);
        CREATE TABLE KEVRA__KEVRA_SESSION (name VARCHAR2(60), c_value VARCHAR2(200), n_value NUMBER);
        CREATE TABLE KEVRA_FIS__EMPRESA (CODIGO_EMPRESA NUMBER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(60));
        INSERT INTO KEVRA_MAT__ALMOXARIFADO VALUES (1, 'Câmara Fria'), (2, NULL);
        -- 45000 = 2023-03-15; 0.5 = 12:00
        INSERT INTO KEVRA_PCP__INVENTARIO VALUES (10, 45000, 44999.75, 45001.5, 0, 1, 45001), (11, 45010.25, NULL, NULL, 3, 2, NULL),
            (12, 45020, NULL, 45021.999988425926, NULL, 1, NULL);
        INSERT INTO KEVRA_FIS__EMPRESA VALUES (1, 'Frigorífico São João');
        INSERT INTO KEVRA__KEVRA_SESSION VALUES ('*BDE*USER NAME', 'teste', 3), ('*BDE*LANGUAGE', '2', 1),
            ('*bde*OUTRO', 'x', 4), ('*BDE*DEFAULT COMPANY', '1', 2);
    )"));
    db::createRoutine(m_handle, QStringLiteral("KEVRA.PKG_KEVRA.GET_EMPRESA"), QStringLiteral("FUNCTION"), {},
                      QStringLiteral("SELECT gw_session_get('EMPRESA')"));
    db::createRoutine(m_handle, QStringLiteral("KEVRA.PKG_KEVRA.SET_EMPRESA"), QStringLiteral("PROCEDURE"), {QStringLiteral("empresa")},
                      QStringLiteral("SELECT gw_session_set('EMPRESA', :empresa); SELECT CASE WHEN :empresa < 0 THEN gw_raise(20001, 'Empresa inválida') END"));
    db::createRoutine(m_handle, QStringLiteral("KEVRA.SET_NLS_PARAMETERS"), QStringLiteral("PROCEDURE"), {},
                      QStringLiteral("SELECT gw_session_set('NLS_DATE_FORMAT', 'DD/MM/YYYY')"));
    db::createRoutine(m_handle, QStringLiteral("KEVRA.PKG_ERRO.MENSAGEM_ERRO"), QStringLiteral("FUNCTION"), {QStringLiteral("texto")},
                      QStringLiteral("SELECT CASE WHEN :texto LIKE '%FALHA%' THEN gw_raise(20001, 'Mensagem indisponível') "
                                     "ELSE 'Erro: ' || substr(:texto, 12) END"));
    db::createRoutine(m_handle, QStringLiteral("KEVRA_PCP.PKG_INVENTARIO.SALDO"), QStringLiteral("TABLE"),
                      {QStringLiteral("id"), QStringLiteral("modo")},
                      QStringLiteral("SELECT ID_INVENTARIO AS id_inventario, DATA AS data_saldo, :modo + 2.5 AS peso "
                                     "FROM KEVRA_PCP__INVENTARIO WHERE ID_INVENTARIO >= :id"));
}

void DbFixture::TearDown()
{
    if (m_handle)
        db::Session::defaultSession().closeHandle(m_handle);
}

QString DbFixture::cellText(const db::ResultSet &result, size_t row, size_t column)
{
    const QVariant v = result.rows.at(row).at(column);
    if (!v.isValid())
        return QStringLiteral("<null>");
    if (result.columns.at(column).type == db::FieldType::DateTime)
        return core::toQDateTime(v.toDouble()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 12);
    return v.toString();
}

QStringList DbFixture::firstRow(const QString &sql, const std::vector<db::BindValue> &binds)
{
    const db::ResultSet result = db::execute(m_handle, sql, binds);
    QStringList out;
    if (result.rows.empty())
        return {QStringLiteral("<no rows>")};
    for (size_t i = 0; i < result.columns.size(); ++i)
        out << cellText(result, 0, i);
    return out;
}
