-- The host's routines in PL/pgSQL, after schema.sql. An Oracle package member
-- SCHEMA.PACKAGE.MEMBER is the routine schema.package__member; procedures are
-- PROCEDUREs (CALL), functions FUNCTIONs, table functions set-returning
-- functions (see README.md). Oracle's SYSDATE, USER, RAISE_APPLICATION_ERROR
-- and the session variables are the gateway's (schema kevra_gw).
BEGIN;

-- Language settings of the session, as the host's clients expect.
CREATE PROCEDURE kevra.set_nls_parameters()
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  PERFORM kevra_gw.set_variable('NLS_LANGUAGE', 'BRAZILIAN PORTUGUESE');
  PERFORM kevra_gw.set_variable('NLS_TERRITORY', 'BRAZIL');
  PERFORM kevra_gw.set_variable('NLS_DATE_FORMAT', 'DD/MM/YYYY HH24:MI:SS');
  PERFORM kevra_gw.set_variable('NLS_NUMERIC_CHARACTERS', ',.');
END
$$;

-- Company of the session; null clears it (every company).
CREATE PROCEDURE kevra.pkg_kevra__set_empresa(codigo_empresa numeric)
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  PERFORM kevra_gw.set_variable('EMPRESA', codigo_empresa::text);
END
$$;

CREATE FUNCTION kevra.pkg_kevra__get_empresa() RETURNS numeric
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT kevra_gw.get_variable('EMPRESA')::numeric
$$;

-- The user text of a technical error. Looks up the first "ORA-nnnnn: " code
-- of the text in KEVRA.ERRO_MENSAGEM (rows with a TRECHO found in the text
-- win over the general row of the code, the longest TRECHO first); without a
-- row, the text after the code up to the error stack (the next line
-- beginning "ORA-"); a text without a code comes back as it is.
CREATE FUNCTION kevra.pkg_erro__mensagem_erro(texto text) RETURNS text
LANGUAGE plpgsql STABLE SET search_path = pg_catalog AS $$
DECLARE
  p      integer := strpos(texto, 'ORA-');
  codigo integer;
  resto  text;
  pilha  integer;
  achada text;
BEGIN
  IF p > 0 AND substr(texto, p + 4, 5) ~ '^[0-9]{5}$' AND substr(texto, p + 9, 2) = ': ' THEN
    codigo := substr(texto, p + 4, 5)::integer;
  END IF;
  IF codigo IS NULL THEN
    RETURN nullif(texto, '');
  END IF;
  SELECT m.mensagem INTO achada
    FROM kevra.erro_mensagem m
   WHERE m.codigo_erro = codigo
     AND (nullif(m.trecho, '') IS NULL OR strpos(texto, m.trecho) > 0)
   ORDER BY nullif(m.trecho, '') IS NULL, length(m.trecho) DESC
   LIMIT 1;
  IF achada IS NOT NULL THEN
    RETURN achada;
  END IF;
  resto := substr(texto, p + 11);
  pilha := strpos(resto, E'\nORA-');
  IF pilha > 0 THEN
    resto := rtrim(substr(resto, 1, pilha - 1), E'\r');
  END IF;
  RETURN nullif(resto, '');
END
$$;

-- Online accounting: what it finds is kept per user, listed by
-- grava_inconsistencia, dropped by zera_inconsistencia.
CREATE PROCEDURE kevra_fis.pkg_inconsistencia_contabil__registra_inconsistencia(
  codigo_empresa numeric, data timestamp(0), chave numeric,
  especie text, documento text, descricao_erro text)
LANGUAGE sql SET search_path = pg_catalog AS $$
  INSERT INTO kevra_fis.inconsistencia_pendente
    (usuario, codigo_empresa, data, chave, especie, documento, descricao_erro)
  VALUES (kevra_gw.usuario(), codigo_empresa, data, chave,
          nullif(especie, ''), nullif(documento, ''), nullif(descricao_erro, ''))
$$;

-- Fails with the accounting tag when the user has inconsistencies.
CREATE PROCEDURE kevra_fis.pkg_inconsistencia_contabil__verifica_inconsistencia()
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM kevra_fis.inconsistencia_pendente WHERE usuario = kevra_gw.usuario()) THEN
    PERFORM kevra_gw.raise_application_error(20100, 'CTB_ONLINE - Contabilização online com inconsistências.');
  END IF;
END
$$;

CREATE PROCEDURE kevra_fis.pkg_inconsistencia_contabil__grava_inconsistencia()
LANGUAGE sql SET search_path = pg_catalog AS $$
  INSERT INTO kevra_fis.inconsistencia_contabilizacao
    (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
    FROM kevra_fis.inconsistencia_pendente
   WHERE usuario = kevra_gw.usuario()
   ORDER BY sequencia
$$;

CREATE PROCEDURE kevra_fis.pkg_inconsistencia_contabil__zera_inconsistencia()
LANGUAGE sql SET search_path = pg_catalog AS $$
  DELETE FROM kevra_fis.inconsistencia_pendente WHERE usuario = kevra_gw.usuario()
$$;

-- The previous balance of an inventory, one row per inventory product
-- (p_id_inventario_produto 0 or null = all of them, else only that one), in
-- the inventory's warehouse.
--
-- A box is in stock at the base date when
--   - its label date is on or before the cut-off, the same moment up to
--     which 'M' reads count: the base date's day at 23:59:58; without base
--     date the day before the count's end at 23:59:59; without either, now;
--   - and it had not left stock by then: no exit date, or an exit strictly
--     after the base date (the moment itself, time included), which is the
--     rule of the 'A' reads; without base date, after the cut-off.
-- PESO_ESTOQUE adds the weights of those boxes (0 when there are none; null
-- when none of them has a weight recorded); QUANTIDADE_ESTOQUE counts them.
-- PL/pgSQL planned for the arguments of each call: a plan made without them
-- (an SQL function's) must guess how many products the filter keeps, guesses
-- a handful, and reads the boxes product by product and sorts them on disk.
CREATE FUNCTION kevra_pcp.pkg_inventario__ppl_saldo_anterior(
  p_id_inventario numeric, p_id_inventario_produto numeric)
RETURNS TABLE (id_inventario numeric, id_inventario_produto numeric,
               codigo_produto varchar, descricao_produto varchar,
               peso_estoque numeric, quantidade_estoque numeric)
LANGUAGE plpgsql STABLE PARALLEL RESTRICTED SET search_path = pg_catalog SET plan_cache_mode = force_custom_plan SET jit = off AS $$
#variable_conflict use_column
BEGIN
-- The boxes are counted and weighed per inventory product first (a hash of
-- a few thousand numbers), and the product's code and name joined to the
-- totals after: grouping every box by the product's texts sorted the
-- whole boxes table.
RETURN QUERY
WITH c AS (
  SELECT i.id_inventario,
         i.codigo_almoxarifado,
         CASE WHEN i.data_base_estoque IS NOT NULL
                THEN date_trunc('day', i.data_base_estoque) + interval '23:59:58'
              WHEN i.data_fim_contagem IS NOT NULL
                THEN date_trunc('day', i.data_fim_contagem) - interval '1 second'
              ELSE kevra_gw.sysdate() END AS corte,
         i.data_base_estoque AS base
    FROM kevra_pcp.inventario i
   WHERE i.id_inventario = p_id_inventario),
s AS (
  SELECT ip.id_inventario_produto,
         count(l.id_lote_entrada) AS caixas,
         sum(l.peso) AS peso
    FROM c
    JOIN kevra_pcp.inventario_produto ip
      ON ip.id_inventario = c.id_inventario
    LEFT JOIN kevra_pcp.lote_entrada l
      ON l.sequencial_produto = ip.sequencial_produto
     AND l.codigo_almoxarifado = c.codigo_almoxarifado
     AND l.data_etiqueta <= c.corte
     AND (l.data_movimentacao_saida IS NULL OR l.data_movimentacao_saida > coalesce(c.base, c.corte))
   WHERE coalesce(p_id_inventario_produto, 0) = 0 OR ip.id_inventario_produto = p_id_inventario_produto
   GROUP BY ip.id_inventario_produto)
SELECT ip.id_inventario,
       ip.id_inventario_produto,
       p.codigo_produto,
       p.descricao,
       CASE WHEN s.caixas = 0 THEN 0 ELSE s.peso END,
       s.caixas::numeric
  FROM s
  JOIN kevra_pcp.inventario_produto ip
    ON ip.id_inventario_produto = s.id_inventario_produto
  LEFT JOIN kevra_ven.produto p
    ON p.sequencial_produto = ip.sequencial_produto;
END
$$;

REVOKE ALL ON ALL ROUTINES IN SCHEMA kevra, kevra_pcp, kevra_fis FROM PUBLIC;
GRANT EXECUTE ON ALL ROUTINES IN SCHEMA kevra, kevra_pcp, kevra_fis TO kevra_user;

COMMIT;
