-- Back to the shared account: everything the conversion made goes, the documents and accounts stay.
-- %SITE% and %SCHEMA% are filled in as for the conversion; %SCHEMA_LIT% is the schema's name as a literal.

DO $$
DECLARE
    r RECORD;
BEGIN
    FOR r IN SELECT policyname, tablename FROM pg_catalog.pg_policies
             WHERE schemaname = %SCHEMA_LIT% AND policyname LIKE 'pm\_%' LOOP
        EXECUTE format('DROP POLICY %I ON %I.%I', r.policyname, %SCHEMA_LIT%, r.tablename);
    END LOOP;
    FOR r IN SELECT t.tgname, c.relname FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid
             JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname = %SCHEMA_LIT% AND t.tgname LIKE 'pm\_%' AND NOT t.tgisinternal LOOP
        EXECUTE format('DROP TRIGGER %I ON %I.%I', r.tgname, %SCHEMA_LIT%, r.relname);
    END LOOP;
    FOR r IN SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname = %SCHEMA_LIT% AND c.relkind = 'r' AND c.relrowsecurity LOOP
        EXECUTE format('ALTER TABLE %I.%I DISABLE ROW LEVEL SECURITY', %SCHEMA_LIT%, r.relname);
    END LOOP;
    FOR r IN SELECT p.oid::regprocedure AS f FROM pg_catalog.pg_proc p
             JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
             WHERE n.nspname = %SCHEMA_LIT% AND p.proname LIKE 'pm\_%' LOOP
        EXECUTE format('DROP FUNCTION %s', r.f);
    END LOOP;
END
$$;

REVOKE ALL ON ALL TABLES IN SCHEMA %SCHEMA% FROM %GROUP%;
REVOKE ALL ON ALL SEQUENCES IN SCHEMA %SCHEMA% FROM %GROUP%;
REVOKE ALL ON SCHEMA %SCHEMA% FROM %GROUP%;

DO $$
DECLARE
    r RECORD;
BEGIN
    -- Account roles first, the group last: every role of this site.
    FOR r IN SELECT rolname FROM pg_catalog.pg_roles WHERE rolname LIKE 'pm\_%SITE%\_%'
             ORDER BY rolname = '%GROUP%', rolname LOOP
        EXECUTE format('DROP ROLE %I', r.rolname);
    END LOOP;
END
$$;

DROP TABLE T_AccountRole;
DROP TABLE T_PelmoraSite;
ALTER TABLE T_MessageBox DROP COLUMN Sender;
