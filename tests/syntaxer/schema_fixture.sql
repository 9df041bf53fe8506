-- Schema objects of every kind, for comparing Syntaxer's parse of the stored
-- CREATE statements with what the engine reports about them: defaults of
-- every form, collations, composite and WITHOUT ROWID keys, keys with
-- collations and orders, partial and expression indexes, views with and
-- without a column list, row values and VALUES of several rows, triggers and
-- virtual tables (whose shadow tables the engine writes CREATE statements for).
CREATE TABLE artists (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE,
    born DATE DEFAULT CURRENT_DATE,
    rating REAL DEFAULT -1.5 CHECK (rating >= -5),
    [full name] VARCHAR(20) DEFAULT 'it''s',
    country CHAR(2) DEFAULT ('NZ') NOT NULL ON CONFLICT REPLACE
);
CREATE TABLE "albums" (
    [album id] integer NOT NULL,
    artist_id INTEGER REFERENCES artists(id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED,
    title NVARCHAR(160) NOT NULL DEFAULT (''),
    price DECIMAL(10, 2) DEFAULT (0.99),
    CONSTRAINT pk_albums PRIMARY KEY ([album id]) ON CONFLICT ABORT,
    UNIQUE (artist_id, title),
    CHECK (price > 0),
    FOREIGN KEY (artist_id) REFERENCES artists (id) ON UPDATE NO ACTION
);
CREATE TABLE tags (name TEXT PRIMARY KEY, weight INT DEFAULT 1) WITHOUT ROWID;
CREATE TABLE pairs (
    a INT,
    b INT NOT NULL,
    c UNSIGNED BIG INT DEFAULT 0,
    d BLOB DEFAULT x'00ff',
    PRIMARY KEY (b, a)
) WITHOUT ROWID;
CREATE TABLE plain (x, y, z DEFAULT NULL);
CREATE TABLE keyed (
    a TEXT,
    b INT CONSTRAINT named_nothing,
    c,
    CONSTRAINT pk_keyed PRIMARY KEY (a COLLATE NOCASE DESC, (b))
    UNIQUE (c ASC) CHECK (b > 0)
);
CREATE TABLE 'Mixed Case' (n NUMERIC DEFAULT +3, "d q" DEFAULT "dq", e DOUBLE PRECISION, f INTEGER PRIMARY KEY DESC);
CREATE TABLE summary AS SELECT id, name FROM artists;
CREATE VIRTUAL TABLE docs USING fts4(title, body);
CREATE VIRTUAL TABLE boxes USING rtree(id, minx, maxx);
CREATE INDEX ix_albums_title ON albums (title COLLATE NOCASE DESC, price);
CREATE UNIQUE INDEX ix_artists_name ON artists (name) WHERE name IS NOT NULL;
CREATE INDEX ix_tags_weight ON tags (weight ASC) WHERE weight > 0 AND name <> '';
CREATE INDEX "ix quoted" ON 'Mixed Case' ("d q");
CREATE INDEX ix_expressions ON plain (x + y, lower(z) COLLATE NOCASE DESC, x, (y) COLLATE RTRIM);
CREATE VIEW v_albums AS SELECT a.title, b.name FROM albums a JOIN artists b ON a.artist_id = b.id;
CREATE VIEW v_columns (t, p) AS SELECT title, price FROM albums;
CREATE VIEW v_with AS WITH c AS (SELECT 1 AS x) SELECT x FROM c;
CREATE VIEW v_rows AS SELECT (x, y) = (1, 2) AS same, - - x AS twice, z IS NOT x AS differs FROM plain
    WHERE x NOT IN () AND y IN (VALUES (1), (2));
CREATE TRIGGER tr_albums_price AFTER INSERT ON albums FOR EACH ROW WHEN new.price > 100 BEGIN
    UPDATE albums SET price = 100 WHERE rowid = new.rowid;
END;
CREATE TRIGGER tr_artists_name BEFORE UPDATE OF name, rating ON artists BEGIN
    SELECT RAISE(ABORT, 'no empty names') WHERE new.name = '';
END;
CREATE TRIGGER tr_plain_rows AFTER DELETE ON plain BEGIN
    INSERT INTO plain VALUES (1, 2, 3), (4, 5, 6);
    UPDATE plain SET (x, y) = (y, x) WHERE rowid = old.rowid;
END;
CREATE TRIGGER tr_v_albums INSTEAD OF DELETE ON v_albums BEGIN
    DELETE FROM albums WHERE title = old.title;
END;
