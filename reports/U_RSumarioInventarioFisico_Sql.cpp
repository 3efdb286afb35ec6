#include "U_RSumarioInventarioFisico_Sql.h"

#include <algorithm>

namespace sumario {

QStringList sqlRelatorio()
{
    return {
        QStringLiteral("SELECT USER USUARIO,"),
        QStringLiteral("       Z.ID_INVENTARIO,"),
        QStringLiteral("       I.DATA,"),
        QStringLiteral("       I.DATA_INICIO_CONTAGEM,"),
        QStringLiteral("       I.DATA_FIM_CONTAGEM,"),
        QStringLiteral("       DECODE(I.SITUACAO, 0, 'Pendente', 1, 'Iniciado', 2, 'Finalizado') DESCRICAO_SITUACAO,"),
        QStringLiteral("       I.CODIGO_ALMOXARIFADO || ' - ' || A.NOME ALMOXARIFADO,"),
        QStringLiteral("       Z.ID_INVENTARIO_PRODUTO,"),
        QStringLiteral("       Z.CODIGO_PRODUTO,"),
        QStringLiteral("       Z.DESCRICAO,"),
        QStringLiteral("       SUM(Z.QUANTIDADE_ANTERIOR) SALDO_ANTERIOR_KG,"),
        QStringLiteral("       SUM(Z.QUANTIDADE2_ANTERIOR) SALDO_ANTERIOR_UN,"),
        QStringLiteral("       SUM(Z.QUANTIDADE_CONTAGEM) CONTAGEM_KG,"),
        QStringLiteral("       SUM(Z.QUANTIDADE2_CONTAGEM) CONTAGEM_UN,"),
        QStringLiteral("       SUM(Z.QUANTIDADE_CONTAGEM)  - SUM(Z.QUANTIDADE_ANTERIOR) DIVERGENCIA_KG,"),
        QStringLiteral("       SUM(Z.QUANTIDADE2_CONTAGEM) - SUM(Z.QUANTIDADE2_ANTERIOR) DIVERGENCIA_UN,"),
        QStringLiteral("       DECODE(I.DATA_BASE_ESTOQUE,NULL,DECODE(I.DATA_FIM_CONTAGEM,NULL,SYSDATE,I.DATA_FIM_CONTAGEM), "
                       "DECODE(I.DATA_BASE_ESTOQUE,NULL,I.DATA_FIM_CONTAGEM - 1,trunc(i.data_base_estoque)+ 0.99998)) DATA_SALDO_ANTERIOR,"),
        QStringLiteral("       I.DATA_BASE_ESTOQUE"),
        QStringLiteral("  FROM (SELECT T.ID_INVENTARIO,"),
        QStringLiteral("               T.ID_INVENTARIO_PRODUTO,"),
        QStringLiteral("               T.CODIGO_PRODUTO,"),
        QStringLiteral("               T.DESCRICAO,"),
        QStringLiteral("               SUM(T.QUANTIDADE) QUANTIDADE_ANTERIOR,"),
        QStringLiteral("               SUM(T.QUANTIDADE2) QUANTIDADE2_ANTERIOR,"),
        QStringLiteral("               0 QUANTIDADE_CONTAGEM,"),
        QStringLiteral("               0 QUANTIDADE2_CONTAGEM"),
        QStringLiteral("          FROM (select ppl.id_inventario,"),
        QStringLiteral("                       ppl.id_inventario_produto,"),
        QStringLiteral("                       ppl.codigo_produto,"),
        QStringLiteral("                       ppl.descricao_produto descricao,"),
        QStringLiteral("                       ppl.peso_estoque quantidade,"),
        QStringLiteral("                       ppl.quantidade_estoque quantidade2"),
        QStringLiteral("                  from table(kevra_pcp.pkg_inventario.PPL_SALDO_ANTERIOR(:id_inventario,0)) ppl) T"),
        QStringLiteral("         GROUP BY T.ID_INVENTARIO, T.ID_INVENTARIO_PRODUTO, T.CODIGO_PRODUTO, T.DESCRICAO"),
        QStringLiteral("        UNION ALL"),
        QStringLiteral("        select ip.id_inventario,"),
        QStringLiteral("               ip.id_inventario_produto,"),
        QStringLiteral("               p.codigo_produto,"),
        QStringLiteral("               p.descricao,"),
        QStringLiteral("               0 QUANTIDADE_ANTERIOR,"),
        QStringLiteral("               0 QUANTIDADE2_ANTERIOR,"),
        QStringLiteral("               sum(l.peso) QUANTIDADE_CONTAGEM,"),
        QStringLiteral("               count(*) QUANTIDADE2_CONTAGEM"),
        QStringLiteral("          from kevra_pcp.lote_entrada l,"),
        QStringLiteral("               kevra_pcp.inventario_contagem ic,"),
        QStringLiteral("               kevra_pcp.inventario_produto ip,"),
        QStringLiteral("               kevra_pcp.inventario i,"),
        QStringLiteral("               kevra_ven.produto p"),
        QStringLiteral("         where l.id_lote_entrada = ic.id_lote_entrada"),
        QStringLiteral("           and ic.id_inventario_produto = ip.id_inventario_produto"),
        QStringLiteral("           and i.id_inventario = ip.id_inventario"),
        QStringLiteral("           and p.sequencial_produto = l.sequencial_produto"),
        QStringLiteral("           and ip.id_inventario = :id_inventario"),
        QStringLiteral("           and (((ic.leitura = 'M')and (l.data_etiqueta <= nvl(trunc(i.data_base_estoque)+ 0.99998,"
                       "(trunc(i.data_fim_contagem) + 0.99999)-1) )) or ((ic.leitura = 'A') and "
                       "(l.data_movimentacao_saida > i.data_base_estoque)))"),
        QStringLiteral("         group by ip.id_inventario, ip.id_inventario_produto, p.codigo_produto, p.descricao) Z,"),
        QStringLiteral("       KEVRA_PCP.INVENTARIO I,"),
        QStringLiteral("       KEVRA_MAT.ALMOXARIFADO A"),
        QStringLiteral(" WHERE Z.ID_INVENTARIO = I.ID_INVENTARIO"),
        QStringLiteral("   AND I.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO"),
        QStringLiteral(" GROUP BY Z.ID_INVENTARIO, Z.ID_INVENTARIO_PRODUTO, Z.CODIGO_PRODUTO, Z.DESCRICAO, I.DATA,"),
        QStringLiteral("          I.DATA_INICIO_CONTAGEM, I.DATA_FIM_CONTAGEM, I.SITUACAO, I.CODIGO_ALMOXARIFADO, A.NOME,"),
        QStringLiteral("          I.DATA_BASE_ESTOQUE"),
        QStringLiteral(" ORDER BY Z.DESCRICAO"),
    };
}

QStringList sqlInventario()
{
    return {
        QStringLiteral("select /*PRG #8266*/"),
        QStringLiteral("i.*,"),
        QStringLiteral("(a.codigo_almoxarifado ||' - '||a.nome) almoxarifado,"),
        QStringLiteral("decode(i.situacao,0,'Pendente',1,'Iniciado',2,'Finalizado') descricao_situacao"),
        QStringLiteral("from kevra_pcp.inventario i,"),
        QStringLiteral("kevra_mat.almoxarifado a"),
        QStringLiteral("where i.codigo_almoxarifado = a.codigo_almoxarifado"),
        QStringLiteral("and i.id_inventario       = :id_inventario"),
    };
}

QStringList sqlCaixas()
{
    return {
        QStringLiteral("SELECT /*PRG #8266*/ L.NUMERO_CAIXA,"),
        QStringLiteral("       L.PESO"),
        QStringLiteral("  FROM KEVRA_PCP.LOTE_ENTRADA L,"),
        QStringLiteral("       KEVRA_PCP.INVENTARIO_CONTAGEM IC,"),
        QStringLiteral("       KEVRA_PCP.INVENTARIO_PRODUTO IP,"),
        QStringLiteral("       KEVRA_PCP.INVENTARIO I"),
        QStringLiteral(" WHERE L.ID_LOTE_ENTRADA        = IC.ID_LOTE_ENTRADA"),
        QStringLiteral("   AND IC.ID_INVENTARIO_PRODUTO = IP.ID_INVENTARIO_PRODUTO"),
        QStringLiteral("   AND IP.ID_INVENTARIO         = I.ID_INVENTARIO"),
        QStringLiteral("   and (((ic.leitura = 'M')and (l.data_etiqueta <= nvl(trunc(i.data_base_estoque)+ 0.99998,"
                       "(trunc(i.data_fim_contagem) + 0.99999)-1) )) or ((ic.leitura = 'A') and "
                       "(l.data_movimentacao_saida > i.data_base_estoque)))"),
        QStringLiteral("   AND IC.ID_INVENTARIO_PRODUTO = :ID_INVENTARIO_PRODUTO"),
    };
}

namespace {

// The boxes of Q_Caixas for the inventory products a condition on
// IC.ID_INVENTARIO_PRODUTO keeps, the product's id first.
QStringList caixasDosProdutos(const QString &condicao)
{
    QStringList linhas = sqlCaixas();
    linhas.first() = QStringLiteral("SELECT /*PRG #8266*/ IC.ID_INVENTARIO_PRODUTO,");
    linhas.insert(1, QStringLiteral("       L.NUMERO_CAIXA,"));
    linhas.last() = QStringLiteral("   AND IC.ID_INVENTARIO_PRODUTO ") + condicao;
    linhas << QStringLiteral(" ORDER BY IC.ID_INVENTARIO_PRODUTO, IC.ID_LOTE_ENTRADA");
    return linhas;
}

} // namespace

QStringList sqlCaixasProdutos()
{
    return caixasDosProdutos(QStringLiteral("BETWEEN :PRIMEIRO AND :ULTIMO"));
}

QStringList sqlCaixasDaLista(int produtos)
{
    QString lista;
    for (int k = 1; k <= std::max(produtos, 1); ++k)
        lista += (k > 1 ? QStringLiteral(", :PRODUTO") : QStringLiteral(":PRODUTO")) + QString::number(k);
    return caixasDosProdutos(QStringLiteral("IN (") + lista + u')');
}

QString sqlPesquisaInventario()
{
    return QStringLiteral("Select /*PRG #8266*/ DATA ") + QStringLiteral("\"Data\"") + QStringLiteral(",ID_INVENTARIO ") + QStringLiteral("\"Código Inventário\"") + QStringLiteral(", CODIGO_ALMOXARIFADO ") + QStringLiteral("\"Código Almoxarifado\"") + QStringLiteral("   from Kevra_Pcp.Inventario I  order by DATA desc");
}

} // namespace sumario
