#include "hostschema.h"

#include "db/catalog.h"

namespace host {

// Oracle SCHEMA.TABLE lives as SCHEMA__TABLE. Dates are REAL days since
// 1899-12-30 (declared DATE), numbers NUMBER, texts VARCHAR2(n). Whole-number
// keys are declared INTEGER PRIMARY KEY, so the key is SQLite's row id and a
// lookup by key is one B-tree search (the gateway reads INTEGER as a number
// like NUMBER).
// No foreign keys: the host tolerates boxes of products missing from the
// product master and inventories of unknown warehouses, and the report
// must show what such rows give.
QStringList hostTableStatements()
{
    // The columns of an inconsistency of the online accounting, listed and
    // pending alike.
    const QString inconsistencia = QStringLiteral(R"sql(  CODIGO_EMPRESA NUMBER,
  DATA           DATE,
  CHAVE          NUMBER,
  ESPECIE        VARCHAR2(60),
  DOCUMENTO      VARCHAR2(60),
  DESCRICAO_ERRO VARCHAR2(4000)))sql");
    return {
        // Connection parameters the host leaves for the module ("*BDE*" rows),
        // private to each connection (declared in installHostSchema).
        QStringLiteral(R"sql(CREATE TABLE KEVRA__KEVRA_SESSION (
  NAME    VARCHAR2(200) NOT NULL,
  C_VALUE VARCHAR2(4000),
  N_VALUE NUMBER))sql"),
        QStringLiteral("CREATE INDEX KEVRA__KEVRA_SESSION_IX1 ON KEVRA__KEVRA_SESSION (NAME)"),

        // User texts of server errors, by Oracle error number; TRECHO, when
        // set, narrows a row to technical texts containing it (a constraint
        // name, for instance).
        QStringLiteral(R"sql(CREATE TABLE KEVRA__ERRO_MENSAGEM (
  CODIGO_ERRO NUMBER NOT NULL,
  TRECHO      VARCHAR2(200),
  MENSAGEM    VARCHAR2(2000) NOT NULL))sql"),
        QStringLiteral("CREATE INDEX KEVRA__ERRO_MENSAGEM_IX1 ON KEVRA__ERRO_MENSAGEM (CODIGO_ERRO)"),

        QStringLiteral(R"sql(CREATE TABLE KEVRA_FIS__EMPRESA (
  CODIGO_EMPRESA INTEGER NOT NULL PRIMARY KEY,
  RAZAO_SOCIAL   VARCHAR2(120),
  NOME_FANTASIA  VARCHAR2(60),
  CNPJ           VARCHAR2(18),
  CIDADE         VARCHAR2(60),
  UF             VARCHAR2(2)))sql"),

        // Inconsistencies of the last failed online accounting, as listed
        // to the user.
        QStringLiteral("CREATE TABLE KEVRA_FIS__INCONSISTENCIA_CONTABILIZACAO (\n") + inconsistencia,
        // What the online accounting found, per database user, until
        // grava_inconsistencia copies it to the list above.
        QStringLiteral("CREATE TABLE KEVRA_FIS__INCONSISTENCIA_PENDENTE (\n  USUARIO        VARCHAR2(30) NOT NULL,\n") + inconsistencia,
        QStringLiteral("CREATE INDEX KEVRA_FIS__INCONSISTENCIA_PENDENTE_IX1 ON KEVRA_FIS__INCONSISTENCIA_PENDENTE (USUARIO)"),

        QStringLiteral(R"sql(CREATE TABLE KEVRA_MAT__ALMOXARIFADO (
  CODIGO_ALMOXARIFADO INTEGER NOT NULL PRIMARY KEY,
  NOME                VARCHAR2(60) NOT NULL,
  CODIGO_EMPRESA      NUMBER,
  ATIVO               VARCHAR2(1) DEFAULT 'S' NOT NULL))sql"),

        QStringLiteral(R"sql(CREATE TABLE KEVRA_VEN__PRODUTO (
  SEQUENCIAL_PRODUTO INTEGER NOT NULL PRIMARY KEY,
  CODIGO_PRODUTO     VARCHAR2(20) NOT NULL,
  DESCRICAO          VARCHAR2(120) NOT NULL,
  UNIDADE            VARCHAR2(3) DEFAULT 'KG' NOT NULL,
  PESO_MEDIO_CAIXA   NUMBER))sql"),
        QStringLiteral("CREATE UNIQUE INDEX KEVRA_VEN__PRODUTO_UK1 ON KEVRA_VEN__PRODUTO (CODIGO_PRODUTO)"),

        // SITUACAO: 0 pendente, 1 iniciado, 2 finalizado; other codes are
        // the host's (3 cancelado).
        QStringLiteral(R"sql(CREATE TABLE KEVRA_PCP__INVENTARIO (
  ID_INVENTARIO        INTEGER NOT NULL PRIMARY KEY,
  DATA                 DATE NOT NULL,
  DATA_INICIO_CONTAGEM DATE,
  DATA_FIM_CONTAGEM    DATE,
  SITUACAO             NUMBER,
  CODIGO_ALMOXARIFADO  NUMBER NOT NULL,
  DATA_BASE_ESTOQUE    DATE,
  CODIGO_EMPRESA       NUMBER,
  OBSERVACAO           VARCHAR2(200),
  USUARIO_CRIACAO      VARCHAR2(30)))sql"),
        QStringLiteral("CREATE INDEX KEVRA_PCP__INVENTARIO_IX1 ON KEVRA_PCP__INVENTARIO (DATA)"),
        QStringLiteral("CREATE INDEX KEVRA_PCP__INVENTARIO_IX2 ON KEVRA_PCP__INVENTARIO (CODIGO_ALMOXARIFADO)"),

        QStringLiteral(R"sql(CREATE TABLE KEVRA_PCP__INVENTARIO_PRODUTO (
  ID_INVENTARIO_PRODUTO INTEGER NOT NULL PRIMARY KEY,
  ID_INVENTARIO         NUMBER NOT NULL,
  SEQUENCIAL_PRODUTO    NUMBER NOT NULL))sql"),
        // A product once per inventory; the products of one inventory
        // (summary, balance function).
        QStringLiteral("CREATE UNIQUE INDEX KEVRA_PCP__INVENTARIO_PRODUTO_UK1 ON KEVRA_PCP__INVENTARIO_PRODUTO (ID_INVENTARIO, SEQUENCIAL_PRODUTO)"),

        // One row per labelled box.
        QStringLiteral(R"sql(CREATE TABLE KEVRA_PCP__LOTE_ENTRADA (
  ID_LOTE_ENTRADA         INTEGER NOT NULL PRIMARY KEY,
  SEQUENCIAL_PRODUTO      NUMBER NOT NULL,
  CODIGO_ALMOXARIFADO     NUMBER NOT NULL,
  NUMERO_CAIXA            NUMBER NOT NULL,
  PESO                    NUMBER,
  DATA_ETIQUETA           DATE,
  DATA_MOVIMENTACAO_SAIDA DATE))sql"),
        // Boxes of a product in a warehouse by label date (balance function).
        QStringLiteral("CREATE INDEX KEVRA_PCP__LOTE_ENTRADA_IX1 ON KEVRA_PCP__LOTE_ENTRADA (SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, DATA_ETIQUETA)"),
        QStringLiteral("CREATE INDEX KEVRA_PCP__LOTE_ENTRADA_IX2 ON KEVRA_PCP__LOTE_ENTRADA (NUMERO_CAIXA)"),

        // One row per label read during a count; LEITURA 'M' read in the
        // chamber, 'A' read at the shipping of a box that left after the
        // stock base date.
        QStringLiteral(R"sql(CREATE TABLE KEVRA_PCP__INVENTARIO_CONTAGEM (
  ID_INVENTARIO_CONTAGEM INTEGER NOT NULL PRIMARY KEY,
  ID_INVENTARIO_PRODUTO  NUMBER NOT NULL,
  ID_LOTE_ENTRADA        NUMBER NOT NULL,
  LEITURA                VARCHAR2(1) NOT NULL,
  DATA_LEITURA           DATE,
  USUARIO                VARCHAR2(30),
  COLETOR                VARCHAR2(20)))sql"),
        // Reads of one inventory product, covering the joins of the summary
        // and of the box list.
        QStringLiteral("CREATE INDEX KEVRA_PCP__INVENTARIO_CONTAGEM_IX1 ON KEVRA_PCP__INVENTARIO_CONTAGEM (ID_INVENTARIO_PRODUTO, ID_LOTE_ENTRADA, LEITURA)"),
        QStringLiteral("CREATE INDEX KEVRA_PCP__INVENTARIO_CONTAGEM_IX2 ON KEVRA_PCP__INVENTARIO_CONTAGEM (ID_LOTE_ENTRADA)"),
    };
}

namespace {

// kevra.pkg_erro.mensagem_erro(texto): the user text of a technical error.
// Looks up the first "ORA-nnnnn: " code of the text in KEVRA.ERRO_MENSAGEM
// (rows with a TRECHO found in the text win over the general row of the
// code); without a row, the text after the code up to the error stack
// (the next line beginning "ORA-"); a text without a code comes back as it
// is.
const char *const kMensagemErro = R"sql(SELECT coalesce(
         (SELECT m.MENSAGEM
            FROM KEVRA__ERRO_MENSAGEM m
           WHERE m.CODIGO_ERRO = e.CODIGO
             AND (m.TRECHO IS NULL OR instr(e.TEXTO, m.TRECHO) > 0)
           ORDER BY m.TRECHO IS NULL, length(m.TRECHO) DESC
           LIMIT 1),
         CASE WHEN e.CODIGO IS NULL THEN e.TEXTO
              WHEN instr(e.RESTO, char(10) || 'ORA-') > 0
                THEN rtrim(substr(e.RESTO, 1, instr(e.RESTO, char(10) || 'ORA-') - 1), char(13))
              ELSE e.RESTO END)
  FROM (SELECT t.TEXTO,
               CASE WHEN t.P > 0
                     AND substr(t.TEXTO, t.P + 4, 5) GLOB '[0-9][0-9][0-9][0-9][0-9]'
                     AND substr(t.TEXTO, t.P + 9, 2) = ': '
                    THEN CAST(substr(t.TEXTO, t.P + 4, 5) AS INTEGER) END AS CODIGO,
               substr(t.TEXTO, t.P + 11) AS RESTO
          FROM (SELECT CAST(:texto AS TEXT) AS TEXTO, instr(:texto, 'ORA-') AS P) t) e)sql";

// kevra_pcp.pkg_inventario.PPL_SALDO_ANTERIOR(p_id_inventario,
// p_id_inventario_produto): the previous balance of an inventory, one row
// per inventory product (p_id_inventario_produto 0 = all of them, else only
// that one), in the inventory's warehouse.
//
// A box is in stock at the base date when
//   - its label date is on or before the cut-off, the same moment up to
//     which 'M' reads count: the base date's day at 23:59:58; without base
//     date the day before the count's end at 23:59:59; without either, now;
//   - and it had not left stock by then: no exit date, or an exit strictly
//     after the base date (the moment itself, time included), which is the
//     rule of the 'A' reads; without base date, after the cut-off.
// PESO_ESTOQUE adds the weights of those boxes (0 when there are none; null
// when none of them has a weight recorded); QUANTIDADE_ESTOQUE counts them.
//
// The boxes are added up per inventory product (its key, so the groups come
// in key order without a sort) and the product master is joined to the
// sums: grouping by the product's code and description as well would sort
// every box by them for the same groups.
const char *const kSaldoAnterior = R"sql(SELECT s.ID_INVENTARIO AS ID_INVENTARIO,
       s.ID_INVENTARIO_PRODUTO AS ID_INVENTARIO_PRODUTO,
       p.CODIGO_PRODUTO AS CODIGO_PRODUTO,
       p.DESCRICAO AS DESCRICAO_PRODUTO,
       s.PESO_ESTOQUE AS PESO_ESTOQUE,
       s.QUANTIDADE_ESTOQUE AS QUANTIDADE_ESTOQUE
  FROM (SELECT ip.ID_INVENTARIO_PRODUTO AS ID_INVENTARIO_PRODUTO,
               ip.ID_INVENTARIO AS ID_INVENTARIO,
               ip.SEQUENCIAL_PRODUTO AS SEQUENCIAL_PRODUTO,
               CASE WHEN count(l.ID_LOTE_ENTRADA) = 0 THEN 0 ELSE sum(l.PESO) END AS PESO_ESTOQUE,
               count(l.ID_LOTE_ENTRADA) AS QUANTIDADE_ESTOQUE
          FROM (SELECT i.ID_INVENTARIO,
                       i.CODIGO_ALMOXARIFADO,
                       CASE WHEN i.DATA_BASE_ESTOQUE IS NOT NULL THEN CAST(i.DATA_BASE_ESTOQUE AS INTEGER) + 0.99998
                            WHEN i.DATA_FIM_CONTAGEM IS NOT NULL THEN CAST(i.DATA_FIM_CONTAGEM AS INTEGER) + 0.99999 - 1
                            ELSE gw_sysdate() END AS CORTE,
                       i.DATA_BASE_ESTOQUE AS BASE
                  FROM KEVRA_PCP__INVENTARIO i
                 WHERE i.ID_INVENTARIO = :p_id_inventario) c
          JOIN KEVRA_PCP__INVENTARIO_PRODUTO ip
            ON ip.ID_INVENTARIO = c.ID_INVENTARIO
          LEFT JOIN KEVRA_PCP__LOTE_ENTRADA l
            ON l.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO
           AND l.CODIGO_ALMOXARIFADO = c.CODIGO_ALMOXARIFADO
           AND l.DATA_ETIQUETA <= c.CORTE
           AND (l.DATA_MOVIMENTACAO_SAIDA IS NULL OR l.DATA_MOVIMENTACAO_SAIDA > coalesce(c.BASE, c.CORTE))
         WHERE coalesce(:p_id_inventario_produto, 0) = 0 OR ip.ID_INVENTARIO_PRODUTO = :p_id_inventario_produto
         GROUP BY ip.ID_INVENTARIO_PRODUTO) s
  LEFT JOIN KEVRA_VEN__PRODUTO p
    ON p.SEQUENCIAL_PRODUTO = s.SEQUENCIAL_PRODUTO)sql";

} // namespace

QList<StoredRoutine> hostRoutines()
{
    const QString function = QStringLiteral("FUNCTION");
    const QString procedure = QStringLiteral("PROCEDURE");
    return {
        // Language settings of the session, as the host's clients expect.
        {QStringLiteral("KEVRA.SET_NLS_PARAMETERS"), procedure, {}, QStringLiteral("SELECT gw_session_set('NLS_LANGUAGE', 'BRAZILIAN PORTUGUESE');\n"
                                                                                   "SELECT gw_session_set('NLS_TERRITORY', 'BRAZIL');\n"
                                                                                   "SELECT gw_session_set('NLS_DATE_FORMAT', 'DD/MM/YYYY HH24:MI:SS');\n"
                                                                                   "SELECT gw_session_set('NLS_NUMERIC_CHARACTERS', ',.')")},
        // Company of the session; null clears it (every company).
        {QStringLiteral("KEVRA.PKG_KEVRA.SET_EMPRESA"), procedure, {QStringLiteral("codigo_empresa")}, QStringLiteral("SELECT gw_session_set('EMPRESA', CAST(:codigo_empresa AS NUMERIC))")},
        {QStringLiteral("KEVRA.PKG_KEVRA.GET_EMPRESA"), function, {}, QStringLiteral("SELECT gw_session_get('EMPRESA')")},
        {QStringLiteral("KEVRA.PKG_ERRO.MENSAGEM_ERRO"), function, {QStringLiteral("texto")}, QString::fromUtf8(kMensagemErro)},
        // Online accounting: what it finds is kept per user, listed by
        // grava_inconsistencia, dropped by zera_inconsistencia.
        {QStringLiteral("KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA"), procedure,
         QStringList {QStringLiteral("codigo_empresa"), QStringLiteral("data"), QStringLiteral("chave"),
                      QStringLiteral("especie"), QStringLiteral("documento"), QStringLiteral("descricao_erro")},
         QStringLiteral("INSERT INTO KEVRA_FIS__INCONSISTENCIA_PENDENTE"
                        " (USUARIO, CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)"
                        " VALUES (gw_user(), :codigo_empresa, :data, :chave, :especie, :documento, :descricao_erro)")},
        // Fails with the accounting tag when the user has inconsistencies.
        {QStringLiteral("KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.VERIFICA_INCONSISTENCIA"), procedure, {}, QStringLiteral("SELECT gw_raise(20100, 'CTB_ONLINE - Contabilização online com inconsistências.')"
                                                                                                                        " FROM KEVRA_FIS__INCONSISTENCIA_PENDENTE WHERE USUARIO = gw_user() LIMIT 1")},
        {QStringLiteral("KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), procedure, {}, QStringLiteral("INSERT INTO KEVRA_FIS__INCONSISTENCIA_CONTABILIZACAO"
                                                                                                                     " (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)"
                                                                                                                     " SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO"
                                                                                                                     " FROM KEVRA_FIS__INCONSISTENCIA_PENDENTE WHERE USUARIO = gw_user() ORDER BY rowid")},
        {QStringLiteral("KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), procedure, {}, QStringLiteral("DELETE FROM KEVRA_FIS__INCONSISTENCIA_PENDENTE WHERE USUARIO = gw_user()")},
        {QStringLiteral("KEVRA_PCP.PKG_INVENTARIO.PPL_SALDO_ANTERIOR"), QStringLiteral("TABLE"), {QStringLiteral("p_id_inventario"), QStringLiteral("p_id_inventario_produto")}, QString::fromUtf8(kSaldoAnterior)},
    };
}

namespace {

struct ErrorMessage
{
    int code;
    const char *text;
    // A piece of the technical text the row is narrowed to (TRECHO).
    const char *fragment = nullptr;
};

// User texts of the server errors a user of the plant can meet.
const ErrorMessage kErrorMessages[] = {
    {1, "Registro já cadastrado. Verifique os dados informados."},
    {18, "Limite de sessões do banco de dados atingido. Tente novamente em instantes ou contate o suporte do sistema."},
    {54, "Registro em uso por outro usuário. Aguarde um momento e tente novamente."},
    {60, "Conflito com a operação de outro usuário. Tente novamente."},
    {900, "Comando do banco de dados inválido. Contate o suporte do sistema."},
    {903, "Nome de tabela inválido. Contate o suporte do sistema."},
    {904, "Coluna inexistente no banco de dados. Contate o suporte do sistema."},
    {909, "Número de argumentos inválido no comando do banco de dados. Contate o suporte do sistema."},
    {918, "Coluna ambígua no comando do banco de dados. Contate o suporte do sistema."},
    {932, "Tipos de dados incompatíveis no comando do banco de dados. Contate o suporte do sistema."},
    {933, "Comando do banco de dados inválido. Contate o suporte do sistema."},
    {934, "Função de grupo não permitida neste ponto do comando do banco de dados. Contate o suporte do sistema."},
    {942, "Tabela ou visão inexistente no banco de dados. Contate o suporte do sistema."},
    {955, "Já existe um objeto com este nome no banco de dados."},
    {979, "Expressão fora do GROUP BY no comando do banco de dados. Contate o suporte do sistema."},
    {1005, "Senha não informada. Entrada recusada."},
    {1008, "Nem todos os parâmetros da consulta foram informados."},
    {1013, "Operação cancelada."},
    {1013, "O comando passou do tempo limite do banco de dados e foi cancelado. Tente novamente ou contate o suporte do sistema.", "time limit"},
    {1017, "Usuário ou senha inválidos."},
    {1031, "Usuário sem permissão para executar esta operação."},
    {1033, "O banco de dados está sendo iniciado ou desligado. Tente novamente em instantes."},
    {1045, "Este usuário não tem permissão para entrar neste banco de dados. Contate o suporte do sistema."},
    {1119, "Não foi possível criar o arquivo do banco de dados: o arquivo já existe."},
    {1122, "O arquivo do banco de dados está danificado ou não é um banco de dados. Contate o suporte do sistema."},
    {1400, "Campo obrigatório não informado."},
    {1426, "Valor numérico grande demais."},
    {1428, "Argumento fora do intervalo permitido."},
    {1476, "Divisão por zero."},
    {1481, "Formato de número inválido. Contate o suporte do sistema."},
    {1489, "Texto grande demais para o banco de dados."},
    {1722, "Número inválido."},
    {1741, "Identificador vazio no comando do banco de dados. Contate o suporte do sistema."},
    {1778, "Consulta com subconsultas demais umas dentro das outras. Contate o suporte do sistema."},
    {1790, "As consultas unidas têm colunas de tipos diferentes. Contate o suporte do sistema."},
    {1821, "Formato de data não reconhecido. Contate o suporte do sistema."},
    {1830, "A data informada tem texto além do formato esperado."},
    {1841, "Ano inválido: deve estar entre -4713 e 9999 e não pode ser zero."},
    {1843, "Mês inválido."},
    {1847, "Dia inválido para o mês informado."},
    {1850, "Hora inválida: deve estar entre 0 e 23."},
    {1851, "Minutos inválidos: devem estar entre 0 e 59."},
    {1852, "Segundos inválidos: devem estar entre 0 e 59."},
    {1861, "Data em formato diferente do esperado."},
    {1919, "Papel de banco de dados inexistente. Contate o suporte do sistema."},
    {1924, "Papel de banco de dados não concedido ao usuário ou inexistente. Contate o suporte do sistema."},
    {1935, "Usuário ou papel de banco de dados não informado."},
    {1979, "Senha do papel de banco de dados inválida. Contate o suporte do sistema."},
    {2290, "Valor não permitido para o campo."},
    {2291, "Registro relacionado não encontrado."},
    {2292, "Este registro possui registros dependentes.\nExclua-os antes de excluir este registro."},
    {3001, "Recurso não disponível neste banco de dados. Contate o suporte do sistema."},
    {3095, "Expressão complexa demais para o banco de dados. Contate o suporte do sistema."},
    {3113, "A conexão com o banco de dados foi perdida. Entre novamente no sistema."},
    {3114, "Sem conexão com o banco de dados. Entre novamente no sistema."},
    {4030, "Memória insuficiente para concluir a operação. Feche outros programas e tente novamente."},
    {6510, "Erro não tratado em rotina do banco de dados. Contate o suporte do sistema."},
    {6550, "Rotina do banco de dados inválida ou inexistente. Contate o suporte do sistema."},
    {6553, "Chamada de rotina do banco de dados com argumentos inválidos. Contate o suporte do sistema."},
    {8177, "Outro usuário alterou os mesmos dados ao mesmo tempo. Tente novamente."},
    {12154, "Banco de dados não encontrado. Contate o suporte do sistema."},
    {12162, "Nome do banco de dados informado incorretamente na configuração. Contate o suporte do sistema."},
    {12170, "O servidor do banco de dados não respondeu a tempo. Tente novamente ou contate o suporte do sistema."},
    {12537, "A conexão com o banco de dados foi encerrada. Entre novamente no sistema."},
    {12541, "O servidor do banco de dados não está disponível. Contate o suporte do sistema."},
    {12899, "Valor maior que o tamanho do campo."},
    {28862, "O servidor do banco de dados recusou a conexão segura (TLS) que a configuração exige. Contate o suporte do sistema."},
    {29024, "O certificado do servidor do banco de dados não foi aceito: não é da autoridade esperada ou não é deste servidor. Contate o suporte do sistema."},
};

QString sqlLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QStringList errorMessageInserts(const QString &table)
{
    QStringList statements;
    for (const ErrorMessage &m : kErrorMessages) {
        if (m.fragment)
            statements << QStringLiteral("INSERT INTO %1 (CODIGO_ERRO, TRECHO, MENSAGEM) VALUES (%2, %3, %4)")
                              .arg(table)
                              .arg(m.code)
                              .arg(sqlLiteral(QString::fromUtf8(m.fragment)), sqlLiteral(QString::fromUtf8(m.text)));
        else
            statements << QStringLiteral("INSERT INTO %1 (CODIGO_ERRO, MENSAGEM) VALUES (%2, %3)")
                              .arg(table)
                              .arg(m.code)
                              .arg(sqlLiteral(QString::fromUtf8(m.text)));
    }
    return statements;
}

QString errorMessageText(int code, const QString &technical)
{
    const ErrorMessage *general = nullptr;
    for (const ErrorMessage &m : kErrorMessages) {
        if (m.code != code)
            continue;
        if (m.fragment && technical.contains(QString::fromUtf8(m.fragment)))
            return QString::fromUtf8(m.text);
        if (!m.fragment && !general)
            general = &m;
    }
    return general ? QString::fromUtf8(general->text) : QString();
}

QString userErrorMessage(int oraCode, const QString &text)
{
    const QString code = QStringLiteral("ORA-%1").arg(oraCode, 5, 10, QLatin1Char('0'));
    const QString words = errorMessageText(oraCode, text);
    if (!words.isEmpty())
        return QStringLiteral("%1 (%2)").arg(words, code);
    if (oraCode >= 20000 && oraCode <= 20999) {
        // The routine's own words; the lines of its call stack stay out.
        QString own = text;
        const qsizetype stack = own.indexOf(QLatin1String("\nORA-"));
        if (stack >= 0)
            own.truncate(stack);
        return QStringLiteral("%1 (%2)").arg(own.trimmed(), code);
    }
    return QStringLiteral("Erro do banco de dados. Detalhe técnico: %1: %2").arg(code, text);
}

QString hostSchemaScript()
{
    return (hostTableStatements() + errorMessageInserts(QStringLiteral("KEVRA__ERRO_MENSAGEM"))).join(QLatin1String(";\n"));
}

void installHostSchema(db::Handle handle)
{
    // One transaction: all or nothing, and one write to disk.
    db::executeNative(handle, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        db::executeNative(handle, hostSchemaScript());
        for (const StoredRoutine &r : hostRoutines())
            db::createRoutine(handle, r.name, r.kind, r.params, r.body);
        // Every connection sees only the session rows it wrote.
        db::declareSessionTable(handle, QStringLiteral("KEVRA.KEVRA_SESSION"));
        db::executeNative(handle, QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            db::executeNative(handle, QStringLiteral("ROLLBACK"));
        } catch (const std::exception &) {
            // The first failure is the one to report.
        }
        throw;
    }
}

} // namespace host
