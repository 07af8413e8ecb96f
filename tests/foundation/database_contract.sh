#!/usr/bin/env bash
# Checks db/ against what the station runs on it, on the private test server:
#  - schema, reference rows and demo rows load again and again without error or duplicates;
#  - the station's own SQL texts (mixed-case table names, named columns) run as they are written,
#    reads with the master login and writes with the local login, blobs kept byte for byte;
#  - the logins may do what the station does and nothing more;
#  - every text id the screens use is there in all six languages, with the same "%s" slots;
#  - every demo Oxlet is found by the check-in lookup and leads to a member with a photo.
# Needs OXLET_TEST_DB_DIR (a folder where "scripts/db start" runs a server).
set -euo pipefail

root=${OXLET_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
dir=${OXLET_TEST_DB_DIR:?OXLET_TEST_DB_DIR must name the private server folder}
# shellcheck disable=SC1091
. "$dir/conn.env"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
root_sql() { mariadb --no-defaults -S "$socket" -u root -N -B zvb -e "$1"; }
# The station's two logins over TCP, as the station connects; the password goes through the
# environment so that it never shows in a process list.
master_sql() { MYSQL_PWD=$master_password mariadb --no-defaults -h 127.0.0.1 -P "$port" -u zvb_manager_zvb -N -B zvb -e "$1"; }
local_sql() { MYSQL_PWD=$local_password mariadb --no-defaults -h 127.0.0.1 -P "$port" -u zvb_manager -N -B zvb -e "$1"; }
expect() { # expect NAME ACTUAL WANTED
  [ "$2" = "$3" ] || fail "$1: got '$2', want '$3'"
}

# Leave the shared test database as every other test expects it: schema and reference rows only.
trap '"$root/scripts/db" reset "$dir" >/dev/null' EXIT

# --- loading twice changes nothing -------------------------------------------------------
"$root/scripts/db" reset "$dir"
"$root/scripts/db" demo "$dir" >/dev/null
counts_sql="SELECT CONCAT_WS(' ', (SELECT COUNT(*) FROM strings), (SELECT COUNT(*) FROM personalactivities),
  (SELECT COUNT(*) FROM Clients), (SELECT COUNT(*) FROM Photos), (SELECT COUNT(*) FROM gadgets),
  (SELECT COUNT(*) FROM customactivities))"
first=$(root_sql "$counts_sql")
mariadb --no-defaults -S "$socket" -u root < "$root/db/schema.sql"
for f in "$root"/db/reference/*.sql "$root"/db/demo/*.sql; do
  mariadb --no-defaults -S "$socket" -u root zvb < "$f"
done
expect "row counts after loading everything a second time" "$(root_sql "$counts_sql")" "$first"
"$root/scripts/db" reset "$dir"
"$root/scripts/db" reset "$dir"
"$root/scripts/db" demo "$dir" >/dev/null
expect "row counts after two resets" "$(root_sql "$counts_sql")" "$first"

# --- the station's reads, as written, with the master login ------------------------------
reads=(
  "select * from gadgets Where SerialNr = 7300451 AND Status = 0"
  "Select * FROM Clients Where ID = 1001"
  "Select Image from Photos Where ClientID = 1001"
  "Select * FROM cardioTrainings Where ClientID= 1001 ORDER BY ClientID, SessionID"
  "select * from CardioTrainings"
  "Select * FROM CustomcardioProgram Where ClientID = 1001 and programID = 1"
  "select * from cardiotest"
  "Select * FROM CardioTest Where idcardiotest = 1"
  "Select * FROM CardioTest Where idCardioTest = 1 ORDER BY ClientID, TestNumber"
  "Select * FROM OxletTrainings Where ClientID= 1001 AND TrainID= 1 ORDER BY TraindateTime"
  "Select * FROM OxletTrainings Where ClientID= 1001 AND TrainID= 1 AND EnterType = 2"
  "Select iDOxletTrainings FROM OxletTrainings Where ClientID = 1001 And Traindate = '2025-03-01'  AnD TrainTime = '18:30:00'"
  "Select  * FROM VO2Coeff Where Gender = 1 AND 40 >= Agemin and 40 <= Agemax "
  "Select * FROM VO2Coeff Where Gender = 1 AND 40 >= Agemin and 40 <= Agemax And activity =4"
  "SELECT SC1, SC13, V1Min, V12Min, V1Max, V12Max FROM VO2Coeff"
  "SELECT idstrings, English, German, Dutch, French, Polish, Italian FROM strings ORDER BY idstrings"
  "SELECT ID FROM personalactivities WHERE ID <= 7"
  "SELECT idgadgets, ClientID, SerialNr, Type, Name, Location, SerialStr, Linkdate, UnlinkDate, Status,
          Hardwareversion, Softwareversion, BeltSerialNr, LinkType FROM gadgets ORDER BY ClientID, Type, Status"
  "SELECT idCustomactivities, ID, Location, ActName, MachineName, InUse, ShowActName, ShowMachName, LinkedAct
     FROM customactivities WHERE InUse=1 AND Location = 1 ORDER BY Location, ID"
)
for sql in "${reads[@]}"; do
  master_sql "$sql" >/dev/null 2>"$dir/contract.err" || fail "master login cannot run: $sql ($(cat "$dir/contract.err"))"
done
expect "gadgets row found by the check-in lookup" \
  "$(master_sql "select ClientID from gadgets Where SerialNr = 7300451 AND Status = 0")" "1001"

# --- the station's writes, with the local login; blobs must come back unchanged ------------
# Programmes are made by the centre's staff, not by the station: this one comes in as root.
root_sql "INSERT INTO CardioTrainings (ClientID, SessionID, ProgramGroupType, ProgramType, TrainType, Calcmethod,
             Coach, CardioTestID, BaseTest, TrainBegDate, TrainEndDate, GoalSC, GoalSCMin, GoalSCMax, Weeks, Weekdays,
             objective, Weeksessions, MoreActivities, IniitHardware, FITUnits)
           VALUES (1001, 1, 1, 2, 1, 0, 'contract', 0, 0, '2025-03-01', '2025-05-24', 3.5, 3.0, 4.0, 12, '0000000',
             0, 3, 90, '10', UNHEX(REPEAT('00FF7F80', 706)))"
prog=$(root_sql "SELECT MAX(IDcardioTrainings) FROM CardioTrainings WHERE ClientID = 1001")
local_sql "UPDATE cardioTrainings SET cardioTestID = 7, IniitHardware = '00', GoalSC = 3.25,
             FITUnits = UNHEX(CONCAT(REPEAT('A55A', 1412), '01')) WHERE IDcardioTrainings = $prog" \
  || fail "local login cannot save a programme"
expect "FITUnits of the largest layout (2825 bytes) kept" \
  "$(root_sql "SELECT CONCAT(LENGTH(FITUnits), ' ', HEX(RIGHT(FITUnits, 3)), ' ', CardioTestID, ' ', GoalSC) FROM CardioTrainings WHERE IDcardioTrainings = $prog")" \
  "2825 A55A01 7 3.25"
local_sql "INSERT INTO CustomcardioProgram (ClientID, ProgramID, ShedCustomised, CustomTVM, Location, weekshedule, actdetails)
           VALUES (1001, $prog, 1, 0, 1, UNHEX(REPEAT('00030130190000141414', 24)), UNHEX(REPEAT('00', 744)))" \
  || fail "local login cannot add the custom part of a programme"
expect "blob lengths of the custom part" \
  "$(root_sql "SELECT CONCAT(LENGTH(weekshedule), ' ', LENGTH(actdetails)) FROM CustomcardioProgram WHERE ProgramID = $prog")" "240 744"
local_sql "INSERT INTO OxletTrainings (ClientID, TrainID, TestID, TraindateTime, Traindate, TrainTime, Training, Week,
             HRAverage, HRmax, TimeLo, TimeIn, TimeHi, Calories, Units1, Units2, Units3, Code1, Code2, Code3,
             EnterType, EnteredAt, Oxlet, feedback)
           VALUES (1001, $prog, 7, '2025-03-01 18:30:00', '2025-03-01', '18:30:00', 3, 1, 131, 162, 300, 2400, 120,
             3500, 57, 12, 0, 1, 4, 0, 0, NOW(), 7300451, 0)" || fail "local login cannot store a training"
expect "a stored training is found by the duplicate check" \
  "$(master_sql "Select COUNT(iDOxletTrainings) FROM OxletTrainings Where ClientID = 1001 And Traindate = '2025-03-01'  AnD TrainTime = '18:30:00'")" "1"
local_sql "DELETE FROM OxletTrainings WHERE ClientID = 1001 AND TrainID = $prog" || fail "local login cannot delete a training"
local_sql "UPDATE gadgets SET hardwareVersion = '255.255', SoftwareVersion = '2.17', beltSerialNr = 40213
           WHERE SerialNr = 7300451 AND Status = 0 AND ClientID = 1001" || fail "local login cannot update a device link"
expect "versions of at most 9 characters fit" \
  "$(root_sql "SELECT CONCAT(hardwareVersion, ' ', SoftwareVersion, ' ', beltSerialNr) FROM gadgets WHERE SerialNr = 7300451")" "255.255 2.17 40213"

# --- nothing more than the station does ----------------------------------------------------
# Each statement must be refused to both logins (error 1142 or 1044: command denied).
denied=(
  "INSERT INTO Clients (ID, LastName) VALUES (990001, 'x')"
  "UPDATE Clients SET LastName = 'x' WHERE ID = 1001"
  "DELETE FROM Photos WHERE ClientID = 1001"
  "INSERT INTO gadgets (ClientID, SerialNr, Type, Status) VALUES (1001, 990001, 1, 0)"
  "DELETE FROM gadgets WHERE SerialNr = 7300451"
  "UPDATE OxletTrainings SET Training = 1 WHERE ClientID = 1001"
  "INSERT INTO CardioTrainings (ClientID, SessionID) VALUES (1001, 99)"
  "DELETE FROM CardioTrainings WHERE ClientID = 1001"
  "DELETE FROM CustomcardioProgram WHERE ClientID = 1001"
  "INSERT INTO CardioTest (ClientID, TestNumber) VALUES (1001, 99)"
  "UPDATE strings SET English = 'x' WHERE idstrings = 16"
  "DELETE FROM StationHeartbeat"
  "UPDATE SchemaVersion SET Version = 1"
  "CREATE TABLE contract_probe (id INT)"
  "DROP TABLE VO2Coeff"
  "ALTER TABLE Clients ADD COLUMN probe INT"
)
for sql in "${denied[@]}"; do
  for login in local_sql master_sql; do
    if out=$($login "$sql" 2>&1); then
      fail "$login may run what the station never does: $sql"
    else
      case "$out" in *"ERROR 1142"*|*"ERROR 1044"*) ;; *) fail "$login: $sql failed otherwise than denied: $out" ;; esac
    fi
  done
done

# --- translated texts ----------------------------------------------------------------------
# Every text id the screens, the summary lines and the activity names ask for.
used_ids="16 71 96 120 163 188 215 216 217 218 219 220 221 222 223 224 225 227 233 242 243 244 245 372
442 443 444 445 446 447 448 454 478 479 480 481 482 483 484 485 489 490 491 492 493 494 495 496 497 498
499 500 502 517 541 579 689 694 832 833 834 835 836 853 854 855 856 857 858 859 861 862 863 864 865 866
867 868 869 870 871 881 882 883 884 885 886 887 888 889 890 891 892 893 894 895 896 897 898 899 900 901
902 903 909 1081 1082 1093 1268 1274 1275 1276 1277 1278 1280 1281 1315 1316 1317 1326 1330 1331 1332
1383 1384 1385 1391 1431 1446 1556 1557 1558 1593 1700 1701 1702 1703 1704 1720 1721 1730 1731 1732
1740 1741 1742 1743 1744 1745 1746 1747 1748 1770 1771 1772 1773 1774 1775 1776 1777 1778 1779 1790 1791"
present=" $(root_sql "SELECT idstrings FROM strings" | tr '\n' ' ') "
for id in $used_ids; do
  case "$present" in *" $id "*) ;; *) fail "text id $id is missing from strings" ;; esac
done
for lang in English German Dutch French Polish Italian; do
  empty=$(root_sql "SELECT GROUP_CONCAT(idstrings) FROM strings WHERE $lang IS NULL OR TRIM($lang) = ''")
  [ "$empty" = "NULL" ] || fail "empty $lang text for ids $empty"
  # A format text must offer the same one slot in every language, or the station shows "%s" or
  # drops the member's name.
  slots=$(root_sql "SELECT GROUP_CONCAT(idstrings) FROM strings
                    WHERE LENGTH($lang) - LENGTH(REPLACE($lang, '%s', '')) <> LENGTH(English) - LENGTH(REPLACE(English, '%s', ''))")
  [ "$slots" = "NULL" ] || fail "$lang texts whose %s slots differ from English: $slots"
done
# Format texts the station fills with one argument.
for id in 871 884 1330 1331 1332 1701 1771 1773 1774 1775 1790; do
  expect "text $id holds one %s" "$(root_sql "SELECT (LENGTH(English) - LENGTH(REPLACE(English, '%s', ''))) / 2 FROM strings WHERE idstrings = $id")" "1.0000"
done

# --- demo members ------------------------------------------------------------------------
for n in 1 2 3 4; do
  serial=$((7300450 + n)) member=$((1000 + n))
  expect "check-in lookup of Oxlet $serial" \
    "$(master_sql "select GROUP_CONCAT(ClientID) from gadgets Where SerialNr = $serial AND Status = 0")" "$member"
  expect "member $member with a PNG photo" \
    "$(master_sql "Select CONCAT(c.ID, ' ', HEX(LEFT(p.Image, 8))) FROM Clients c JOIN Photos p ON p.ClientID = c.ID Where c.ID = $member")" \
    "$member 89504E470D0A1A0A"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "database contract holds"
