-- Per-user mode: what the conversion installs. PerUserMode fills the names in:
-- %SITE% the site's hex digits, %GROUP% the desks' group, %SERVICE% the service role (identifier),
-- %SERVICE_LIT% its name as a literal, %SCHEMA% the schema of the tables. Statements end with ";" at the end of a
-- line outside $$ bodies. Every pm_ function that reads whole tables is SECURITY DEFINER with its search_path
-- pinned: policies reach other tables through them, never directly, so no policy recurses into another.

CREATE TABLE T_PelmoraSite (Name TEXT PRIMARY KEY, Value TEXT NOT NULL);
INSERT INTO T_PelmoraSite(Name, Value) VALUES ('mode', 'per-user'), ('site', '%SITE%'), ('service', %SERVICE_LIT%);
CREATE TABLE T_AccountRole (RoleName TEXT PRIMARY KEY, UserCode CITEXT NOT NULL UNIQUE,
    Activated INTEGER NOT NULL DEFAULT 0);
ALTER TABLE T_MessageBox ADD COLUMN Sender CITEXT;
CREATE ROLE %GROUP% NOLOGIN;

-- Identity ----------------------------------------------------------------------------------------------------

CREATE FUNCTION pm_role_name(code TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE STRICT
AS $$ SELECT 'pm_%SITE%_' || left(encode(sha256(convert_to(lower(code), 'UTF8')), 'hex'), 16) $$;

-- The account of the session: the desk's own role, or the account the service acts for.
CREATE FUNCTION pm_me() RETURNS CITEXT LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT CASE WHEN session_user::text = %SERVICE_LIT%
                THEN NULLIF(current_setting('pelmora.acting_account', true), '')::citext
                ELSE (SELECT UserCode FROM T_AccountRole WHERE RoleName = session_user::text) END);
END
$$;

-- The service itself, not acting for an account, and not switched to another role.
CREATE FUNCTION pm_is_service() RETURNS BOOLEAN LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT session_user::text = %SERVICE_LIT% AND pm_me() IS NULL);
END
$$;

CREATE FUNCTION pm_has_function_right(p_right INTEGER) RETURNS BOOLEAN LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT COALESCE((SELECT strpos(COALESCE(UserQX::text, ''), ',' || p_right || ',') > 0
                     FROM T_User WHERE ZH = pm_me()), false));
END
$$;

CREATE FUNCTION pm_is_manager() RETURNS BOOLEAN LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT COALESCE((SELECT IsManager <> 0 FROM T_User WHERE ZH = pm_me()), false));
END
$$;

-- Rights strings ------------------------------------------------------------------------------------------------

-- A whole number as the client reads one (trimmed, optional sign); NULL for anything else.
CREATE FUNCTION pm_number(p_text TEXT) RETURNS BIGINT LANGUAGE sql IMMUTABLE
AS $$
    SELECT CASE WHEN btrim(p_text, E' \t\n\r\f\v') ~ '^[+-]?[0-9]{1,18}$'
                THEN btrim(p_text, E' \t\n\r\f\v')::bigint END
$$;

-- The entries of a ZxFwQX string in order: "id,root,rights" pieces between ";"; malformed ones are skipped.
CREATE FUNCTION pm_zx_entries(p_zx TEXT) RETURNS TABLE(ord INTEGER, folder BIGINT, rights TEXT, raw TEXT)
    LANGUAGE sql IMMUTABLE
AS $$
    SELECT e.ord::integer, pm_number(split_part(e.raw, ',', 1)),
           btrim(split_part(e.raw, ',', 3), E' \t\n\r\f\v'), e.raw
    FROM unnest(string_to_array(COALESCE(p_zx, ''), ';')) WITH ORDINALITY AS e(raw, ord)
    WHERE e.raw <> '' AND cardinality(string_to_array(e.raw, ',')) >= 3
      AND pm_number(split_part(e.raw, ',', 1)) IS NOT NULL
$$;

-- Every public folder the caller has rights on, with the entry that decides them: the folder's own last entry,
-- else the last entry (in string order) naming one of its ancestors. Folders below no entry have no rights.
CREATE FUNCTION pm_folder_rights() RETURNS TABLE(folder_id BIGINT, rights TEXT) LANGUAGE plpgsql STABLE
    SECURITY DEFINER SET search_path = %SCHEMA%, pg_temp
AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY WITH RECURSIVE e AS (SELECT * FROM pm_zx_entries((SELECT ZxFwQX::text FROM T_User WHERE ZH = pm_me()))),
    own AS (SELECT DISTINCT ON (folder) folder, ord, rights FROM e ORDER BY folder, ord DESC),
    down(folder, anc) AS (
        SELECT c.ID::bigint, o.folder FROM own o JOIN T_Zx_Class p ON p.ID = o.folder
            JOIN T_Zx_Class c ON c.UpID = p.ID WHERE c.ID <> p.ID
        UNION
        SELECT c.ID::bigint, d.anc FROM down d JOIN T_Zx_Class c ON c.UpID = d.folder
            WHERE c.ID <> d.anc AND c.ID <> d.folder)
    SELECT folder, rights FROM own
    UNION ALL
    (SELECT DISTINCT ON (d.folder) d.folder, o.rights FROM down d JOIN own o ON o.folder = d.anc
     WHERE NOT EXISTS (SELECT 1 FROM own x WHERE x.folder = d.folder) ORDER BY d.folder, o.ord DESC);
END
$$;

-- Whether the caller holds the right at position p_index (0 "读取" to 5 "解锁锁定") on a public folder.
CREATE FUNCTION pm_folder_right(p_folder BIGINT, p_index INTEGER) RETURNS BOOLEAN LANGUAGE plpgsql STABLE
    SECURITY DEFINER SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT COALESCE((SELECT substr(rights, p_index + 1, 1) = '1' FROM pm_folder_rights() WHERE folder_id = p_folder
                     LIMIT 1), false));
END
$$;

-- The roots of the caller's personal tree (HxFwQX): an id list, or none when any part is not a number.
CREATE FUNCTION pm_my_root_ids() RETURNS SETOF BIGINT LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY WITH parts AS (SELECT btrim(x, E' \t\n\r\f\v') AS p
                   FROM unnest(string_to_array((SELECT HxFwQX::text FROM T_User WHERE ZH = pm_me()), ',')) x)
    SELECT pm_number(p) FROM parts WHERE p <> ''
       AND NOT EXISTS (SELECT 1 FROM parts WHERE p <> '' AND pm_number(p) IS NULL);
END
$$;

-- Every folder of the caller's personal tree.
CREATE FUNCTION pm_my_folder_ids() RETURNS SETOF BIGINT LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY WITH RECURSIVE t(id) AS (SELECT ID::bigint FROM T_Hx_Class WHERE ID IN (SELECT pm_my_root_ids())
                             UNION SELECT c.ID::bigint FROM T_Hx_Class c JOIN t ON c.UpID = t.id)
    SELECT id FROM t;
END
$$;

-- Documents -----------------------------------------------------------------------------------------------------

-- Documents listed to the caller by others: shared with him, or placed in a public folder where he may browse
-- others' documents.
CREATE FUNCTION pm_listed_files() RETURNS SETOF BIGINT LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY SELECT s.FileID::bigint FROM T_FileShare s JOIN T_FileInfo f ON f.ID = s.FileID AND f.IsDel = 0
    WHERE s.UserCode = pm_me()
    UNION
    SELECT p.FileID::bigint FROM T_Zx_Class_File p JOIN T_FileInfo f ON f.ID = p.FileID AND f.IsDel = 0
    JOIN pm_folder_rights() r ON r.folder_id = p.Zx_Class_ID WHERE substr(r.rights, 3, 1) = '1';
END
$$;

-- Documents of others whose content the caller may read: shared with him, or placed where he may read and browse.
-- A document in its creator's recycle bin is his alone.
CREATE FUNCTION pm_content_files() RETURNS SETOF BIGINT LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY SELECT s.FileID::bigint FROM T_FileShare s JOIN T_FileInfo f ON f.ID = s.FileID AND f.IsDel = 0
    WHERE s.UserCode = pm_me()
    UNION
    SELECT p.FileID::bigint FROM T_Zx_Class_File p JOIN T_FileInfo f ON f.ID = p.FileID AND f.IsDel = 0
    JOIN pm_folder_rights() r ON r.folder_id = p.Zx_Class_ID
    WHERE substr(r.rights, 1, 1) = '1' AND substr(r.rights, 3, 1) = '1';
END
$$;

-- Documents of others whose content the caller may change: shared writable, or placed in a public folder where he
-- may read, write and browse others' documents (the editor opens them writable from there).
CREATE FUNCTION pm_content_writable_files() RETURNS SETOF BIGINT LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY SELECT s.FileID::bigint FROM T_FileShare s JOIN T_FileInfo f ON f.ID = s.FileID AND f.IsDel = 0
    WHERE s.UserCode = pm_me() AND s.IsReadOnly = 1
    UNION
    SELECT p.FileID::bigint FROM T_Zx_Class_File p JOIN T_FileInfo f ON f.ID = p.FileID AND f.IsDel = 0
    JOIN pm_folder_rights() r ON r.folder_id = p.Zx_Class_ID
    WHERE substr(r.rights, 1, 3) = '111';
END
$$;

-- Documents of others the caller may change: shared writable, or placed where he may write or lock.
CREATE FUNCTION pm_writable_files() RETURNS SETOF BIGINT LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY SELECT FileID::bigint FROM T_FileShare WHERE UserCode = pm_me() AND IsReadOnly = 1
    UNION
    SELECT p.FileID::bigint FROM T_Zx_Class_File p JOIN pm_folder_rights() r ON r.folder_id = p.Zx_Class_ID
    WHERE substr(r.rights, 2, 1) = '1' OR substr(r.rights, 6, 1) = '1';
END
$$;

-- The document a row belongs to: itself, or for a version or attachment the row it hangs on.
CREATE FUNCTION pm_document_of(p_id BIGINT) RETURNS BIGINT LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT CASE WHEN UpID <> 0 THEN UpID::bigint ELSE ID::bigint END FROM T_FileInfo WHERE ID = p_id);
END
$$;

CREATE FUNCTION pm_file_exists(p_id BIGINT) RETURNS BOOLEAN LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT EXISTS (SELECT 1 FROM T_FileInfo WHERE ID = p_id));
END
$$;

CREATE FUNCTION pm_can_read_file(p_id BIGINT) RETURNS BOOLEAN LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT EXISTS (SELECT 1 FROM T_FileInfo WHERE ID = pm_document_of(p_id) AND %READ_ROOT%));
END
$$;

CREATE FUNCTION pm_can_read_content(p_id BIGINT) RETURNS BOOLEAN LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT EXISTS (SELECT 1 FROM T_FileInfo WHERE ID = pm_document_of(p_id) AND %CONTENT_ROOT%));
END
$$;

CREATE FUNCTION pm_can_write_file(p_id BIGINT) RETURNS BOOLEAN LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT EXISTS (SELECT 1 FROM T_FileInfo WHERE ID = pm_document_of(p_id) AND %WRITE_ROOT%));
END
$$;

-- Whether the caller may store new content for a row: a lock decides first (its holder writes, nobody else, and a
-- public folder's lock leaves the document read-only for all); otherwise one's own documents, writable shares and
-- documents listed in a folder where one may write.
CREATE FUNCTION pm_can_write_content(p_id BIGINT) RETURNS BOOLEAN LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT EXISTS (SELECT 1 FROM T_FileInfo WHERE ID = pm_document_of(p_id) AND CASE WHEN IsKey <> 0
        THEN KeyUser = pm_me()
        ELSE FileHXClass IN (SELECT pm_my_folder_ids()) OR Creator = pm_me()
             OR ID IN (SELECT pm_content_writable_files()) END));
END
$$;

-- A public folder that still holds subfolders, placements or documents it locks cannot be deleted.
CREATE FUNCTION pm_public_folder_in_use(p_id BIGINT) RETURNS BOOLEAN LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT EXISTS (SELECT 1 FROM T_Zx_Class WHERE UpID = p_id AND ID <> p_id)
        OR EXISTS (SELECT 1 FROM T_Zx_Class_File WHERE Zx_Class_ID = p_id)
        OR EXISTS (SELECT 1 FROM T_FileInfo WHERE KeyPublicFolder = p_id AND IsKey <> 0));
END
$$;

-- Triggers --------------------------------------------------------------------------------------------------------

-- Keys taken as maximum plus one come from the whole table, which a desk no longer sees.
CREATE FUNCTION pm_next_id() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = %SCHEMA%, pg_temp
AS $$
DECLARE
    top BIGINT;
BEGIN
    EXECUTE format('SELECT COALESCE(MAX(ID), 0) FROM %I', TG_TABLE_NAME) INTO top;
    IF NEW.ID IS NULL OR NEW.ID <= top THEN
        NEW.ID := top + 1;
    END IF;
    RETURN NEW;
END
$$;

-- A message is sent as oneself; the sender never changes afterwards.
CREATE FUNCTION pm_message_sender() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    IF TG_OP = 'UPDATE' THEN
        NEW.Sender := OLD.Sender;
    ELSIF NOT pm_is_service() THEN
        NEW.Sender := pm_me();
    END IF;
    RETURN NEW;
END
$$;

-- A public folder's creator is the account that made it, and stays.
CREATE FUNCTION pm_folder_creator() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    IF pm_is_service() THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'UPDATE' THEN
        IF NEW.Creator IS DISTINCT FROM OLD.Creator AND NOT pm_has_function_right(2) THEN
            RAISE EXCEPTION 'pelmora: the creator of a public folder cannot be changed' USING ERRCODE = '42501';
        END IF;
    ELSE
        NEW.Creator := pm_me();
    END IF;
    RETURN NEW;
END
$$;

-- The raw entries of one folder in a ZxFwQX string, in order; p_flag false leaves the root flag out.
CREATE FUNCTION pm_zx_folder_text(p_zx TEXT, p_folder BIGINT, p_flag BOOLEAN) RETURNS TEXT LANGUAGE sql IMMUTABLE
AS $$
    SELECT string_agg(CASE WHEN p_flag THEN raw
                           ELSE split_part(raw, ',', 1) || ',' || array_to_string(
                               (string_to_array(raw, ','))[3:], ',') END, ';' ORDER BY ord)
    FROM pm_zx_entries(p_zx) WHERE folder = p_folder
$$;

-- Pieces of a ZxFwQX string that are no entry: kept as they are by every edit.
CREATE FUNCTION pm_zx_malformed(p_zx TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE
AS $$
    SELECT string_agg(e.raw, ';' ORDER BY e.raw)
    FROM unnest(string_to_array(COALESCE(p_zx, ''), ';')) AS e(raw)
    WHERE e.raw <> '' AND NOT EXISTS (SELECT 1 FROM pm_zx_entries(e.raw))
$$;

-- No desk raises rights: account and rights columns change only with function right 2. Without it a ZxFwQX
-- change may touch only the entries of folders whose members the caller manages (manager, "成员管理" or the
-- folder's creator); a user's own root flags may move with the folder rights 6 and 8. SECURITY INVOKER on
-- purpose: inside the pm_account_ functions current_user is the service, which this guard lets through.
CREATE FUNCTION pm_user_guard() RETURNS trigger LANGUAGE plpgsql SET search_path = %SCHEMA%, pg_temp
AS $$
DECLARE
    f BIGINT;
    own BOOLEAN;
BEGIN
    IF current_user::text = %SERVICE_LIT% OR pm_is_service() OR pm_has_function_right(2) THEN
        RETURN NEW;
    END IF;
    IF NEW.ID IS DISTINCT FROM OLD.ID OR NEW.ZH IS DISTINCT FROM OLD.ZH OR NEW.XM IS DISTINCT FROM OLD.XM
       OR NEW.Pwd IS DISTINCT FROM OLD.Pwd OR NEW.Dept_ID IS DISTINCT FROM OLD.Dept_ID
       OR NEW.JsBM IS DISTINCT FROM OLD.JsBM OR NEW.Zw IS DISTINCT FROM OLD.Zw OR NEW.xb IS DISTINCT FROM OLD.xb
       OR NEW.px IS DISTINCT FROM OLD.px OR NEW.IsUse IS DISTINCT FROM OLD.IsUse
       OR NEW.IsManager IS DISTINCT FROM OLD.IsManager OR NEW.UserQX IS DISTINCT FROM OLD.UserQX
       OR NEW.HxFwQX IS DISTINCT FROM OLD.HxFwQX OR NEW.AddTime IS DISTINCT FROM OLD.AddTime THEN
        RAISE EXCEPTION 'pelmora: changing an account needs the right to manage users' USING ERRCODE = '42501';
    END IF;
    IF NEW.ZxFwQX::text IS NOT DISTINCT FROM OLD.ZxFwQX::text THEN
        RETURN NEW;
    END IF;
    IF pm_zx_malformed(NEW.ZxFwQX::text) IS DISTINCT FROM pm_zx_malformed(OLD.ZxFwQX::text) THEN
        RAISE EXCEPTION 'pelmora: malformed folder rights entries may not change' USING ERRCODE = '42501';
    END IF;
    own := NEW.ZH = pm_me();
    FOR f IN SELECT folder FROM pm_zx_entries(OLD.ZxFwQX::text) UNION SELECT folder FROM pm_zx_entries(NEW.ZxFwQX::text)
    LOOP
        IF pm_zx_folder_text(NEW.ZxFwQX::text, f, true) IS NOT DISTINCT FROM pm_zx_folder_text(OLD.ZxFwQX::text, f, true)
        THEN
            CONTINUE;
        END IF;
        IF pm_is_manager() OR pm_folder_right(f, 4)
           OR EXISTS (SELECT 1 FROM T_Zx_Class WHERE ID = f AND Creator = pm_me()) THEN
            CONTINUE;
        END IF;
        IF own AND (pm_has_function_right(6) OR pm_has_function_right(8))
           AND pm_zx_folder_text(NEW.ZxFwQX::text, f, false) IS NOT DISTINCT FROM
               pm_zx_folder_text(OLD.ZxFwQX::text, f, false) THEN
            CONTINUE;
        END IF;
        RAISE EXCEPTION 'pelmora: no right to change the members of public folder %', f USING ERRCODE = '42501';
    END LOOP;
    RETURN NEW;
END
$$;

-- Accounts ------------------------------------------------------------------------------------------------------

CREATE FUNCTION pm_may_manage_accounts() RETURNS BOOLEAN LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    RETURN (SELECT pm_is_service() OR pm_has_function_right(2));
END
$$;

CREATE FUNCTION pm_require_accounts_right() RETURNS VOID LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
BEGIN
    IF NOT pm_may_manage_accounts() THEN
        RAISE EXCEPTION 'pelmora: managing accounts needs the right to manage users' USING ERRCODE = '42501';
    END IF;
END
$$;

CREATE FUNCTION pm_check_verifier(p_verifier TEXT) RETURNS VOID LANGUAGE plpgsql IMMUTABLE
AS $$
BEGIN
    IF p_verifier IS NULL OR p_verifier !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' THEN
        RAISE EXCEPTION 'pelmora: a password must come as a SCRAM-SHA-256 verifier' USING ERRCODE = '22023';
    END IF;
END
$$;

-- LOGIN only for an activated account that is not locked (T_User.IsUse <> 0 marks a locked one).
CREATE FUNCTION pm_account_settle(p_code CITEXT) RETURNS VOID LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
DECLARE
    r RECORD;
BEGIN
    SELECT a.RoleName, a.Activated, COALESCE(u.IsUse, 1) AS locked INTO r
    FROM T_AccountRole a LEFT JOIN T_User u ON u.ZH = a.UserCode WHERE a.UserCode = p_code;
    IF FOUND THEN
        EXECUTE format('ALTER ROLE %I %s', r.RoleName,
                       CASE WHEN r.Activated = 1 AND r.locked = 0 THEN 'LOGIN' ELSE 'NOLOGIN' END);
    END IF;
END
$$;

-- The role of an account, made when missing: NOLOGIN, in the desks' group, granted to the service.
CREATE FUNCTION pm_account_role_make(p_code CITEXT) RETURNS TEXT LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
DECLARE
    role TEXT := pm_role_name(p_code::text);
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = role) THEN
        -- A desk's privileges all come from the group, so the role inherits them.
        EXECUTE format('CREATE ROLE %I NOLOGIN INHERIT IN ROLE %I', role, '%GROUP%');
        EXECUTE format('GRANT %I TO %I', role, %SERVICE_LIT%);
    END IF;
    DELETE FROM T_AccountRole WHERE RoleName = role OR UserCode = p_code;
    INSERT INTO T_AccountRole(RoleName, UserCode, Activated) VALUES (role, p_code, 0);
    RETURN role;
END
$$;

CREATE FUNCTION pm_account_create(p_code_text TEXT, p_verifier TEXT) RETURNS VOID LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
DECLARE
    p_code CITEXT := p_code_text;
    role TEXT;
BEGIN
    PERFORM pm_require_accounts_right();
    IF NOT EXISTS (SELECT 1 FROM T_User WHERE ZH = p_code) THEN
        RAISE EXCEPTION 'pelmora: no account %', p_code USING ERRCODE = '22023';
    END IF;
    role := pm_account_role_make(p_code);
    IF p_verifier IS NOT NULL AND p_verifier <> '' THEN
        PERFORM pm_check_verifier(p_verifier);
        EXECUTE format('ALTER ROLE %I PASSWORD %L', role, p_verifier);
        UPDATE T_AccountRole SET Activated = 1 WHERE RoleName = role;
    END IF;
    PERFORM pm_account_settle(p_code);
END
$$;

CREATE FUNCTION pm_account_rename(p_old_text TEXT, p_new_text TEXT) RETURNS VOID LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
DECLARE
    p_old CITEXT := p_old_text;
    p_new CITEXT := p_new_text;
    old_role TEXT;
    new_role TEXT := pm_role_name(p_new::text);
BEGIN
    PERFORM pm_require_accounts_right();
    SELECT RoleName INTO old_role FROM T_AccountRole WHERE UserCode = p_old;
    IF NOT FOUND THEN
        PERFORM pm_account_role_make(p_new);
        RETURN;
    END IF;
    IF old_role <> new_role THEN
        -- SCRAM verifiers do not depend on the role's name, so the password survives the rename.
        EXECUTE format('ALTER ROLE %I RENAME TO %I', old_role, new_role);
    END IF;
    UPDATE T_AccountRole SET RoleName = new_role, UserCode = p_new WHERE RoleName = old_role;
END
$$;

CREATE FUNCTION pm_account_lock(p_code_text TEXT, p_locked BOOLEAN) RETURNS VOID LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
DECLARE
    p_code CITEXT := p_code_text;
    role TEXT;
BEGIN
    PERFORM pm_require_accounts_right();
    SELECT RoleName INTO role FROM T_AccountRole WHERE UserCode = p_code;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    IF p_locked THEN
        EXECUTE format('ALTER ROLE %I NOLOGIN', role);
    ELSE
        PERFORM pm_account_settle(p_code);
    END IF;
END
$$;

CREATE FUNCTION pm_account_drop(p_code_text TEXT) RETURNS VOID LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = %SCHEMA%, pg_temp
AS $$
DECLARE
    p_code CITEXT := p_code_text;
    role TEXT;
BEGIN
    PERFORM pm_require_accounts_right();
    SELECT RoleName INTO role FROM T_AccountRole WHERE UserCode = p_code;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    DELETE FROM T_AccountRole WHERE RoleName = role;
    EXECUTE format('DROP ROLE IF EXISTS %I', role);
END
$$;

-- Sets the account's role password (a SCRAM verifier made by the caller) and its Argon2 hash in T_User; the
-- account itself may do this too.
CREATE FUNCTION pm_account_password(p_code_text TEXT, p_verifier TEXT, p_hash TEXT) RETURNS VOID LANGUAGE plpgsql
    SECURITY DEFINER SET search_path = %SCHEMA%, pg_temp
AS $$
DECLARE
    p_code CITEXT := p_code_text;
    role TEXT;
BEGIN
    IF NOT (pm_may_manage_accounts() OR pm_me() = p_code) THEN
        RAISE EXCEPTION 'pelmora: no right to set the password of %', p_code USING ERRCODE = '42501';
    END IF;
    PERFORM pm_check_verifier(p_verifier);
    IF NOT EXISTS (SELECT 1 FROM T_User WHERE ZH = p_code) THEN
        RAISE EXCEPTION 'pelmora: no account %', p_code USING ERRCODE = '22023';
    END IF;
    SELECT RoleName INTO role FROM T_AccountRole WHERE UserCode = p_code;
    IF NOT FOUND THEN
        role := pm_account_role_make(p_code);
    END IF;
    EXECUTE format('ALTER ROLE %I PASSWORD %L', role, p_verifier);
    UPDATE T_AccountRole SET Activated = 1 WHERE RoleName = role;
    IF p_hash IS NOT NULL THEN
        UPDATE T_User SET Pwd = p_hash WHERE ZH = p_code;
    END IF;
    PERFORM pm_account_settle(p_code);
END
$$;

-- Every account gets its role now; none can sign in before it has a password.
SELECT pm_account_role_make(ZH) FROM T_User ORDER BY ID;

-- Triggers on the tables ------------------------------------------------------------------------------------------

CREATE TRIGGER pm_next_id BEFORE INSERT ON T_Log FOR EACH ROW EXECUTE FUNCTION pm_next_id();
CREATE TRIGGER pm_next_id BEFORE INSERT ON T_Dept FOR EACH ROW EXECUTE FUNCTION pm_next_id();
CREATE TRIGGER pm_next_id BEFORE INSERT ON T_Purview FOR EACH ROW EXECUTE FUNCTION pm_next_id();
CREATE TRIGGER pm_next_id BEFORE INSERT ON T_DataDictionary FOR EACH ROW EXECUTE FUNCTION pm_next_id();
CREATE TRIGGER pm_next_id BEFORE INSERT ON T_SysDataDictionary FOR EACH ROW EXECUTE FUNCTION pm_next_id();
CREATE TRIGGER pm_message_sender BEFORE INSERT OR UPDATE ON T_MessageBox FOR EACH ROW
    EXECUTE FUNCTION pm_message_sender();
CREATE TRIGGER pm_folder_creator BEFORE INSERT OR UPDATE ON T_Zx_Class FOR EACH ROW
    EXECUTE FUNCTION pm_folder_creator();
CREATE TRIGGER pm_user_guard BEFORE UPDATE ON T_User FOR EACH ROW EXECUTE FUNCTION pm_user_guard();

-- Privileges: all of them go to the group ------------------------------------------------------------------------

REVOKE ALL ON FUNCTION pm_role_name(TEXT), pm_me(), pm_is_service(), pm_has_function_right(INTEGER), pm_is_manager(),
    pm_number(TEXT), pm_zx_entries(TEXT), pm_folder_rights(), pm_folder_right(BIGINT, INTEGER), pm_my_root_ids(),
    pm_my_folder_ids(), pm_listed_files(), pm_content_files(), pm_writable_files(), pm_document_of(BIGINT),
    pm_file_exists(BIGINT), pm_can_read_file(BIGINT), pm_can_read_content(BIGINT), pm_can_write_file(BIGINT),
    pm_content_writable_files(), pm_can_write_content(BIGINT), pm_public_folder_in_use(BIGINT), pm_next_id(),
    pm_message_sender(), pm_folder_creator(),
    pm_zx_folder_text(TEXT, BIGINT, BOOLEAN), pm_zx_malformed(TEXT), pm_user_guard(), pm_may_manage_accounts(),
    pm_require_accounts_right(), pm_check_verifier(TEXT), pm_account_settle(CITEXT), pm_account_role_make(CITEXT),
    pm_account_create(TEXT, TEXT), pm_account_rename(TEXT, TEXT), pm_account_lock(TEXT, BOOLEAN),
    pm_account_drop(TEXT), pm_account_password(TEXT, TEXT, TEXT) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION pm_role_name(TEXT), pm_me(), pm_is_service(), pm_has_function_right(INTEGER),
    pm_is_manager(), pm_number(TEXT), pm_zx_entries(TEXT), pm_folder_rights(), pm_folder_right(BIGINT, INTEGER),
    pm_my_root_ids(), pm_my_folder_ids(), pm_listed_files(), pm_content_files(), pm_writable_files(),
    pm_document_of(BIGINT), pm_file_exists(BIGINT), pm_can_read_file(BIGINT), pm_can_read_content(BIGINT),
    pm_can_write_file(BIGINT), pm_content_writable_files(), pm_can_write_content(BIGINT),
    pm_public_folder_in_use(BIGINT), pm_zx_folder_text(TEXT, BIGINT, BOOLEAN), pm_zx_malformed(TEXT), pm_user_guard(),
    pm_may_manage_accounts(), pm_account_create(TEXT, TEXT), pm_account_rename(TEXT, TEXT),
    pm_account_lock(TEXT, BOOLEAN), pm_account_drop(TEXT), pm_account_password(TEXT, TEXT, TEXT) TO %GROUP%;

GRANT USAGE ON SCHEMA %SCHEMA% TO %GROUP%;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA %SCHEMA% TO %GROUP%;
GRANT SELECT, INSERT, UPDATE, DELETE ON T_FileInfo, T_FileData, T_FileShare, T_FileOpenLog, T_Hx_Class, T_Zx_Class,
    T_Zx_Class_File, T_MessageBox, T_Dept, T_Purview, T_DataDictionary, T_SysDataDictionary, T_Log TO %GROUP%;
GRANT SELECT (ID, ZH, XM, Dept_ID, JsBM, Zw, xb, px, IsUse, IsManager, UserQX, HxFwQX, ZxFwQX, AddTime),
    INSERT (ID, ZH, XM, Dept_ID, JsBM, Zw, xb, px, IsUse, IsManager, UserQX, HxFwQX, ZxFwQX, AddTime),
    UPDATE (ID, ZH, XM, Dept_ID, JsBM, Zw, xb, px, IsUse, IsManager, UserQX, HxFwQX, ZxFwQX, AddTime)
    ON T_User TO %GROUP%;
GRANT DELETE ON T_User TO %GROUP%;
GRANT SELECT, DELETE ON T_SearchText, T_SearchToken, T_SearchName TO %GROUP%;
GRANT UPDATE (FileName, FileKey) ON T_SearchText TO %GROUP%;
GRANT UPDATE (NameGrams) ON T_SearchName TO %GROUP%;
GRANT SELECT ON T_SearchState, T_PelmoraSite, T_AccountRole TO %GROUP%;

-- Row security: enabled, not forced, so that the owner (the service) sees every row ------------------------------

ALTER TABLE T_FileInfo ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_FileData ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_FileShare ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_FileOpenLog ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_Hx_Class ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_Zx_Class ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_Zx_Class_File ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_MessageBox ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_User ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_Dept ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_Purview ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_DataDictionary ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_SysDataDictionary ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_Log ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_SearchText ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_SearchToken ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_SearchName ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_SearchState ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_PelmoraSite ENABLE ROW LEVEL SECURITY;
ALTER TABLE T_AccountRole ENABLE ROW LEVEL SECURITY;

-- Documents: rows of one's own tree or making, templates of the public and blank libraries, documents shared with
-- one or placed where one may browse others' documents; a version or attachment row follows its document.
-- Managers see every row (the locked-documents window lists anyone's, and releasing a lock must leave the row in
-- their sight), but not its content.
CREATE POLICY pm_read ON T_FileInfo FOR SELECT TO %GROUP% USING (
    (SELECT pm_is_manager()) OR CASE WHEN UpID = 0 THEN %READ_ROOT% ELSE pm_can_read_file(UpID) END);
-- Row locks (FOR UPDATE) need the UPDATE policy on every row one reads; the change itself is checked on the new row.
CREATE POLICY pm_update ON T_FileInfo FOR UPDATE TO %GROUP%
    USING ((SELECT pm_is_manager()) OR CASE WHEN UpID = 0 THEN %READ_ROOT% ELSE pm_can_read_file(UpID) END)
    WITH CHECK ((SELECT pm_is_manager()) OR CASE WHEN UpID = 0 THEN %WRITE_ROOT% ELSE pm_can_write_file(UpID) END);
CREATE POLICY pm_insert ON T_FileInfo FOR INSERT TO %GROUP% WITH CHECK (
    Creator = (SELECT pm_me()) AND CASE WHEN UpID = 0
        THEN (FileHXClass = 0 OR FileHXClass IN (SELECT pm_my_folder_ids()))
             AND (IsMB = 0 OR IsMBGK = 0 OR (IsMBGK = 1 AND (SELECT pm_has_function_right(18)))
                  OR (IsMBGK = 2 AND (SELECT pm_has_function_right(17))))
        ELSE pm_can_write_file(UpID) END);
CREATE POLICY pm_delete ON T_FileInfo FOR DELETE TO %GROUP% USING (
    (SELECT pm_is_manager()) OR CASE WHEN UpID = 0 THEN %WRITE_ROOT% ELSE pm_can_write_file(UpID) END);

-- Content: as its document, and through a public folder only with "读取" as well.
CREATE POLICY pm_read ON T_FileData FOR SELECT TO %GROUP% USING (
    EXISTS (SELECT 1 FROM T_FileInfo f WHERE f.ID = T_FileData.FileID
            AND CASE WHEN f.UpID = 0 THEN %CONTENT_ROOT_F% ELSE pm_can_read_content(f.UpID) END));
CREATE POLICY pm_insert ON T_FileData FOR INSERT TO %GROUP% WITH CHECK (pm_can_write_content(FileID));
CREATE POLICY pm_update ON T_FileData FOR UPDATE TO %GROUP% USING (pm_can_write_content(FileID))
    WITH CHECK (pm_can_write_content(FileID));
CREATE POLICY pm_delete ON T_FileData FOR DELETE TO %GROUP% USING (
    pm_can_write_file(FileID) OR NOT pm_file_exists(FileID));

-- Shares: the shared-to user reads his; those who may change the document read, make and remove its shares.
CREATE POLICY pm_read ON T_FileShare FOR SELECT TO %GROUP% USING (
    UserCode = (SELECT pm_me()) OR EXISTS (SELECT 1 FROM T_FileInfo f WHERE f.ID = T_FileShare.FileID));
CREATE POLICY pm_insert ON T_FileShare FOR INSERT TO %GROUP% WITH CHECK (pm_can_write_file(FileID));
CREATE POLICY pm_update ON T_FileShare FOR UPDATE TO %GROUP% USING (pm_can_write_file(FileID))
    WITH CHECK (pm_can_write_file(FileID));
CREATE POLICY pm_delete ON T_FileShare FOR DELETE TO %GROUP% USING (
    UserCode = (SELECT pm_me()) OR pm_can_write_file(FileID) OR NOT pm_file_exists(FileID));

-- Access log: lines of documents one sees; one writes one's own; the document's creator or a manager deletes.
CREATE POLICY pm_read ON T_FileOpenLog FOR SELECT TO %GROUP% USING (
    UserCode = (SELECT pm_me()) OR EXISTS (SELECT 1 FROM T_FileInfo f WHERE f.ID = T_FileOpenLog.FileID));
CREATE POLICY pm_insert ON T_FileOpenLog FOR INSERT TO %GROUP% WITH CHECK (UserCode = (SELECT pm_me()));
CREATE POLICY pm_delete ON T_FileOpenLog FOR DELETE TO %GROUP% USING (
    (SELECT pm_is_manager())
    OR EXISTS (SELECT 1 FROM T_FileInfo f WHERE f.ID = T_FileOpenLog.FileID AND f.Creator = (SELECT pm_me()))
    OR NOT pm_file_exists(FileID));

-- Personal folders: one's own tree; user administration (right 2) and managers see all of them.
-- A folder just made below one's tree is one's own too (the insert returns its key before the tree is read again).
CREATE POLICY pm_read ON T_Hx_Class FOR SELECT TO %GROUP% USING (
    ID IN (SELECT pm_my_folder_ids()) OR UpID IN (SELECT pm_my_folder_ids()) OR (SELECT pm_is_manager())
    OR (SELECT pm_has_function_right(2)));
CREATE POLICY pm_insert ON T_Hx_Class FOR INSERT TO %GROUP% WITH CHECK (
    UpID IN (SELECT pm_my_folder_ids()) OR (SELECT pm_has_function_right(2)));
CREATE POLICY pm_update ON T_Hx_Class FOR UPDATE TO %GROUP%
    USING (ID IN (SELECT pm_my_folder_ids()) OR (SELECT pm_has_function_right(2)))
    WITH CHECK (UpID IN (SELECT pm_my_folder_ids()) OR (UpID = 0 AND ID IN (SELECT pm_my_root_ids()))
                OR (SELECT pm_has_function_right(2)));
CREATE POLICY pm_delete ON T_Hx_Class FOR DELETE TO %GROUP% USING (
    ID IN (SELECT pm_my_folder_ids()) OR (SELECT pm_has_function_right(2)));

-- Public folders: everyone reads the tree; new, properties (and moves) and delete need rights 6, 8 and 7.
CREATE POLICY pm_read ON T_Zx_Class FOR SELECT TO %GROUP% USING (true);
CREATE POLICY pm_insert ON T_Zx_Class FOR INSERT TO %GROUP% WITH CHECK ((SELECT pm_has_function_right(6)));
CREATE POLICY pm_update ON T_Zx_Class FOR UPDATE TO %GROUP%
    USING ((SELECT pm_has_function_right(8)) OR (SELECT pm_has_function_right(6)))
    WITH CHECK ((SELECT pm_has_function_right(8)) OR (SELECT pm_has_function_right(6)));
CREATE POLICY pm_delete ON T_Zx_Class FOR DELETE TO %GROUP% USING (
    (SELECT pm_has_function_right(7)) AND NOT pm_public_folder_in_use(ID));

-- Placements: everyone reads them (ids only); whoever sees a document may place it, as the client lets him.
CREATE POLICY pm_read ON T_Zx_Class_File FOR SELECT TO %GROUP% USING (true);
CREATE POLICY pm_insert ON T_Zx_Class_File FOR INSERT TO %GROUP% WITH CHECK (
    EXISTS (SELECT 1 FROM T_FileInfo f WHERE f.ID = T_Zx_Class_File.FileID));
CREATE POLICY pm_delete ON T_Zx_Class_File FOR DELETE TO %GROUP% USING (
    (SELECT pm_is_manager()) OR EXISTS (SELECT 1 FROM T_FileInfo f WHERE f.ID = T_Zx_Class_File.FileID)
    OR EXISTS (SELECT 1 FROM T_Zx_Class c WHERE c.ID = T_Zx_Class_File.Zx_Class_ID AND c.Creator = (SELECT pm_me()))
    OR NOT pm_file_exists(FileID));

-- Messages: one's own (and those one sent); sent to anyone, always as oneself.
CREATE POLICY pm_read ON T_MessageBox FOR SELECT TO %GROUP% USING (
    UserCode = (SELECT pm_me()) OR Sender = (SELECT pm_me()));
CREATE POLICY pm_insert ON T_MessageBox FOR INSERT TO %GROUP% WITH CHECK (true);
CREATE POLICY pm_update ON T_MessageBox FOR UPDATE TO %GROUP% USING (UserCode = (SELECT pm_me()))
    WITH CHECK (UserCode = (SELECT pm_me()));
CREATE POLICY pm_delete ON T_MessageBox FOR DELETE TO %GROUP% USING (UserCode = (SELECT pm_me()));

-- Users and departments: readable for the choosers (without Pwd: column privileges); changes need right 2, and
-- the guard trigger checks what a change of one's own or a member's row may touch.
CREATE POLICY pm_read ON T_User FOR SELECT TO %GROUP% USING (true);
CREATE POLICY pm_insert ON T_User FOR INSERT TO %GROUP% WITH CHECK ((SELECT pm_has_function_right(2)));
CREATE POLICY pm_update ON T_User FOR UPDATE TO %GROUP% USING (true) WITH CHECK (true);
CREATE POLICY pm_delete ON T_User FOR DELETE TO %GROUP% USING ((SELECT pm_has_function_right(2)));
CREATE POLICY pm_read ON T_Dept FOR SELECT TO %GROUP% USING (true);
CREATE POLICY pm_insert ON T_Dept FOR INSERT TO %GROUP% WITH CHECK ((SELECT pm_has_function_right(2)));
CREATE POLICY pm_update ON T_Dept FOR UPDATE TO %GROUP% USING ((SELECT pm_has_function_right(2)))
    WITH CHECK ((SELECT pm_has_function_right(2)));
CREATE POLICY pm_delete ON T_Dept FOR DELETE TO %GROUP% USING ((SELECT pm_has_function_right(2)));

-- Dictionaries: readable; the user dictionary changes with right 4. The system dictionary and the function-right
-- tree have no right of their own in the client (their menu is the account system's): system or right 4 here.
CREATE POLICY pm_read ON T_DataDictionary FOR SELECT TO %GROUP% USING (true);
CREATE POLICY pm_insert ON T_DataDictionary FOR INSERT TO %GROUP% WITH CHECK ((SELECT pm_has_function_right(4)));
CREATE POLICY pm_update ON T_DataDictionary FOR UPDATE TO %GROUP% USING ((SELECT pm_has_function_right(4)))
    WITH CHECK ((SELECT pm_has_function_right(4)));
CREATE POLICY pm_delete ON T_DataDictionary FOR DELETE TO %GROUP% USING ((SELECT pm_has_function_right(4)));
CREATE POLICY pm_read ON T_SysDataDictionary FOR SELECT TO %GROUP% USING (true);
CREATE POLICY pm_insert ON T_SysDataDictionary FOR INSERT TO %GROUP% WITH CHECK (%SYSTEM_DICT%);
CREATE POLICY pm_update ON T_SysDataDictionary FOR UPDATE TO %GROUP% USING (%SYSTEM_DICT%) WITH CHECK (%SYSTEM_DICT%);
CREATE POLICY pm_delete ON T_SysDataDictionary FOR DELETE TO %GROUP% USING (%SYSTEM_DICT%);
CREATE POLICY pm_read ON T_Purview FOR SELECT TO %GROUP% USING (true);
CREATE POLICY pm_insert ON T_Purview FOR INSERT TO %GROUP% WITH CHECK (%SYSTEM_DICT%);
CREATE POLICY pm_update ON T_Purview FOR UPDATE TO %GROUP% USING (%SYSTEM_DICT%) WITH CHECK (%SYSTEM_DICT%);
CREATE POLICY pm_delete ON T_Purview FOR DELETE TO %GROUP% USING (%SYSTEM_DICT%);

-- The system log: everyone writes his own lines (and reads them back: the insert returns its key); reading the
-- others' and deleting need right 3.
CREATE POLICY pm_read ON T_Log FOR SELECT TO %GROUP% USING (
    (SELECT pm_has_function_right(3)) OR OprationUser = (SELECT pm_me()));
CREATE POLICY pm_insert ON T_Log FOR INSERT TO %GROUP% WITH CHECK (OprationUser = (SELECT pm_me()));
CREATE POLICY pm_delete ON T_Log FOR DELETE TO %GROUP% USING ((SELECT pm_has_function_right(3)));

-- The search index: entries of documents whose content one may read; only the service writes them, except that
-- renames rewrite the names and deletes for good remove the entries of documents one may change.
CREATE POLICY pm_read ON T_SearchText FOR SELECT TO %GROUP% USING (
    EXISTS (SELECT 1 FROM T_FileInfo f WHERE f.ID = T_SearchText.FileID
            AND CASE WHEN f.UpID = 0 THEN %CONTENT_ROOT_F% ELSE pm_can_read_content(f.UpID) END));
CREATE POLICY pm_update ON T_SearchText FOR UPDATE TO %GROUP% USING (pm_can_write_file(FileID))
    WITH CHECK (pm_can_write_file(FileID));
CREATE POLICY pm_delete ON T_SearchText FOR DELETE TO %GROUP% USING (
    pm_can_write_file(FileID) OR NOT pm_file_exists(FileID));
CREATE POLICY pm_read ON T_SearchToken FOR SELECT TO %GROUP% USING (
    EXISTS (SELECT 1 FROM T_FileInfo f WHERE f.ID = T_SearchToken.FileID
            AND CASE WHEN f.UpID = 0 THEN %CONTENT_ROOT_F% ELSE pm_can_read_content(f.UpID) END));
CREATE POLICY pm_delete ON T_SearchToken FOR DELETE TO %GROUP% USING (
    pm_can_write_file(FileID) OR NOT pm_file_exists(FileID));
CREATE POLICY pm_read ON T_SearchName FOR SELECT TO %GROUP% USING (
    EXISTS (SELECT 1 FROM T_FileInfo f WHERE f.ID = T_SearchName.FileID));
CREATE POLICY pm_update ON T_SearchName FOR UPDATE TO %GROUP% USING (pm_can_write_file(FileID))
    WITH CHECK (pm_can_write_file(FileID));
CREATE POLICY pm_delete ON T_SearchName FOR DELETE TO %GROUP% USING (
    pm_can_write_file(FileID) OR NOT pm_file_exists(FileID));
CREATE POLICY pm_read ON T_SearchState FOR SELECT TO %GROUP% USING (true);

CREATE POLICY pm_read ON T_PelmoraSite FOR SELECT TO %GROUP% USING (true);
CREATE POLICY pm_read ON T_AccountRole FOR SELECT TO %GROUP% USING (true);
