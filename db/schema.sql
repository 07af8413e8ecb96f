-- Database of the training centre as the station uses it.
CREATE DATABASE IF NOT EXISTS zvb CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
USE zvb;

CREATE TABLE IF NOT EXISTS strings (
  idstrings INT NOT NULL PRIMARY KEY,
  English  TEXT NULL,
  German   TEXT NULL,
  Dutch    TEXT NULL,
  French   TEXT NULL,
  Polish   TEXT NULL,
  Italian  TEXT NULL
) ENGINE=InnoDB;
