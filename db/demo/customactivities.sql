-- Custom activities of the demo centre (location 1) and of a second location, so that the
-- station's filter by location and by "in use" has something to leave out. Identifiers 1 to 15
-- are the standard activities (their names come from the translated texts), 50 is the
-- ergometer mix; the others are this centre's own.
SET NAMES utf8mb4;

INSERT INTO customactivities (Location, ID, ActName, MachineName, InUse, ShowActName, ShowMachName, LinkedAct) VALUES
(1, 1,  'Running',          '',               1, 1, 0, 0),
(1, 2,  'Cycling',          'Spinning bike',  1, 1, 1, 0),
(1, 20, 'Rowing ergometer', 'Rower 2',        1, 1, 1, 5),
(1, 21, 'Treadmill',        'Treadmill 3',    1, 1, 1, 1),
(1, 22, 'Strength circuit', '',               1, 1, 0, 0),
(1, 23, 'Stepper',          'Stepper 1',      0, 1, 1, 0),
(1, 50, 'Ergo - Mix',       '',               1, 1, 0, 0),
(2, 1,  'Running',          '',               1, 1, 0, 0),
(2, 30, 'Outdoor bootcamp', '',               1, 1, 0, 0)
ON DUPLICATE KEY UPDATE ActName = VALUES(ActName), MachineName = VALUES(MachineName), InUse = VALUES(InUse),
  ShowActName = VALUES(ShowActName), ShowMachName = VALUES(ShowMachName), LinkedAct = VALUES(LinkedAct);
