-- The gateway's catalog on PostgreSQL: its settings, the password hashes of
-- the roles enabled by SET ROLE ... IDENTIFIED BY, and the functions that
-- translated statements call. Runs again without harm.

CREATE SCHEMA IF NOT EXISTS kevra_gw;
GRANT USAGE ON SCHEMA kevra_gw TO PUBLIC;

-- CLOCK_OFFSET: days added to the server clock for SYSDATE.
-- SESSION_TABLES: tables each session gets an empty private copy of
-- (comma-separated, "KEVRA.KEVRA_SESSION").
CREATE TABLE IF NOT EXISTS kevra_gw.gw_setting (
    name text PRIMARY KEY,
    value text
);
INSERT INTO kevra_gw.gw_setting (name, value) VALUES ('CLOCK_OFFSET', '0') ON CONFLICT (name) DO NOTHING;
INSERT INTO kevra_gw.gw_setting (name, value) VALUES ('SESSION_TABLES', '') ON CONFLICT (name) DO NOTHING;

-- Roles enabled with a password: name upper case, the password as a
-- libsodium (Argon2id) hash string. Logins read it before SET ROLE.
CREATE TABLE IF NOT EXISTS kevra_gw.gw_role (
    name text PRIMARY KEY,
    password_hash text NOT NULL
);

GRANT SELECT ON kevra_gw.gw_setting, kevra_gw.gw_role TO PUBLIC;

-- Every login the gateway creates is a member of kevra_gw_logins, and every
-- gateway role is granted to it: a login may enable (SET ROLE) the roles
-- created before it and after it alike. Logins are NOINHERIT, so a role's
-- rights apply only once the gateway has checked its password and enabled
-- it. Roles belong to the whole server: another set-up may create this one
-- at the same moment, and then it exists, which is all we need.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kevra_gw_logins') THEN
        CREATE ROLE kevra_gw_logins NOLOGIN NOINHERIT;
    END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;
END
$$;
DO $$
DECLARE
    r text;
BEGIN
    FOR r IN SELECT p.rolname FROM kevra_gw.gw_role g JOIN pg_roles p ON p.rolname = lower(g.name) LOOP
        EXECUTE format('GRANT %I TO kevra_gw_logins', r);
    END LOOP;
END
$$;

-- Several gateway roles enabled at once (SET ROLE a IDENTIFIED BY x, b
-- IDENTIFIED BY y): the server gives a session one current role, so the
-- gateway enables a role that is a member of exactly those, named after
-- them (kevra_gw_set_<digest>) and made here the first time. It combines
-- only gateway roles the session's login may already enable one by one, so
-- it gives nothing the login could not have; the gateway has checked each
-- role's password before, as for one role. The owner (the administrator
-- that installs the catalog) creates and grants the combined role; anyone
-- may call it (as every function of kevra_gw), since it checks the caller's
-- memberships itself.
CREATE OR REPLACE FUNCTION kevra_gw.role_set(role_names text[]) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    wanted text[];
    combined text;
    r text;
BEGIN
    SELECT array_agg(DISTINCT lower(n) ORDER BY lower(n)) INTO wanted FROM unnest(role_names) AS n;
    IF wanted IS NULL OR cardinality(wanted) < 2 THEN
        RAISE EXCEPTION 'two roles or more expected' USING ERRCODE = '22023';
    END IF;
    FOREACH r IN ARRAY wanted LOOP
        IF NOT EXISTS (SELECT 1 FROM kevra_gw.gw_role g WHERE g.name = upper(r))
           OR NOT EXISTS (SELECT 1 FROM pg_roles p WHERE p.rolname = r)
           OR NOT pg_has_role(session_user, r, 'MEMBER') THEN
            RAISE EXCEPTION 'role not granted' USING ERRCODE = '42501';
        END IF;
    END LOOP;
    combined := 'kevra_gw_set_' || substr(md5(array_to_string(wanted, ',')), 1, 24);
    IF NOT EXISTS (SELECT 1 FROM pg_roles p WHERE p.rolname = combined) THEN
        BEGIN
            EXECUTE format('CREATE ROLE %I NOLOGIN INHERIT', combined);
        EXCEPTION WHEN duplicate_object OR unique_violation THEN
            NULL;
        END;
    END IF;
    FOREACH r IN ARRAY wanted LOOP
        IF NOT pg_has_role(combined, r, 'MEMBER') THEN
            EXECUTE format('GRANT %I TO %I', r, combined);
        END IF;
    END LOOP;
    IF NOT pg_has_role(session_user, combined, 'MEMBER') THEN
        EXECUTE format('GRANT %I TO %I', combined, session_user);
    END IF;
    RETURN combined;
END
$$;

-- SYSDATE: the server clock in local time, whole seconds, plus CLOCK_OFFSET
-- days; one value for the whole statement.
CREATE OR REPLACE FUNCTION kevra_gw.sysdate() RETURNS timestamp(0)
LANGUAGE sql STABLE
AS $$
    SELECT date_trunc('second',
                      statement_timestamp()::timestamp
                      + coalesce((SELECT value::float8 FROM kevra_gw.gw_setting WHERE name = 'CLOCK_OFFSET'), 0)
                        * interval '1 day')::timestamp(0)
$$;

-- USER: the logged-in user, upper case (not the role enabled by SET ROLE).
CREATE OR REPLACE FUNCTION kevra_gw.usuario() RETURNS text
LANGUAGE sql STABLE
AS $$
    SELECT upper(session_user::text)
$$;

-- Session variables (the package state of a session), kept until the
-- session ends; an unknown or empty variable is NULL.
CREATE OR REPLACE FUNCTION kevra_gw.set_variable(variable_name text, variable_value text) RETURNS void
LANGUAGE sql VOLATILE
AS $$
    SELECT set_config('kevra_var.' || lower(variable_name), coalesce(variable_value, ''), false);
    SELECT NULL::void
$$;

CREATE OR REPLACE FUNCTION kevra_gw.get_variable(variable_name text) RETURNS text
LANGUAGE sql STABLE
AS $$
    SELECT nullif(current_setting('kevra_var.' || lower(variable_name), true), '')
$$;

-- RAISE_APPLICATION_ERROR(-20001, 'text'): fails with "ORA-20001: text",
-- which the gateway reports with that number and text.
CREATE OR REPLACE FUNCTION kevra_gw.raise_application_error(error_number integer, message text) RETURNS void
LANGUAGE plpgsql VOLATILE
AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = 'P0001',
        MESSAGE = 'ORA-' || lpad(abs(error_number)::text, 5, '0') || ': ' || coalesce(message, '');
END
$$;

GRANT EXECUTE ON FUNCTION kevra_gw.sysdate(), kevra_gw.usuario(), kevra_gw.set_variable(text, text),
    kevra_gw.get_variable(text), kevra_gw.raise_application_error(integer, text) TO PUBLIC;
