-- The users met so far, one row per user ID. Inserts are positional, so the
-- column order is fixed: id, priority, username, full_name, avatar_url, and the
-- insertion time.
create table if not exists names (
    id text not null primary key,
    priority integer not null default 1,
    username text,
    full_name text,
    avatar_url text,
    inserted_at integer
);

-- The prefix query matches with LIKE, which ignores ASCII case; SQLite turns a
-- LIKE prefix into an index range only on an index with NOCASE collation. The
-- columns themselves stay binary, so "order by full_name" keeps its order.
create index if not exists names_id_nocase on names (id collate nocase);
create index if not exists names_username_nocase on names (username collate nocase);
create index if not exists names_full_name_nocase on names (full_name collate nocase);
