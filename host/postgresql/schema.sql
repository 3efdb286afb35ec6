-- The host database on PostgreSQL 15: schemas, tables, indexes, the user
-- texts of server errors and the role of the module's users. Load into an
-- empty database as a role allowed to create roles, then routines.sql.
-- Same tables, columns and indexes as the SQLite host; see README.md for how
-- Oracle names and types map here.

BEGIN;

CREATE SCHEMA kevra;
CREATE SCHEMA kevra_pcp;
CREATE SCHEMA kevra_mat;
CREATE SCHEMA kevra_ven;
CREATE SCHEMA kevra_fis;

-- User texts of server errors, by Oracle error number; TRECHO, when set,
-- narrows a row to technical texts containing it (a constraint name, for
-- instance).
CREATE TABLE kevra.erro_mensagem (
  codigo_erro numeric NOT NULL,
  trecho      varchar(200),
  mensagem    varchar(2000) NOT NULL);
CREATE INDEX erro_mensagem_ix1 ON kevra.erro_mensagem (codigo_erro);

-- Settings of the database gateway (CLOCK_OFFSET: days added to the
-- server's clock for SYSDATE).
CREATE TABLE kevra.gw_setting (
  name  varchar(200) NOT NULL PRIMARY KEY,
  value numeric);

CREATE TABLE kevra_fis.empresa (
  codigo_empresa numeric NOT NULL PRIMARY KEY,
  razao_social   varchar(120),
  nome_fantasia  varchar(60),
  cnpj           varchar(18),
  cidade         varchar(60),
  uf             varchar(2));

-- Inconsistencies of the last failed online accounting, as listed to the user.
CREATE TABLE kevra_fis.inconsistencia_contabilizacao (
  codigo_empresa numeric,
  data           timestamp(0),
  chave          numeric,
  especie        varchar(60),
  documento      varchar(60),
  descricao_erro varchar(4000));

-- What the online accounting found, per database user, until
-- grava_inconsistencia copies it to the list above. SEQUENCIA keeps the
-- order of arrival (SQLite's rowid).
CREATE TABLE kevra_fis.inconsistencia_pendente (
  usuario        varchar(30) NOT NULL,
  codigo_empresa numeric,
  data           timestamp(0),
  chave          numeric,
  especie        varchar(60),
  documento      varchar(60),
  descricao_erro varchar(4000),
  sequencia      bigint GENERATED ALWAYS AS IDENTITY);
CREATE INDEX inconsistencia_pendente_ix1 ON kevra_fis.inconsistencia_pendente (usuario);

CREATE TABLE kevra_mat.almoxarifado (
  codigo_almoxarifado numeric NOT NULL PRIMARY KEY,
  nome                varchar(60) NOT NULL,
  codigo_empresa      numeric,
  ativo               varchar(1) DEFAULT 'S' NOT NULL);

CREATE TABLE kevra_ven.produto (
  sequencial_produto numeric NOT NULL PRIMARY KEY,
  codigo_produto     varchar(20) NOT NULL,
  descricao          varchar(120) NOT NULL,
  unidade            varchar(3) DEFAULT 'KG' NOT NULL,
  peso_medio_caixa   numeric);
CREATE UNIQUE INDEX produto_uk1 ON kevra_ven.produto (codigo_produto);

-- SITUACAO: 0 pendente, 1 iniciado, 2 finalizado; other codes are the
-- host's (3 cancelado).
CREATE TABLE kevra_pcp.inventario (
  id_inventario        numeric NOT NULL PRIMARY KEY,
  data                 timestamp(0) NOT NULL,
  data_inicio_contagem timestamp(0),
  data_fim_contagem    timestamp(0),
  situacao             numeric,
  codigo_almoxarifado  numeric NOT NULL,
  data_base_estoque    timestamp(0),
  codigo_empresa       numeric,
  observacao           varchar(200),
  usuario_criacao      varchar(30));
CREATE INDEX inventario_ix1 ON kevra_pcp.inventario (data);
CREATE INDEX inventario_ix2 ON kevra_pcp.inventario (codigo_almoxarifado);

CREATE TABLE kevra_pcp.inventario_produto (
  id_inventario_produto numeric NOT NULL PRIMARY KEY,
  id_inventario         numeric NOT NULL,
  sequencial_produto    numeric NOT NULL);
-- A product once per inventory; the products of one inventory.
CREATE UNIQUE INDEX inventario_produto_uk1 ON kevra_pcp.inventario_produto (id_inventario, sequencial_produto);

-- One row per labelled box.
CREATE TABLE kevra_pcp.lote_entrada (
  id_lote_entrada         numeric NOT NULL PRIMARY KEY,
  sequencial_produto      numeric NOT NULL,
  codigo_almoxarifado     numeric NOT NULL,
  numero_caixa            numeric NOT NULL,
  peso                    numeric,
  data_etiqueta           timestamp(0),
  data_movimentacao_saida timestamp(0));
-- Boxes of a product in a warehouse by label date (balance function).
CREATE INDEX lote_entrada_ix1 ON kevra_pcp.lote_entrada (sequencial_produto, codigo_almoxarifado, data_etiqueta);
CREATE INDEX lote_entrada_ix2 ON kevra_pcp.lote_entrada (numero_caixa);

-- One row per label read during a count; LEITURA 'M' read in the chamber,
-- 'A' read at the shipping of a box that left after the stock base date.
CREATE TABLE kevra_pcp.inventario_contagem (
  id_inventario_contagem numeric NOT NULL PRIMARY KEY,
  id_inventario_produto  numeric NOT NULL,
  id_lote_entrada        numeric NOT NULL,
  leitura                varchar(1) NOT NULL,
  data_leitura           timestamp(0),
  usuario                varchar(30),
  coletor                varchar(20));
CREATE INDEX inventario_contagem_ix1 ON kevra_pcp.inventario_contagem (id_inventario_produto, id_lote_entrada, leitura);
CREATE INDEX inventario_contagem_ix2 ON kevra_pcp.inventario_contagem (id_lote_entrada);

-- User texts of the server errors a user of the plant can meet.
INSERT INTO kevra.erro_mensagem (codigo_erro, mensagem) VALUES
  (1, 'Registro já cadastrado. Verifique os dados informados.'),
  (904, 'Coluna inexistente no banco de dados. Contate o suporte do sistema.'),
  (942, 'Tabela ou visão inexistente no banco de dados. Contate o suporte do sistema.'),
  (1008, 'Nem todos os parâmetros da consulta foram informados.'),
  (1017, 'Usuário ou senha inválidos.'),
  (1031, 'Usuário sem permissão para executar esta operação.'),
  (1400, 'Campo obrigatório não informado.'),
  (1722, 'Número inválido.'),
  (1919, 'Papel de banco de dados inexistente. Contate o suporte do sistema.'),
  (1979, 'Senha do papel de banco de dados inválida. Contate o suporte do sistema.'),
  (2291, 'Registro relacionado não encontrado.'),
  (2292, E'Este registro possui registros dependentes.\nExclua-os antes de excluir este registro.'),
  (3113, 'A conexão com o banco de dados foi perdida. Entre novamente no sistema.'),
  (3114, 'Sem conexão com o banco de dados. Entre novamente no sistema.'),
  (6550, 'Rotina do banco de dados inválida ou inexistente. Contate o suporte do sistema.');

-- The role of the module's users: no login of its own. Login roles are
-- created NOINHERIT and granted KEVRA_USER, so its rights apply only after
-- SET ROLE kevra_user. Roles belong to the whole cluster: created once.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kevra_user') THEN
    CREATE ROLE kevra_user NOLOGIN;
  END IF;
END
$$;

REVOKE ALL ON SCHEMA kevra, kevra_pcp, kevra_mat, kevra_ven, kevra_fis FROM PUBLIC;
GRANT USAGE ON SCHEMA kevra, kevra_pcp, kevra_mat, kevra_ven, kevra_fis TO kevra_user;
GRANT SELECT, INSERT, UPDATE, DELETE
  ON ALL TABLES IN SCHEMA kevra, kevra_pcp, kevra_mat, kevra_ven, kevra_fis TO kevra_user;
REVOKE INSERT, UPDATE, DELETE ON kevra.erro_mensagem, kevra.gw_setting FROM kevra_user;

COMMIT;
