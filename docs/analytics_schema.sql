-- Hazard Run analytics events in ClickHouse (the uploader's "clickhouse" collector format).
-- `hazardrun analytics schema` prints these two statements, one per line, as clickhouse-client
-- or the HTTP interface (one statement a request) takes them; the uploader sends them itself when
-- the collector answers that the table or database does not exist.
--
-- One row per event as the game's local queue holds it. The uploader sends each event at least
-- once: a batch cut off by a crash or a lost answer is sent again, so the same id may arrive twice.
-- ReplacingMergeTree keyed by id folds such duplicates when parts merge; count exactly with
-- count(DISTINCT id) or SELECT ... FINAL.
--
-- The uploader runs: INSERT INTO hazardrun.events FORMAT JSONEachRow (with
-- input_format_skip_unknown_fields=1), one JSON object per line: {"id", "time_ms", "sink", "name",
-- "params", "install_id", "session_id", "game_version"}; params is the event's parameters as JSON
-- text (for example {"Level":3,"Tries":2}).
--
-- install_id, session_id and game_version came with version 0.1.0. A table made before then
-- takes them with (old rows read as ''):
--   ALTER TABLE hazardrun.events ADD COLUMN install_id String DEFAULT ''
--   ALTER TABLE hazardrun.events ADD COLUMN session_id String DEFAULT ''
--   ALTER TABLE hazardrun.events ADD COLUMN game_version String DEFAULT ''

CREATE DATABASE IF NOT EXISTS hazardrun;

CREATE TABLE IF NOT EXISTS hazardrun.events
(
    id           String,             -- 32 hex digits, made on the device when the event was sent
    time_ms      UInt64,             -- Unix time in milliseconds, the device's clock
    sink         String,             -- standard, progression or beacon
    name         String,             -- LevelStart, LevelCompleted__3, progression, ...
    params       String,             -- JSON object
    install_id   String DEFAULT '',  -- 32 hex digits, random, kept in the data folder
    session_id   String DEFAULT '',  -- 32 hex digits, new at every start of the game
    game_version String DEFAULT ''   -- the game's version, as `hazardrun --version` prints it
)
ENGINE = ReplacingMergeTree()
ORDER BY id;

-- Queries for an analyst: docs/services.md ("Analytics on a ClickHouse server").
