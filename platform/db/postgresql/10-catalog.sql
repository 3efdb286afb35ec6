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

-- Roles enabled with a password: name upper case, and what the server
-- checks the password against, "sha256-chain$<rounds>$<salt hex>$<digest
-- hex>": digest = sha256(salt || password), then rounds - 1 times
-- sha256(digest || password). Only the administrator that installs the
-- catalog (the owner) reads it; logins reach it through role_gate below.
CREATE TABLE IF NOT EXISTS kevra_gw.gw_role (
    name text PRIMARY KEY,
    password_hash text NOT NULL
);
-- The logins of this database (upper case) and the gateway roles each may
-- enable with the role's password. Deleting a row of gw_grant revokes that
-- role from that login from its next SET ROLE on. These belong to this
-- database alone, unlike the server's roles.
CREATE TABLE IF NOT EXISTS kevra_gw.gw_login (
    name text PRIMARY KEY
);
CREATE TABLE IF NOT EXISTS kevra_gw.gw_grant (
    role text NOT NULL REFERENCES kevra_gw.gw_role (name) ON DELETE CASCADE,
    login text NOT NULL REFERENCES kevra_gw.gw_login (name) ON DELETE CASCADE,
    PRIMARY KEY (role, login)
);
-- The memberships role_gate hands out, each taken back when its
-- transaction commits (gate_close below).
CREATE TABLE IF NOT EXISTS kevra_gw.gw_gate (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    role text NOT NULL,
    login text NOT NULL
);

REVOKE ALL ON kevra_gw.gw_role, kevra_gw.gw_login, kevra_gw.gw_grant, kevra_gw.gw_gate FROM PUBLIC;
GRANT SELECT ON kevra_gw.gw_setting TO PUBLIC;

-- This database is open only to its own logins (createUser grants them
-- CONNECT): a login of another database of the same server cannot connect.
-- Only the database's owner (or a superuser) can close it.
DO $$
BEGIN
    EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM PUBLIC', current_database());
    IF has_database_privilege('public', current_database(), 'CONNECT') THEN
        RAISE EXCEPTION USING ERRCODE = 'P0001',
            MESSAGE = 'ORA-01031: insufficient privileges: only the owner of the database can close it to the logins of other databases';
    END IF;
END
$$;

-- Earlier catalogs let every login enable every gateway role without its
-- password through kevra_gw_logins, and kept the combined roles of
-- role_set granted to the logins: both go.
DROP FUNCTION IF EXISTS kevra_gw.role_set(text[]);
DO $$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT g.rolname AS granted, m.rolname AS member
             FROM pg_auth_members a
             JOIN pg_roles g ON g.oid = a.roleid
             JOIN pg_roles m ON m.oid = a.member
             WHERE (m.rolname = 'kevra_gw_logins' AND g.rolname IN (SELECT lower(name) FROM kevra_gw.gw_role))
                OR (g.rolname LIKE 'kevra\_gw\_set\_%' AND m.rolcanlogin) LOOP
        EXECUTE format('REVOKE %I FROM %I', r.granted, r.member);
    END LOOP;
END
$$;

-- SET ROLE r1 IDENTIFIED BY p1[, r2 IDENTIFIED BY p2 ...], the server's
-- side. The server gives a session a current role only when the session's
-- login is a member of it, and a membership holds for every session of the
-- login, from any client. So no login is a member of a gateway role.
-- Instead, inside the caller's transaction, this function checks each
-- password and the login's grant, and makes the login a member of the role
-- (several roles: of a role that is a member of exactly those, named
-- kevra_gw_set_<digest>, made the first time). The caller runs SET ROLE in
-- the same transaction, and when that transaction commits the membership is
-- taken back (the deferred trigger on gw_gate). No other session ever sees
-- it: catalog changes become visible on commit, and after a rollback there
-- is nothing to take back. A session keeps the role it has, as on Oracle;
-- the next SET ROLE asks again. The errors are Oracle's, raised as
-- "ORA-nnnnn: text"; no password is ever part of one.
CREATE OR REPLACE FUNCTION kevra_gw.role_gate(role_names text[], passwords text[]) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    login_name text := upper(session_user::text);
    wanted text[] := ARRAY[]::text[];
    target text;
    r text;
    stored text;
    parts text[];
    pw bytea;
    digest bytea;
BEGIN
    IF role_names IS NULL OR cardinality(role_names) = 0 OR passwords IS NULL
       OR cardinality(passwords) <> cardinality(role_names) THEN
        RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01979: missing or invalid password for role';
    END IF;
    FOR i IN 1 .. cardinality(role_names) LOOP
        r := lower(role_names[i]);
        SELECT g.password_hash INTO stored FROM kevra_gw.gw_role g WHERE g.name = upper(r);
        IF NOT FOUND OR NOT EXISTS (SELECT 1 FROM pg_roles p WHERE p.rolname = r) THEN
            RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = format('ORA-01919: role ''%s'' does not exist', upper(r));
        END IF;
        parts := string_to_array(stored, '$');
        IF cardinality(parts) <> 4 OR parts[1] <> 'sha256-chain' OR parts[2] !~ '^[0-9]{1,7}$'
           OR parts[2]::integer < 1 OR coalesce(passwords[i], '') = '' THEN
            RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = format('ORA-01979: missing or invalid password for role ''%s''', upper(r));
        END IF;
        pw := convert_to(passwords[i], 'UTF8');
        digest := sha256(decode(parts[3], 'hex') || pw);
        FOR k IN 2 .. parts[2]::integer LOOP
            digest := sha256(digest || pw);
        END LOOP;
        IF encode(digest, 'hex') <> lower(parts[4]) THEN
            RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = format('ORA-01979: missing or invalid password for role ''%s''', upper(r));
        END IF;
        IF NOT EXISTS (SELECT 1 FROM kevra_gw.gw_grant g WHERE g.role = upper(r) AND g.login = login_name) THEN
            RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = format('ORA-01924: role ''%s'' not granted or does not exist', upper(r));
        END IF;
        IF NOT r = ANY (wanted) THEN
            wanted := wanted || r;
        END IF;
    END LOOP;
    SELECT array_agg(n ORDER BY n) INTO wanted FROM unnest(wanted) AS n;
    IF cardinality(wanted) = 1 THEN
        target := wanted[1];
    ELSE
        target := 'kevra_gw_set_' || substr(md5(array_to_string(wanted, ',')), 1, 24);
        IF NOT EXISTS (SELECT 1 FROM pg_roles p WHERE p.rolname = target) THEN
            BEGIN
                EXECUTE format('CREATE ROLE %I NOLOGIN INHERIT', target);
            EXCEPTION WHEN duplicate_object OR unique_violation THEN
                NULL;
            END;
        END IF;
        FOREACH r IN ARRAY wanted LOOP
            IF NOT pg_has_role(target, r, 'MEMBER') THEN
                EXECUTE format('GRANT %I TO %I', r, target);
            END IF;
        END LOOP;
    END IF;
    IF NOT pg_has_role(session_user, target, 'MEMBER') THEN
        EXECUTE format('GRANT %I TO %I', target, session_user);
        INSERT INTO kevra_gw.gw_gate (role, login) VALUES (target, session_user::text);
    END IF;
    RETURN target;
END
$$;

-- Takes back, when the transaction of role_gate commits, the membership it
-- handed out.
CREATE OR REPLACE FUNCTION kevra_gw.gate_close() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF pg_has_role(NEW.login, NEW.role, 'MEMBER') THEN
        EXECUTE format('REVOKE %I FROM %I', NEW.role, NEW.login);
    END IF;
    DELETE FROM kevra_gw.gw_gate WHERE id = NEW.id;
    RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS gw_gate_close ON kevra_gw.gw_gate;
CREATE CONSTRAINT TRIGGER gw_gate_close AFTER INSERT ON kevra_gw.gw_gate
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kevra_gw.gate_close();

-- SYSDATE: the server clock in local time, whole seconds, plus CLOCK_OFFSET
-- days; one value for the whole statement.
CREATE OR REPLACE FUNCTION kevra_gw.sysdate() RETURNS timestamp(0)
LANGUAGE sql STABLE PARALLEL RESTRICTED
AS $$
    SELECT date_trunc('second',
                      statement_timestamp()::timestamp
                      + coalesce((SELECT value::float8 FROM kevra_gw.gw_setting WHERE name = 'CLOCK_OFFSET'), 0)
                        * interval '1 day')::timestamp(0)
$$;

-- USER: the logged-in user, upper case (not the role enabled by SET ROLE).
CREATE OR REPLACE FUNCTION kevra_gw.usuario() RETURNS text
LANGUAGE sql STABLE PARALLEL RESTRICTED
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
