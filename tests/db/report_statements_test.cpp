// The report's statements, written as the Oracle client sends them, on a
// small copy of the inventory tables.

#include "db_fixture.h"

#include "db/errors.h"

namespace {

class ReportStatements : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // inventory 10: base date 2023-03-14 18:00, so the cut-off is 2023-03-14 23:59:58 (44999 + 86398 s)
        db::executeNative(m_handle, QStringLiteral(R"(
            CREATE TABLE KEVRA_VEN__PRODUTO (SEQUENCIAL_PRODUTO NUMBER PRIMARY KEY, CODIGO_PRODUTO VARCHAR2(10), DESCRICAO VARCHAR2(60));
            CREATE TABLE KEVRA_PCP__INVENTARIO_PRODUTO (ID_INVENTARIO_PRODUTO NUMBER PRIMARY KEY, ID_INVENTARIO NUMBER, SEQUENCIAL_PRODUTO NUMBER);
            CREATE TABLE KEVRA_PCP__LOTE_ENTRADA (ID_LOTE_ENTRADA NUMBER PRIMARY KEY, SEQUENCIAL_PRODUTO NUMBER, PESO NUMBER,
                NUMERO_CAIXA NUMBER, DATA_ETIQUETA DATE, DATA_MOVIMENTACAO_SAIDA DATE);
            CREATE TABLE KEVRA_PCP__INVENTARIO_CONTAGEM (ID_LOTE_ENTRADA NUMBER, ID_INVENTARIO_PRODUTO NUMBER, LEITURA VARCHAR2(1));
            INSERT INTO KEVRA_VEN__PRODUTO VALUES (1, 'A1', 'Alcatra'), (2, 'B2', 'Bisteca'), (3, 'C3', 'Costela');
            INSERT INTO KEVRA_PCP__INVENTARIO_PRODUTO VALUES (100, 10, 1), (101, 10, 2);
            INSERT INTO KEVRA_PCP__LOTE_ENTRADA VALUES
                (1, 1, 10, 501, 44999 + 86398 / 86400.0, NULL),
                (2, 1, 20, 502, 44999 + 86399 / 86400.0, NULL),
                (3, 1, 30, 503, 44000, 44999.75),
                (4, 1, 40, 504, 44000, 44999.75 + 1 / 86400.0),
                (5, 3, 5, 505, 44000, NULL),
                (6, 2, 7, 506, 44000, NULL);
            INSERT INTO KEVRA_PCP__INVENTARIO_CONTAGEM VALUES (1, 100, 'M'), (2, 100, 'M'), (3, 100, 'A'), (4, 100, 'A'),
                (5, 100, 'M'), (6, 101, 'X');
        )"));
        db::createRoutine(m_handle, QStringLiteral("KEVRA_PCP.PKG_INVENTARIO.PPL_SALDO_ANTERIOR"), QStringLiteral("TABLE"),
                          {QStringLiteral("id"), QStringLiteral("modo")},
                          QStringLiteral("SELECT ip.ID_INVENTARIO AS id_inventario, ip.ID_INVENTARIO_PRODUTO AS id_inventario_produto, "
                                         "p.CODIGO_PRODUTO AS codigo_produto, p.DESCRICAO AS descricao_produto, "
                                         "100.5 AS peso_estoque, 4 AS quantidade_estoque "
                                         "FROM KEVRA_PCP__INVENTARIO_PRODUTO ip JOIN KEVRA_VEN__PRODUTO p ON p.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO "
                                         "WHERE ip.ID_INVENTARIO = :id"));
    }

    QStringList rows(const QString &sql, const std::vector<db::BindValue> &binds)
    {
        const db::ResultSet result = db::execute(m_handle, sql, binds);
        QStringList out;
        for (size_t r = 0; r < result.rows.size(); ++r) {
            QStringList cells;
            for (size_t c = 0; c < result.columns.size(); ++c)
                cells << cellText(result, r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

const char relatorio[] =
    "SELECT USER USUARIO,\r\n"
    "       Z.ID_INVENTARIO, I.DATA, I.DATA_INICIO_CONTAGEM, I.DATA_FIM_CONTAGEM,\r\n"
    "       DECODE(I.SITUACAO, 0, 'Pendente', 1, 'Iniciado', 2, 'Finalizado') DESCRICAO_SITUACAO,\r\n"
    "       I.CODIGO_ALMOXARIFADO || ' - ' || A.NOME ALMOXARIFADO,\r\n"
    "       Z.ID_INVENTARIO_PRODUTO, Z.CODIGO_PRODUTO, Z.DESCRICAO,\r\n"
    "       SUM(Z.QUANTIDADE_ANTERIOR) SALDO_ANTERIOR_KG, SUM(Z.QUANTIDADE2_ANTERIOR) SALDO_ANTERIOR_UN,\r\n"
    "       SUM(Z.QUANTIDADE_CONTAGEM) CONTAGEM_KG, SUM(Z.QUANTIDADE2_CONTAGEM) CONTAGEM_UN,\r\n"
    "       SUM(Z.QUANTIDADE_CONTAGEM)  - SUM(Z.QUANTIDADE_ANTERIOR) DIVERGENCIA_KG,\r\n"
    "       SUM(Z.QUANTIDADE2_CONTAGEM) - SUM(Z.QUANTIDADE2_ANTERIOR) DIVERGENCIA_UN,\r\n"
    "       DECODE(I.DATA_BASE_ESTOQUE,NULL,DECODE(I.DATA_FIM_CONTAGEM,NULL,SYSDATE,I.DATA_FIM_CONTAGEM), "
    "DECODE(I.DATA_BASE_ESTOQUE,NULL,I.DATA_FIM_CONTAGEM - 1,trunc(i.data_base_estoque)+ 0.99998)) DATA_SALDO_ANTERIOR,\r\n"
    "       I.DATA_BASE_ESTOQUE\r\n"
    "  FROM (SELECT T.ID_INVENTARIO, T.ID_INVENTARIO_PRODUTO, T.CODIGO_PRODUTO, T.DESCRICAO,\r\n"
    "               SUM(T.QUANTIDADE) QUANTIDADE_ANTERIOR, SUM(T.QUANTIDADE2) QUANTIDADE2_ANTERIOR,\r\n"
    "               0 QUANTIDADE_CONTAGEM, 0 QUANTIDADE2_CONTAGEM\r\n"
    "          FROM (select ppl.id_inventario, ppl.id_inventario_produto, ppl.codigo_produto, ppl.descricao_produto descricao,\r\n"
    "                       ppl.peso_estoque quantidade, ppl.quantidade_estoque quantidade2\r\n"
    "                  from table(kevra_pcp.pkg_inventario.PPL_SALDO_ANTERIOR(:id_inventario,0)) ppl) T\r\n"
    "         GROUP BY T.ID_INVENTARIO, T.ID_INVENTARIO_PRODUTO, T.CODIGO_PRODUTO, T.DESCRICAO\r\n"
    "        UNION ALL\r\n"
    "        SELECT ip.id_inventario, ip.id_inventario_produto, p.codigo_produto, p.descricao,\r\n"
    "               0 QUANTIDADE_ANTERIOR, 0 QUANTIDADE2_ANTERIOR, sum(l.peso) QUANTIDADE_CONTAGEM, count(*) QUANTIDADE2_CONTAGEM\r\n"
    "          from kevra_pcp.lote_entrada l, kevra_pcp.inventario_contagem ic, kevra_pcp.inventario_produto ip,\r\n"
    "               kevra_pcp.inventario i, kevra_ven.produto p\r\n"
    "         where l.id_lote_entrada = ic.id_lote_entrada\r\n"
    "           and ic.id_inventario_produto = ip.id_inventario_produto\r\n"
    "           and i.id_inventario = ip.id_inventario\r\n"
    "           and p.sequencial_produto = l.sequencial_produto\r\n"
    "           and ip.id_inventario = :id_inventario\r\n"
    "           and (((ic.leitura = 'M')and (l.data_etiqueta <= nvl(trunc(i.data_base_estoque)+ 0.99998,(trunc(i.data_fim_contagem) + 0.99999)-1) )) "
    "or ((ic.leitura = 'A') and (l.data_movimentacao_saida > i.data_base_estoque)))\r\n"
    "         group by ip.id_inventario, ip.id_inventario_produto, p.codigo_produto, p.descricao) Z,\r\n"
    "       KEVRA_PCP.INVENTARIO I,\r\n"
    "       KEVRA_MAT.ALMOXARIFADO A\r\n"
    " WHERE Z.ID_INVENTARIO = I.ID_INVENTARIO\r\n"
    "   AND I.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO\r\n"
    " GROUP BY Z.ID_INVENTARIO, Z.ID_INVENTARIO_PRODUTO, Z.CODIGO_PRODUTO, Z.DESCRICAO, I.DATA, I.DATA_INICIO_CONTAGEM,\r\n"
    "          I.DATA_FIM_CONTAGEM, I.SITUACAO, I.CODIGO_ALMOXARIFADO, A.NOME, I.DATA_BASE_ESTOQUE\r\n"
    " ORDER BY Z.DESCRICAO\r\n";

TEST_F(ReportStatements, SummaryAppliesTheReadingRuleAtItsBoundaries)
{
    const QStringList lines = rows(QString::fromUtf8(relatorio), {{QStringLiteral("ID_INVENTARIO"), 10.0}});
    const QString header = QStringLiteral("TESTE|10|2023-03-15 00:00:00|2023-03-16 00:00:00|2023-03-16 12:00:00|Pendente|1 - Câmara Fria|");
    const QString tail = QStringLiteral("|2023-03-14 23:59:58|2023-03-14 18:00:00");
    // 23:59:58 counts and 23:59:59 does not; 'A' exactly at the base date does not, one second later does;
    // the box of another product read under product 100 makes a line of its own
    EXPECT_EQ(lines, (QStringList {header + QStringLiteral("100|A1|Alcatra|100.5|4|50|2|-50.5|-2") + tail,
                                   header + QStringLiteral("101|B2|Bisteca|100.5|4|0|0|-100.5|-4") + tail,
                                   header + QStringLiteral("100|C3|Costela|0|0|5|1|5|1") + tail}));

    const db::ResultSet result = db::execute(m_handle, QString::fromUtf8(relatorio), {{QStringLiteral("id_inventario"), 10.0}});
    ASSERT_EQ(result.columns.size(), 18u);
    EXPECT_EQ(result.columns[0].name, QStringLiteral("USUARIO"));
    EXPECT_EQ(result.columns[16].name, QStringLiteral("DATA_SALDO_ANTERIOR"));
    EXPECT_EQ(result.columns[16].type, db::FieldType::DateTime);
    EXPECT_EQ(result.columns[10].type, db::FieldType::Float);

    EXPECT_TRUE(rows(QString::fromUtf8(relatorio), {{QStringLiteral("ID_INVENTARIO"), 99.0}}).isEmpty());
}

TEST_F(ReportStatements, BoxesAndHeaderStatements)
{
    const QString caixas = QStringLiteral(
        "SELECT /*PRG #8266*/ L.NUMERO_CAIXA, L.PESO\r\n"
        "FROM KEVRA_PCP.LOTE_ENTRADA L, KEVRA_PCP.INVENTARIO_CONTAGEM IC, KEVRA_PCP.INVENTARIO_PRODUTO IP, KEVRA_PCP.INVENTARIO I\r\n"
        "WHERE L.ID_LOTE_ENTRADA        = IC.ID_LOTE_ENTRADA\r\n"
        "AND IC.ID_INVENTARIO_PRODUTO = IP.ID_INVENTARIO_PRODUTO\r\n"
        "AND IP.ID_INVENTARIO         = I.ID_INVENTARIO\r\n"
        "and (((ic.leitura = 'M')and (l.data_etiqueta <= nvl(trunc(i.data_base_estoque)+ 0.99998,(trunc(i.data_fim_contagem) + 0.99999)-1) )) "
        "or ((ic.leitura = 'A') and (l.data_movimentacao_saida > i.data_base_estoque)))\r\n"
        "AND IC.ID_INVENTARIO_PRODUTO = :ID_INVENTARIO_PRODUTO\r\n");
    QStringList boxes = rows(caixas, {{QStringLiteral("ID_INVENTARIO_PRODUTO"), 100.0}});
    boxes.sort();
    EXPECT_EQ(boxes, (QStringList {QStringLiteral("501|10"), QStringLiteral("504|40"), QStringLiteral("505|5")}));
    EXPECT_TRUE(rows(caixas, {{QStringLiteral("ID_INVENTARIO_PRODUTO"), -1.0}}).isEmpty());

    const QString inventario = QStringLiteral(
        "select /*PRG #8266*/\r\ni.*,\r\n(a.codigo_almoxarifado ||' - '||a.nome) almoxarifado,\r\n"
        "decode(i.situacao,0,'Pendente',1,'Iniciado',2,'Finalizado') descricao_situacao\r\n"
        "from kevra_pcp.inventario i,\r\nkevra_mat.almoxarifado a\r\nwhere i.codigo_almoxarifado = a.codigo_almoxarifado\r\n"
        "and i.id_inventario       = :id_inventario\r\n");
    const db::ResultSet header = db::execute(m_handle, inventario, {{QStringLiteral("id_inventario"), 11.0}});
    ASSERT_EQ(header.rows.size(), 1u);
    const QStringList names = [&] {
        QStringList n;
        for (const auto &c : header.columns)
            n << c.name;
        return n;
    }();
    EXPECT_TRUE(names.contains(QStringLiteral("ALMOXARIFADO")));
    EXPECT_EQ(cellText(header, 0, size_t(names.indexOf(QStringLiteral("ALMOXARIFADO")))), QStringLiteral("2 - "));
    EXPECT_EQ(cellText(header, 0, size_t(names.indexOf(QStringLiteral("DESCRICAO_SITUACAO")))), QStringLiteral("<null>"));
    EXPECT_EQ(cellText(header, 0, size_t(names.indexOf(QStringLiteral("DATA")))), QStringLiteral("2023-03-25 06:00:00"));
}

} // namespace
