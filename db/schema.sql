-- Database of the training centre as the station uses it.
--
-- The station's SQL names tables in mixed case (CardioTrainings, cardioTrainings, ...), so the
-- server must run with lower_case_table_names=1; columns are matched without regard to case
-- anyway. Every statement is "IF NOT EXISTS" so that loading this file again is harmless.
-- Binary columns hold fixed little-endian layouts that the training model reads and writes.

CREATE DATABASE IF NOT EXISTS zvb CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
USE zvb;

-- Members. ID is the member number stored in the Oxlet and used everywhere as ClientID.
-- Sex: 0 male, 1 female (the same coding as VO2Coeff.Gender).
CREATE TABLE IF NOT EXISTS Clients (
  ID            INT          NOT NULL,
  FirstName     VARCHAR(64)  NULL,
  Interjection  VARCHAR(32)  NULL,        -- name particle between first and last name
  LastName      VARCHAR(64)  NULL,
  BirthDate     DATETIME     NULL,
  Sex           INT          NULL DEFAULT 0,
  PRIMARY KEY (ID)
) ENGINE=InnoDB;

-- One picture per member, any format a picture control recognises (PNG, JPEG, BMP).
CREATE TABLE IF NOT EXISTS Photos (
  idPhotos      INT          NOT NULL AUTO_INCREMENT,
  ClientID      INT          NOT NULL,
  Image         MEDIUMBLOB   NULL,
  PRIMARY KEY (idPhotos),
  UNIQUE KEY uq_photos_client (ClientID)
) ENGINE=InnoDB;

-- Device links. Status 0 = linked; Type 1 = Oxlet. An Oxlet may have more than one linked
-- row (the check-in picks the one of the member stored in the Oxlet), so SerialNr is not unique.
-- LinkType 0: the Oxlet must carry the linked member's number; otherwise the link row decides
-- (1: and the Oxlet is re-initialised for that member).
CREATE TABLE IF NOT EXISTS gadgets (
  idgadgets        INT          NOT NULL AUTO_INCREMENT,
  ClientID         INT          NOT NULL,
  SerialNr         INT          NOT NULL,
  Type             INT          NULL DEFAULT 1,
  Name             VARCHAR(45)  NULL,
  Location         INT          NULL DEFAULT 0,
  SerialStr        VARCHAR(45)  NULL,
  Linkdate         DATETIME     NULL,
  UnlinkDate       DATETIME     NULL,
  Status           INT          NOT NULL DEFAULT 0,
  hardwareVersion  VARCHAR(9)   NULL,
  SoftwareVersion  VARCHAR(9)   NULL,
  beltSerialNr     INT          NULL DEFAULT 0,
  LinkType         INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (idgadgets),
  KEY ix_gadgets_serial_status (SerialNr, Status),
  KEY ix_gadgets_client_type_status (ClientID, Type, Status)
) ENGINE=InnoDB;

-- One row per training read from an Oxlet or entered by hand. Times in seconds, points in
-- tenths of a point, Calories in tenths of a kcal.
-- EnterType: 0 read from an Oxlet, 2 entered by hand at the station, 1/3/4 other systems.
-- Two hand entries may share a start time; an Oxlet training is stored once per member and
-- start: the station checks for it inside its transaction, and the key of version 4 (below)
-- makes a second copy impossible.
CREATE TABLE IF NOT EXISTS OxletTrainings (
  idOxletTrainings INT       NOT NULL AUTO_INCREMENT,
  ClientID         INT       NOT NULL,
  TrainID          INT       NOT NULL DEFAULT 0,
  TestID           INT       NULL DEFAULT 0,
  TraindateTime    DATETIME  NULL,
  Traindate        DATE      NULL,
  TrainTime        TIME      NULL,
  Training         INT       NULL DEFAULT 0,
  Week             INT       NULL DEFAULT 0,
  HRAverage        INT       NULL DEFAULT 0,
  HRmax            INT       NULL DEFAULT 0,
  TimeLo           INT       NULL DEFAULT 0,
  TimeIn           INT       NULL DEFAULT 0,
  TimeHi           INT       NULL DEFAULT 0,
  Calories         INT       NULL DEFAULT 0,
  Units1           INT       NULL DEFAULT 0,
  Units2           INT       NULL DEFAULT 0,
  Units3           INT       NULL DEFAULT 0,
  Code1            INT       NULL DEFAULT 0,
  Code2            INT       NULL DEFAULT 0,
  Code3            INT       NULL DEFAULT 0,
  EnterType        INT       NULL DEFAULT 0,
  EnteredAt        DATETIME  NULL,
  Oxlet            INT       NULL DEFAULT 0,
  feedback         INT       NULL DEFAULT 0,
  PRIMARY KEY (idOxletTrainings),
  KEY ix_oxlettrainings_client_train (ClientID, TrainID, EnterType),
  KEY ix_oxlettrainings_client_start (ClientID, Traindate, TrainTime),
  KEY ix_oxlettrainings_start (TraindateTime),
  KEY ix_oxlettrainings_programme_start (ClientID, TrainID, TraindateTime)
) ENGINE=InnoDB;

-- Training programmes, one row per programme of a member; the member's row with the highest
-- SessionID is the current programme. FITUnits holds the counters and activity values
-- (2707, 2813 or 2825 bytes, chosen by MoreActivities).
CREATE TABLE IF NOT EXISTS CardioTrainings (
  IDcardioTrainings INT          NOT NULL AUTO_INCREMENT,
  ClientID          INT          NOT NULL,
  SessionID         INT          NOT NULL DEFAULT 0,
  ProgramGroupType  INT          NULL DEFAULT 0,
  ProgramType       INT          NULL DEFAULT 0,
  TrainType         INT          NULL DEFAULT 0,
  Calcmethod        INT          NULL DEFAULT 0,
  Coach             VARCHAR(64)  NULL,
  CardioTestID      INT          NULL DEFAULT 0,
  BaseTest          INT          NULL DEFAULT 0,
  TrainBegDate      DATETIME     NULL,
  TrainEndDate      DATETIME     NULL,
  GoalSC            DOUBLE       NULL DEFAULT 0,
  GoalSCMin         DOUBLE       NULL DEFAULT 0,
  GoalSCMax         DOUBLE       NULL DEFAULT 0,
  Weeks             INT          NULL DEFAULT 0,
  Weekdays          VARCHAR(16)  NULL,
  objective         INT          NULL DEFAULT 0,
  Weeksessions      INT          NULL DEFAULT 0,
  MoreActivities    INT          NULL DEFAULT 0,
  IniitHardware     VARCHAR(32)  NULL,      -- one character per device: '1' = rewrite it
  FITUnits          BLOB         NULL,
  PRIMARY KEY (IDcardioTrainings),
  KEY ix_cardiotrainings_client_session (ClientID, SessionID)
) ENGINE=InnoDB;

-- The custom part of a custom programme (one row per programme): weekly schedule
-- (Weeks x 11 bytes) and custom activity details (31 records of 24 bytes).
CREATE TABLE IF NOT EXISTS CustomcardioProgram (
  idCustomcardioProgram INT   NOT NULL AUTO_INCREMENT,
  ClientID              INT   NOT NULL,
  ProgramID             INT   NOT NULL,
  ShedCustomised        INT   NULL DEFAULT 0,
  CustomTVM             INT   NULL DEFAULT 0,
  Location              INT   NULL DEFAULT 0,
  weekshedule           BLOB  NULL,
  actdetails            BLOB  NULL,
  PRIMARY KEY (idCustomcardioProgram),
  UNIQUE KEY uq_customcardioprogram_client_program (ClientID, ProgramID)
) ENGINE=InnoDB;

-- Cardio tests. CardioTest holds the curves, OrigHR the heart-rate curve as first recorded,
-- VTL the heart-rate zone model. P1..P9 are questionnaire answers.
CREATE TABLE IF NOT EXISTS CardioTest (
  IDCardioTest          INT           NOT NULL AUTO_INCREMENT,
  ClientID              INT           NOT NULL,
  TestNumber            INT           NULL DEFAULT 0,
  HREditTime            DATETIME      NULL,
  UserHR                INT           NULL DEFAULT 0,
  WeightOnTestDate      DOUBLE        NULL DEFAULT 0,
  TestStart             INT           NULL DEFAULT 0,
  TestMachine           INT           NULL DEFAULT 0,
  TestStatus            INT           NULL DEFAULT 0,
  Notes                 TEXT          NULL,
  Coach                 VARCHAR(64)   NULL,
  Lap                   INT           NULL DEFAULT 0,
  Protocol              INT           NULL DEFAULT 0,
  CardioScore           DOUBLE        NULL DEFAULT 0,
  machineNr             INT           NULL DEFAULT 0,
  beltNo                INT           NULL DEFAULT 0,
  beltSerialNo          INT           NULL DEFAULT 0,
  BrandCycle            INT           NULL DEFAULT -1,
  CycleVerNo            VARCHAR(32)   NULL,
  CycleSerNo            VARCHAR(32)   NULL,
  CoachPrepared         VARCHAR(64)   NULL,
  CoachMade             VARCHAR(64)   NULL,
  CoachAnalyzed         VARCHAR(64)   NULL,
  CoachReanalyzed       VARCHAR(64)   NULL,
  CoachEdited           VARCHAR(64)   NULL,
  CoachPreparedAt       DATETIME      NULL,
  CoachMadeAt           DATETIME      NULL,
  CoachAnalyzedAt       DATETIME      NULL,
  CoachReanalyzedAt     DATETIME      NULL,
  CoachEditedAt         DATETIME      NULL,
  Warmup                INT           NULL DEFAULT 0,
  P1                    INT           NULL DEFAULT 0,
  P2                    INT           NULL DEFAULT 0,
  P3                    INT           NULL DEFAULT 0,
  P4                    INT           NULL DEFAULT 0,
  P5                    INT           NULL DEFAULT 0,
  P6                    INT           NULL DEFAULT 0,
  P7                    INT           NULL DEFAULT 0,
  P8                    INT           NULL DEFAULT 0,
  P9                    INT           NULL DEFAULT 0,
  LocDescr              VARCHAR(128)  NULL,
  Surface               INT           NULL DEFAULT 0,
  temperature           INT           NULL DEFAULT 0,
  WeatherCond1          INT           NULL DEFAULT 0,
  WeatherCond2          INT           NULL DEFAULT 0,
  ShowANLineInPrintOut  INT           NULL DEFAULT 1,
  NewWUCD               INT           NULL DEFAULT 1,
  EditDate              DATETIME      NULL,
  CardioTest            BLOB          NULL,
  OrigHR                BLOB          NULL,
  VTL                   BLOB          NULL,
  PRIMARY KEY (IDCardioTest),
  KEY ix_cardiotest_client_number (ClientID, TestNumber)
) ENGINE=InnoDB;

-- Activity coefficients per gender, age band (both ends included) and activity code.
-- SCn: percent of the deflection speed for score band n (1..13);
-- VnMin / VnMax: speeds of the zone bounds for score band n (1..12), 0 = none.
CREATE TABLE IF NOT EXISTS VO2Coeff (
  idVO2Coeff  INT     NOT NULL AUTO_INCREMENT,
  Gender      INT     NOT NULL,
  Agemin      INT     NOT NULL,
  Agemax      INT     NOT NULL,
  activity    INT     NOT NULL,
  SC1  INT NULL DEFAULT 0, SC2  INT NULL DEFAULT 0, SC3  INT NULL DEFAULT 0,
  SC4  INT NULL DEFAULT 0, SC5  INT NULL DEFAULT 0, SC6  INT NULL DEFAULT 0,
  SC7  INT NULL DEFAULT 0, SC8  INT NULL DEFAULT 0, SC9  INT NULL DEFAULT 0,
  SC10 INT NULL DEFAULT 0, SC11 INT NULL DEFAULT 0, SC12 INT NULL DEFAULT 0,
  SC13 INT NULL DEFAULT 0,
  V1Min  DOUBLE NULL DEFAULT 0, V1Max  DOUBLE NULL DEFAULT 0,
  V2Min  DOUBLE NULL DEFAULT 0, V2Max  DOUBLE NULL DEFAULT 0,
  V3Min  DOUBLE NULL DEFAULT 0, V3Max  DOUBLE NULL DEFAULT 0,
  V4Min  DOUBLE NULL DEFAULT 0, V4Max  DOUBLE NULL DEFAULT 0,
  V5Min  DOUBLE NULL DEFAULT 0, V5Max  DOUBLE NULL DEFAULT 0,
  V6Min  DOUBLE NULL DEFAULT 0, V6Max  DOUBLE NULL DEFAULT 0,
  V7Min  DOUBLE NULL DEFAULT 0, V7Max  DOUBLE NULL DEFAULT 0,
  V8Min  DOUBLE NULL DEFAULT 0, V8Max  DOUBLE NULL DEFAULT 0,
  V9Min  DOUBLE NULL DEFAULT 0, V9Max  DOUBLE NULL DEFAULT 0,
  V10Min DOUBLE NULL DEFAULT 0, V10Max DOUBLE NULL DEFAULT 0,
  V11Min DOUBLE NULL DEFAULT 0, V11Max DOUBLE NULL DEFAULT 0,
  V12Min DOUBLE NULL DEFAULT 0, V12Max DOUBLE NULL DEFAULT 0,
  PRIMARY KEY (idVO2Coeff),
  UNIQUE KEY uq_vo2coeff_band (Gender, Agemin, Agemax, activity),
  KEY ix_vo2coeff_activity (Gender, activity)
) ENGINE=InnoDB;

-- The lines of the weekly summary grid: one row per line 1..7.
CREATE TABLE IF NOT EXISTS personalactivities (
  ID           INT          NOT NULL,
  Description  VARCHAR(64)  NULL,         -- what the line shows, for people reading the table
  PRIMARY KEY (ID)
) ENGINE=InnoDB;

-- Custom activities of each location. ID is the activity identifier (1..15 are the standard
-- activities, whose names come from the translated texts; 50 is the ergometer mix); it is kept
-- in one byte on the Oxlet, so identifiers stay below 256.
CREATE TABLE IF NOT EXISTS customactivities (
  idCustomactivities  INT          NOT NULL AUTO_INCREMENT,
  ID                  INT          NOT NULL,
  Location            INT          NOT NULL DEFAULT 0,
  ActName             VARCHAR(64)  NULL,
  MachineName         VARCHAR(64)  NULL,
  InUse               BIGINT       NOT NULL DEFAULT 1,
  ShowActName         BIGINT       NULL DEFAULT 1,
  ShowMachName        BIGINT       NULL DEFAULT 0,
  LinkedAct           INT          NULL DEFAULT 0,
  PRIMARY KEY (idCustomactivities),
  UNIQUE KEY uq_customactivities_location_id (Location, ID),
  KEY ix_customactivities_id (ID)
) ENGINE=InnoDB;

-- Translated texts: one row per text id, one column per language. English is the fallback
-- and is filled for every id.
CREATE TABLE IF NOT EXISTS strings (
  idstrings INT  NOT NULL PRIMARY KEY,
  English   TEXT NULL,
  German    TEXT NULL,
  Dutch     TEXT NULL,
  French    TEXT NULL,
  Polish    TEXT NULL,
  Italian   TEXT NULL
) ENGINE=InnoDB;

-- The schema's version: the station checks it (oxletsync --check) and a release that changes
-- the tables above raises it.
CREATE TABLE IF NOT EXISTS SchemaVersion (
  Version       INT          NOT NULL,
  PRIMARY KEY (Version)
) ENGINE=InnoDB;
INSERT IGNORE INTO SchemaVersion (Version) VALUES (1);

-- Version 2: each station's heartbeat, one row per station, written by the station with its own
-- login at start, after every visit and every 5 minutes (oxletsync --status reads it). Times
-- other than UpdatedAt are the station's clock; UpdatedAt is the server's, so ages compare.
CREATE TABLE IF NOT EXISTS StationHeartbeat (
  Station          VARCHAR(64)  NOT NULL,
  ProgramVersion   VARCHAR(32)  NOT NULL,
  StartedAt        DATETIME     NOT NULL,
  UpdatedAt        DATETIME     NOT NULL,
  LastSyncAt       DATETIME     NULL,
  LastFailureAt    DATETIME     NULL,
  LastFailure      VARCHAR(255) NULL,
  ReceiverPresent  TINYINT      NOT NULL DEFAULT 0,
  PRIMARY KEY (Station)
) ENGINE=InnoDB;
INSERT IGNORE INTO SchemaVersion (Version) VALUES (2);

-- Version 3: the details screen reads a programme's trainings newest first a page at a time; this
-- index lets each page start where the last one ended, whatever the length of the history.
CREATE INDEX IF NOT EXISTS ix_oxlettrainings_programme_start ON OxletTrainings (ClientID, TrainID, TraindateTime);
INSERT IGNORE INTO SchemaVersion (Version) VALUES (3);

-- Version 4: an Oxlet training is stored once per member and start, even by two stations on two
-- nodes of a cluster, where a row lock taken on one node does not hold on another. OxletStart is
-- the start of an Oxlet row (EnterType 0) and NULL for every other row, so hand entries are not
-- touched by the key. Copies stored before the key are kept where they are (their points are in
-- the programme's counters, and the screens show them) and marked: DuplicateOf names the row
-- that stays the training's, and the key skips the marked ones. Loading this step lists them.
-- ChangeCount goes up with every save of a programme, so that every save changes the row and a
-- cluster sees two stations saving one programme as a conflict.
ALTER TABLE OxletTrainings ADD COLUMN IF NOT EXISTS DuplicateOf INT NULL DEFAULT NULL;
SELECT 'duplicate Oxlet training, kept and marked' AS Note, d.idOxletTrainings, d.ClientID, d.Traindate,
       d.TrainTime, k.Kept AS DuplicateOf
  FROM OxletTrainings d
  JOIN (SELECT ClientID, Traindate, TrainTime, MIN(idOxletTrainings) AS Kept FROM OxletTrainings
         WHERE EnterType = 0 AND DuplicateOf IS NULL
         GROUP BY ClientID, Traindate, TrainTime HAVING COUNT(*) > 1) k
    ON d.ClientID = k.ClientID AND d.Traindate = k.Traindate AND d.TrainTime = k.TrainTime
 WHERE d.EnterType = 0 AND d.DuplicateOf IS NULL AND d.idOxletTrainings <> k.Kept;
UPDATE OxletTrainings d
  JOIN (SELECT ClientID, Traindate, TrainTime, MIN(idOxletTrainings) AS Kept FROM OxletTrainings
         WHERE EnterType = 0 AND DuplicateOf IS NULL
         GROUP BY ClientID, Traindate, TrainTime HAVING COUNT(*) > 1) k
    ON d.ClientID = k.ClientID AND d.Traindate = k.Traindate AND d.TrainTime = k.TrainTime
   SET d.DuplicateOf = k.Kept
 WHERE d.EnterType = 0 AND d.DuplicateOf IS NULL AND d.idOxletTrainings <> k.Kept;
ALTER TABLE OxletTrainings ADD COLUMN IF NOT EXISTS OxletStart DATETIME
  AS (IF(EnterType = 0 AND DuplicateOf IS NULL, TIMESTAMP(Traindate, TrainTime), NULL)) VIRTUAL;
CREATE UNIQUE INDEX IF NOT EXISTS ux_oxlettrainings_oxlet_start ON OxletTrainings (ClientID, OxletStart);
ALTER TABLE CardioTrainings ADD COLUMN IF NOT EXISTS ChangeCount INT NOT NULL DEFAULT 0;
INSERT IGNORE INTO SchemaVersion (Version) VALUES (4);
