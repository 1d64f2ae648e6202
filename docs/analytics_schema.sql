-- Hazard Run analytics events in ClickHouse (the uploader's "clickhouse" collector format).
-- One row per event as the game's local queue holds it. The uploader sends each event at least
-- once: a batch cut off by a crash or a lost answer is sent again, so the same id may arrive twice.
-- ReplacingMergeTree keyed by id folds such duplicates when parts merge; count exactly with
-- count(DISTINCT id) or SELECT ... FINAL.
--
-- The uploader runs: INSERT INTO hazardrun.events FORMAT JSONEachRow
-- with one JSON object per line: {"id", "time_ms", "sink", "name", "params"}; params is the
-- event's parameters as JSON text (for example {"Level":3,"Tries":2}).

CREATE DATABASE IF NOT EXISTS hazardrun;

CREATE TABLE IF NOT EXISTS hazardrun.events
(
    id      String,  -- 32 hex digits, made on the device when the event was sent
    time_ms UInt64,  -- Unix time in milliseconds, the device's clock
    sink    String,  -- standard, progression or beacon
    name    String,  -- LevelStart, LevelCompleted__3, progression, ...
    params  String   -- JSON object
)
ENGINE = ReplacingMergeTree()
ORDER BY id;

-- Per level, as `hazardrun analytics report` counts it from the local queue (18.16 has
-- visitParamExtractInt; later versions also JSONExtractInt):
-- SELECT visitParamExtractInt(params, 'Level') AS level,
--        uniqExactIf(id, name = 'LevelStart')     AS starts,
--        uniqExactIf(id, name = 'LevelCompleted') AS completions,
--        uniqExactIf(id, name = 'LevelFailed')    AS failures
-- FROM hazardrun.events WHERE sink = 'standard' GROUP BY level ORDER BY level;
