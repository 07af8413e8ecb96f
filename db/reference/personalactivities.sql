-- The seven lines of the weekly summary grid on the training status screen. The grid shows
-- the rows with ID 1 to 7 and computes every cell; Description only tells a reader of the
-- table which line is which (standard programme / custom programme).
INSERT INTO personalactivities (ID, Description) VALUES
(1, 'Weekly target / planned minutes'),
(2, 'Points from the Oxlet / recorded minutes'),
(3, 'Other points / minutes entered or from the Oxlet'),
(4, 'Points collected / active minutes'),
(5, 'Percentage of the target or plan'),
(6, 'Time in the heart-rate zone'),
(7, 'Calories (kcal)')
ON DUPLICATE KEY UPDATE Description = VALUES(Description);
