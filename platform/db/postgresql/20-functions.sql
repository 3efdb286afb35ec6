-- Oracle functions PostgreSQL lacks with Oracle's exact behaviour, called by
-- the statements the gateway translates. Runs again without harm.

CREATE SCHEMA IF NOT EXISTS kevra_gw;
GRANT USAGE ON SCHEMA kevra_gw TO PUBLIC;

-- The session's date format (SET_NLS_PARAMETERS), DD/MM/YYYY by default.
CREATE OR REPLACE FUNCTION kevra_gw.nls_date_format() RETURNS text
LANGUAGE sql STABLE
AS $$
    SELECT coalesce(nullif(current_setting('kevra_var.nls_date_format', true), ''), 'DD/MM/YYYY')
$$;

-- A value where Oracle wants a number: text is read as Oracle reads it
-- (blanks around, sign, decimal point, exponent), anything else is
-- ORA-01722 (SQLSTATE 22P02); the empty string is NULL.
CREATE OR REPLACE FUNCTION kevra_gw.num(v text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT
AS $$
BEGIN
    IF v = '' THEN
        RETURN NULL;
    END IF;
    IF v !~ '^\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*$' THEN
        RAISE EXCEPTION 'invalid number' USING ERRCODE = '22P02';
    END IF;
    RETURN v::numeric;
END
$$;
CREATE OR REPLACE FUNCTION kevra_gw.num(v numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION kevra_gw.num(v double precision) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT v::numeric $$;
CREATE OR REPLACE FUNCTION kevra_gw.num(v bigint) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT v::numeric $$;
CREATE OR REPLACE FUNCTION kevra_gw.num(v integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT v::numeric $$;

-- A number as Oracle writes it as text: no trailing zeros, no leading zero
-- before the decimal point (0.5 is ".5"); the pattern only where that zero
-- can be, since it runs for every row of a summary.
CREATE OR REPLACE FUNCTION kevra_gw.number_text(v numeric) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
    SELECT CASE WHEN v > -1 AND v < 1 AND v <> 0 THEN regexp_replace(trim_scale(v)::text, '^(-?)0\.', '\1.')
                ELSE trim_scale(v)::text END
$$;
CREATE OR REPLACE FUNCTION kevra_gw.number_text(v double precision) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
    SELECT kevra_gw.number_text(v::numeric)
$$;

-- A date as Oracle writes it as text: the session's date format, or the one given.
CREATE OR REPLACE FUNCTION kevra_gw.date_text(v timestamp) RETURNS text
LANGUAGE sql STABLE
AS $$
    SELECT to_char(v, kevra_gw.nls_date_format())
$$;
CREATE OR REPLACE FUNCTION kevra_gw.date_text(v timestamp, format text) RETURNS text
LANGUAGE sql STABLE
AS $$
    SELECT to_char(v, coalesce(format, kevra_gw.nls_date_format()))
$$;

-- Any value where Oracle wants text.
CREATE OR REPLACE FUNCTION kevra_gw.as_text(v text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION kevra_gw.as_text(v numeric) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kevra_gw.number_text(v) $$;
CREATE OR REPLACE FUNCTION kevra_gw.as_text(v double precision) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kevra_gw.number_text(v) $$;
CREATE OR REPLACE FUNCTION kevra_gw.as_text(v bigint) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT v::text $$;
CREATE OR REPLACE FUNCTION kevra_gw.as_text(v integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT v::text $$;
CREATE OR REPLACE FUNCTION kevra_gw.as_text(v timestamp) RETURNS text LANGUAGE sql STABLE AS $$ SELECT kevra_gw.date_text(v) $$;

-- TO_DATE: the format given, else the session's date format with an
-- optional time, else ISO; text that does not match is ORA-01861.
CREATE OR REPLACE FUNCTION kevra_gw.to_date(v text, format text) RETURNS timestamp(0)
LANGUAGE plpgsql STABLE
AS $$
BEGIN
    IF v IS NULL OR btrim(v) = '' THEN
        RETURN NULL;
    END IF;
    BEGIN
        IF format IS NOT NULL THEN
            RETURN to_timestamp(btrim(v), format)::timestamp(0);
        END IF;
        BEGIN
            RETURN to_timestamp(btrim(v), kevra_gw.nls_date_format() || ' HH24:MI:SS')::timestamp(0);
        EXCEPTION WHEN others THEN
            RETURN to_timestamp(btrim(v), 'YYYY-MM-DD HH24:MI:SS')::timestamp(0);
        END;
    EXCEPTION WHEN others THEN
        RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01861: literal does not match format string';
    END;
END
$$;
CREATE OR REPLACE FUNCTION kevra_gw.to_date(v text) RETURNS timestamp(0)
LANGUAGE sql STABLE
AS $$
    SELECT kevra_gw.to_date(v, NULL)
$$;

-- TRUNC and ROUND of a date to a unit given as Oracle names it.
CREATE OR REPLACE FUNCTION kevra_gw.date_unit(format text) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
    SELECT CASE upper(coalesce(format, 'DD'))
        WHEN 'YYYY' THEN 'year' WHEN 'YEAR' THEN 'year' WHEN 'YY' THEN 'year' WHEN 'Y' THEN 'year'
        WHEN 'Q' THEN 'quarter'
        WHEN 'MM' THEN 'month' WHEN 'MON' THEN 'month' WHEN 'MONTH' THEN 'month'
        WHEN 'HH' THEN 'hour' WHEN 'HH24' THEN 'hour' WHEN 'HH12' THEN 'hour'
        WHEN 'MI' THEN 'minute'
        ELSE 'day' END
$$;
CREATE OR REPLACE FUNCTION kevra_gw.trunc_date(v timestamp, format text) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE
AS $$
    SELECT date_trunc(kevra_gw.date_unit(format), v)::timestamp(0)
$$;
CREATE OR REPLACE FUNCTION kevra_gw.round_date(v timestamp, format text) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE
AS $$
    SELECT (CASE kevra_gw.date_unit(format)
        WHEN 'year' THEN date_trunc('year', v + interval '6 months')
        WHEN 'quarter' THEN date_trunc('quarter', v + interval '45 days')
        WHEN 'month' THEN date_trunc('month', v + interval '1 month' - (extract(day FROM date_trunc('month', v) + interval '1 month' - interval '1 day') - 15) * interval '1 day')
        WHEN 'hour' THEN date_trunc('hour', v + interval '30 minutes')
        WHEN 'minute' THEN date_trunc('minute', v + interval '30 seconds')
        ELSE date_trunc('day', v + interval '12 hours') END)::timestamp(0)
$$;
CREATE OR REPLACE FUNCTION kevra_gw.round_date(v timestamp) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE
AS $$
    SELECT kevra_gw.round_date(v, 'DD')
$$;

-- SUBSTR: position 0 is 1, a negative position counts from the end, a
-- length below 1 gives NULL, nothing is NULL.
CREATE OR REPLACE FUNCTION kevra_gw.substr(s text, from_pos numeric, len numeric) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
    SELECT CASE
        WHEN s IS NULL OR from_pos IS NULL OR len IS NULL OR trunc(len) < 1 THEN NULL
        WHEN trunc(from_pos) >= 0 THEN nullif(substr(s, greatest(trunc(from_pos), 1)::integer, trunc(len)::integer), '')
        WHEN -trunc(from_pos) > length(s) THEN NULL
        ELSE nullif(substr(s, (length(s) + trunc(from_pos) + 1)::integer, trunc(len)::integer), '')
    END
$$;
CREATE OR REPLACE FUNCTION kevra_gw.substr(s text, from_pos numeric) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
    SELECT kevra_gw.substr(s, from_pos, greatest(length(s), 1))
$$;

-- INSTR: the from_pos of the n-th occurrence, searching backwards from
-- the end for a negative start; 0 when there is none.
CREATE OR REPLACE FUNCTION kevra_gw.instr(s text, sub text, start numeric, occurrence numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE
AS $$
DECLARE
    pos integer;
    hits integer := 0;
    step integer;
BEGIN
    IF s IS NULL OR sub IS NULL OR start IS NULL OR occurrence IS NULL THEN
        RETURN NULL;
    END IF;
    IF trunc(start) = 0 OR trunc(occurrence) < 1 THEN
        RETURN 0;
    END IF;
    IF start > 0 THEN
        pos := trunc(start)::integer;
        step := 1;
    ELSE
        pos := length(s) + trunc(start)::integer + 1;
        step := -1;
    END IF;
    WHILE pos >= 1 AND pos <= length(s) LOOP
        IF substr(s, pos, length(sub)) = sub THEN
            hits := hits + 1;
            IF hits = trunc(occurrence) THEN
                RETURN pos;
            END IF;
        END IF;
        pos := pos + step;
    END LOOP;
    RETURN 0;
END
$$;
CREATE OR REPLACE FUNCTION kevra_gw.instr(s text, sub text, start numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE
AS $$
    SELECT kevra_gw.instr(s, sub, start, 1)
$$;
CREATE OR REPLACE FUNCTION kevra_gw.instr(s text, sub text) RETURNS numeric
LANGUAGE sql IMMUTABLE
AS $$
    SELECT kevra_gw.instr(s, sub, 1, 1)
$$;

-- MOD(x, 0) is x.
CREATE OR REPLACE FUNCTION kevra_gw.mod(a numeric, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE
AS $$
    SELECT CASE WHEN b = 0 THEN a ELSE mod(a, b) END
$$;

-- ADD_MONTHS: the last day of a month gives the last day of the other.
CREATE OR REPLACE FUNCTION kevra_gw.last_day(v timestamp) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE
AS $$
    SELECT (date_trunc('month', v) + interval '1 month' - interval '1 day' + (v - date_trunc('day', v)))::timestamp(0)
$$;
CREATE OR REPLACE FUNCTION kevra_gw.add_months(v timestamp, months numeric) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE
AS $$
    SELECT (CASE WHEN v = kevra_gw.last_day(v)
        THEN kevra_gw.last_day(v + make_interval(months => trunc(months)::integer))
        ELSE v + make_interval(months => trunc(months)::integer) END)::timestamp(0)
$$;

-- MONTHS_BETWEEN: whole months when the days match or both are last days,
-- else the difference in days over 31.
CREATE OR REPLACE FUNCTION kevra_gw.months_between(a timestamp, b timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE
AS $$
    SELECT ((extract(year FROM a) - extract(year FROM b)) * 12 + extract(month FROM a) - extract(month FROM b))
        + CASE WHEN extract(day FROM a) = extract(day FROM b)
                    OR (date_trunc('day', a) = date_trunc('day', kevra_gw.last_day(a)) AND date_trunc('day', b) = date_trunc('day', kevra_gw.last_day(b)))
               THEN 0
               ELSE (extract(day FROM a) - extract(day FROM b)
                     + extract(epoch FROM ((a - date_trunc('day', a)) - (b - date_trunc('day', b)))) / 86400) / 31
          END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA kevra_gw TO PUBLIC;
