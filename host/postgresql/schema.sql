-- The host database on PostgreSQL 15: schemas, tables, indexes and the role
-- of the module's users. "kevra-host init-db URI" loads it into an empty
-- database after the gateway's catalog (schema kevra_gw), then routines.sql,
-- then the user texts of server errors (kept once, in host/hostschema.cpp).
-- Same tables, columns and indexes as the SQLite host; see README.md for how
-- Oracle names and types map here.

BEGIN;

CREATE SCHEMA kevra;
CREATE SCHEMA kevra_pcp;
CREATE SCHEMA kevra_mat;
CREATE SCHEMA kevra_ven;
CREATE SCHEMA kevra_fis;

-- Connection parameters the host leaves for the module ("*BDE*" rows). This
-- table is only the declaration: the gateway gives every session its own
-- empty temporary copy when it logs in, and the session's statements on
-- KEVRA.KEVRA_SESSION reach that copy only.
CREATE TABLE kevra.kevra_session (
  name    varchar(200) NOT NULL,
  c_value varchar(4000),
  n_value numeric);
CREATE INDEX kevra_session_ix1 ON kevra.kevra_session (name);

-- User texts of server errors, by Oracle error number; TRECHO, when set,
-- narrows a row to technical texts containing it (a constraint name, for
-- instance).
CREATE TABLE kevra.erro_mensagem (
  codigo_erro numeric NOT NULL,
  trecho      varchar(200),
  mensagem    varchar(2000) NOT NULL);
CREATE INDEX erro_mensagem_ix1 ON kevra.erro_mensagem (codigo_erro);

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
REVOKE INSERT, UPDATE, DELETE ON kevra.erro_mensagem FROM kevra_user;
-- Nobody writes into the declaration of the session table. Every login
-- reads it, always empty, when the gateway makes the session's own copy
-- right after logging in, before KEVRA_USER is enabled: so the schema kevra
-- is visible to all, and only this table in it is readable by all.
REVOKE INSERT, UPDATE, DELETE ON kevra.kevra_session FROM kevra_user;
GRANT USAGE ON SCHEMA kevra TO PUBLIC;
GRANT SELECT ON kevra.kevra_session TO PUBLIC;

COMMIT;
