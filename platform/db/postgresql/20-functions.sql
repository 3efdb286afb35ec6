-- Oracle functions PostgreSQL lacks with Oracle's exact behaviour, called by
-- the statements the gateway translates. Runs again without harm.
--
-- The conversions the report's statements call for every row or bind are
-- PARALLEL SAFE (pure, no EXCEPTION block), so the server may spread a long
-- statement over its parallel workers; a function left unmarked keeps any
-- statement that calls it on one process.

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
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE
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
CREATE OR REPLACE FUNCTION kevra_gw.num(v numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION kevra_gw.num(v double precision) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v::numeric $$;
CREATE OR REPLACE FUNCTION kevra_gw.num(v bigint) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v::numeric $$;
CREATE OR REPLACE FUNCTION kevra_gw.num(v integer) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v::numeric $$;

-- A number as Oracle writes it as text: no trailing zeros, no leading zero
-- before the decimal point (0.5 is ".5"); the pattern only where that zero
-- can be, since it runs for every row of a summary.
CREATE OR REPLACE FUNCTION kevra_gw.number_text(v numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$
    SELECT CASE WHEN v > -1 AND v < 1 AND v <> 0 THEN regexp_replace(trim_scale(v)::text, '^(-?)0\.', '\1.')
                ELSE trim_scale(v)::text END
$$;
CREATE OR REPLACE FUNCTION kevra_gw.number_text(v double precision) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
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

-- Text read through an Oracle date format model of YYYY, RR, YY, MM, MONTH,
-- MON, DD, HH24, HH12, HH, MI, SS, AM and PM; any punctuation of the model
-- matches any of the text, and a missing trailing part is allowed. Faults
-- carry Oracle's codes: ORA-01830 text left over, ORA-01841 year 0,
-- ORA-01843 month, ORA-01847 day, ORA-01850 to ORA-01852 hour, minute,
-- second, ORA-01861 anything else.
CREATE OR REPLACE FUNCTION kevra_gw.parse_date(v text, format text) RETURNS timestamp(0)
LANGUAGE plpgsql IMMUTABLE STRICT
AS $$
DECLARE
    f text := upper(format);
    t text := btrim(v);
    i integer := 1;
    j integer := 1;
    y integer := 1;
    mo integer := 1;
    d integer := 1;
    h integer := 0;
    mi integer := 0;
    s integer := 0;
    pm boolean := false;
    twelve boolean := false;
    months text[] := ARRAY['JANUARY', 'FEBRUARY', 'MARCH', 'APRIL', 'MAY', 'JUNE', 'JULY',
                           'AUGUST', 'SEPTEMBER', 'OCTOBER', 'NOVEMBER', 'DECEMBER'];
    element text;
    name text;
    n text;
BEGIN
    WHILE i <= length(f) LOOP
        element := NULL;
        FOREACH n IN ARRAY ARRAY['YYYY', 'RR', 'YY', 'MM', 'MONTH', 'MON', 'DD', 'HH24', 'HH12', 'HH', 'MI', 'SS', 'AM', 'PM'] LOOP
            IF substr(f, i, length(n)) = n THEN
                element := n;
                EXIT;
            END IF;
        END LOOP;
        IF element IS NULL THEN
            IF j <= length(t) AND substr(t, j, 1) !~ '[[:alnum:]]' THEN
                j := j + 1;
            END IF;
            i := i + 1;
            CONTINUE;
        END IF;
        i := i + length(element);
        IF element IN ('AM', 'PM') THEN
            pm := upper(substr(t, j, 2)) = 'PM';
            j := j + 2;
            CONTINUE;
        END IF;
        n := NULL;
        IF element IN ('MONTH', 'MON') THEN
            FOR k IN 1..12 LOOP
                name := CASE WHEN element = 'MON' THEN left(months[k], 3) ELSE months[k] END;
                IF upper(substr(t, j, length(name))) = name THEN
                    mo := k;
                    n := name;
                    EXIT;
                END IF;
            END LOOP;
            IF n IS NULL AND element = 'MONTH' THEN
                RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01843: not a valid month';
            END IF;
        ELSE
            n := substring(substr(t, j) FROM '^[0-9]{1,' || CASE WHEN element = 'YYYY' THEN 4 ELSE 2 END || '}');
        END IF;
        IF n IS NULL THEN
            EXIT WHEN j > length(t);
            RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01861: literal does not match format string';
        END IF;
        j := j + length(n);
        CASE element
            WHEN 'YYYY' THEN y := n::integer;
            WHEN 'RR' THEN y := n::integer + CASE WHEN n::integer < 50 THEN 2000 ELSE 1900 END;
            WHEN 'YY' THEN y := n::integer + 2000;
            WHEN 'MM' THEN mo := n::integer;
            WHEN 'DD' THEN d := n::integer;
            WHEN 'HH24' THEN h := n::integer;
            WHEN 'HH12', 'HH' THEN h := n::integer; twelve := true;
            WHEN 'MI' THEN mi := n::integer;
            WHEN 'SS' THEN s := n::integer;
            ELSE NULL;
        END CASE;
    END LOOP;
    WHILE j <= length(t) AND substr(t, j, 1) ~ '\s' LOOP
        j := j + 1;
    END LOOP;
    IF j <= length(t) THEN
        RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01830: date format picture ends before converting entire input string';
    END IF;
    IF twelve AND pm AND h < 12 THEN
        h := h + 12;
    END IF;
    IF y = 0 THEN
        RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
    END IF;
    IF mo < 1 OR mo > 12 THEN
        RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01843: not a valid month';
    END IF;
    IF d < 1 OR d > extract(day FROM make_date(y, mo, 1) + interval '1 month' - interval '1 day') THEN
        RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01847: day of month must be between 1 and last day of month';
    END IF;
    IF h > 23 THEN
        RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01850: hour must be between 0 and 23';
    END IF;
    IF mi > 59 THEN
        RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01851: minutes must be between 0 and 59';
    END IF;
    IF s > 59 THEN
        RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01852: seconds must be between 0 and 59';
    END IF;
    RETURN make_timestamp(y, mo, d, h, mi, s);
END
$$;

-- TO_DATE: the format given (parse_date), else the session's date format
-- with an optional time, else ISO; text that matches neither is ORA-01861.
CREATE OR REPLACE FUNCTION kevra_gw.to_date(v text, format text) RETURNS timestamp(0)
LANGUAGE plpgsql STABLE
AS $$
BEGIN
    IF v IS NULL OR btrim(v) = '' THEN
        RETURN NULL;
    END IF;
    IF format IS NOT NULL THEN
        RETURN kevra_gw.parse_date(v, format);
    END IF;
    BEGIN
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

-- TO_CHAR of a number through a format model of 9, 0, the group separators
-- ',' and G, the decimal point '.' and D (American characters) and FM; a
-- value too wide for the model is all '#', as wide as the model and its
-- sign. Any other model is ORA-01481.
CREATE OR REPLACE FUNCTION kevra_gw.number_text(v numeric, format text) RETURNS text
LANGUAGE plpgsql IMMUTABLE
AS $$
DECLARE
    f text := translate(upper(format), 'GD', ',.');
    r text;
BEGIN
    IF f !~ '^(FM)?[90,]*(\.[90]*)?$' THEN
        RAISE EXCEPTION 'ORA-01481: invalid number format model';
    END IF;
    r := to_char(v, f);
    IF position('#' IN r) > 0 THEN
        RETURN repeat('#', CASE WHEN f LIKE 'FM%' THEN length(f) - 2 ELSE length(f) + 1 END);
    END IF;
    RETURN nullif(r, '');
END
$$;

-- TRUNC and ROUND of a date to a unit given as Oracle names it: the period
-- holding the date, the next one, and where rounding goes up (1 July, the
-- 16th of the quarter's second month, the 16th, the middle of a week, noon,
-- half past, half a minute). Weeks begin on Sunday (DAY), on the weekday of
-- 1 January (WW) or of the 1st (W), on Monday (IW). Any other unit is
-- ORA-01821.
CREATE OR REPLACE FUNCTION kevra_gw.date_period(v timestamp, format text,
                                               OUT first timestamp, OUT next timestamp, OUT round_from timestamp)
LANGUAGE plpgsql IMMUTABLE
AS $$
DECLARE
    u text := upper(coalesce(format, 'DD'));
    d date := v::date;
    y integer := extract(year FROM v)::integer;
BEGIN
    IF u IN ('CC', 'SCC') THEN
        first := make_date((y - 1) / 100 * 100 + 1, 1, 1);
        next := first + interval '100 years';
        round_from := first + interval '50 years';
    ELSIF u IN ('SYYYY', 'YYYY', 'YEAR', 'SYEAR', 'YYY', 'YY', 'Y') THEN
        first := make_date(y, 1, 1);
        next := first + interval '1 year';
        round_from := first + interval '6 months';
    ELSIF u IN ('IYYY', 'IYY', 'IY', 'I') THEN
        y := extract(isoyear FROM v)::integer;
        first := date_trunc('week', make_date(y, 1, 4));
        next := date_trunc('week', make_date(y + 1, 1, 4));
        round_from := make_date(y, 7, 1);
    ELSIF u = 'Q' THEN
        first := date_trunc('quarter', v);
        next := first + interval '3 months';
        round_from := first + interval '1 month 15 days';
    ELSIF u IN ('MONTH', 'MON', 'MM', 'RM') THEN
        first := date_trunc('month', v);
        next := first + interval '1 month';
        round_from := first + interval '15 days';
    ELSIF u IN ('WW', 'W', 'IW', 'DAY', 'DY', 'D') THEN
        first := CASE
            WHEN u = 'WW' THEN make_date(y, 1, 1) + (d - make_date(y, 1, 1)) / 7 * 7
            WHEN u = 'W' THEN date_trunc('month', v)::date + (extract(day FROM v)::integer - 1) / 7 * 7
            WHEN u = 'IW' THEN date_trunc('week', v)::date
            ELSE d - extract(dow FROM v)::integer END;
        next := first + interval '7 days';
        round_from := first + interval '3 days 12 hours';
    ELSIF u IN ('DDD', 'DD', 'J') THEN
        first := d;
        next := first + interval '1 day';
        round_from := first + interval '12 hours';
    ELSIF u IN ('HH', 'HH12', 'HH24') THEN
        first := date_trunc('hour', v);
        next := first + interval '1 hour';
        round_from := first + interval '30 minutes';
    ELSIF u = 'MI' THEN
        first := date_trunc('minute', v);
        next := first + interval '1 minute';
        round_from := first + interval '30 seconds';
    ELSE
        RAISE EXCEPTION 'ORA-01821: date format not recognized';
    END IF;
END
$$;
CREATE OR REPLACE FUNCTION kevra_gw.trunc_date(v timestamp, format text) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE
AS $$
    SELECT p.first::timestamp(0) FROM kevra_gw.date_period(v::timestamp(0), format) p
$$;
CREATE OR REPLACE FUNCTION kevra_gw.round_date(v timestamp, format text) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE
AS $$
    SELECT (CASE WHEN v::timestamp(0) >= p.round_from THEN p.next ELSE p.first END)::timestamp(0)
      FROM kevra_gw.date_period(v::timestamp(0), format) p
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

-- SQRT of a NUMBER; a negative argument is ORA-01428 naming it.
CREATE OR REPLACE FUNCTION kevra_gw.sqrt(v numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT
AS $$
BEGIN
    IF v < 0 THEN
        RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01428: argument ''' || kevra_gw.number_text(v) || ''' is out of range';
    END IF;
    RETURN sqrt(v);
END
$$;
CREATE OR REPLACE FUNCTION kevra_gw.sqrt(v double precision) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT kevra_gw.sqrt(v::numeric) $$;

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
