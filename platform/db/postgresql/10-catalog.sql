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
