-- Marks database zvb as a demonstration database. "oxletsync --tour" plays a member's visit that
-- stores trainings and a hand entry, and refuses every database without this row: a centre's
-- database never has this table. Never load db/demo into a centre's database.
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS OxletDemoDatabase (
  Marker VARCHAR(64) NOT NULL PRIMARY KEY
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

INSERT IGNORE INTO OxletDemoDatabase (Marker) VALUES ('demo members 1001 to 1004; no real member');
