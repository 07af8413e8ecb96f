#!/usr/bin/env python3
"""The reliability campaign's driver (started by scripts/reliability, which builds what it needs).

Runs the real `oxletsync --sync-once` against tarnwave-sim and a private MariaDB server under
faults placed exactly (simulator triggers on the frame that opens a step, database holds),
checks the database and the Oxlet after each case against what the scenario's trainings and the
programme call for (worked out here, not taken from the station), runs many stations at once
against one server, runs the fuzzers for a bounded time, and writes docs/reliability.md (only a
whole run does; other runs write their report beside their logs).
Only the standard library; only 127.0.0.1 and Unix sockets.
"""
import argparse
import datetime
import glob
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("BUILD_DIR", os.path.join(ROOT, "build"))
if not os.path.isabs(BUILD):
    BUILD = os.path.join(ROOT, BUILD)
SIM = os.path.join(BUILD, "simulator", "tarnwave-sim")
STATION = os.path.join(BUILD, "station", "oxletsync")
HAND_ENTRY = os.path.join(BUILD, "tests", "support", "hand-entry", "oxlet-hand-entry")
MEMBER = 1001
RUN_TIMEOUT = 150  # seconds a single --sync-once may take before it counts as a hang
DB_HOLD = 3  # seconds the database points hold the station inside its transaction
NEW_START = "2026-11-02"  # the programme's start day in the erase cases (the Oxlet holds 2026-10-19)

children = []  # Popen objects this script started (killed by pid at exit)
stopped_pids = set()  # processes this script sent SIGSTOP (continued at exit)
work = None
logdir = None
db_started = False
db_sock = None  # the server the checks read: None = the private single server
causal = False  # reads wait for the node to have applied every commit the cluster ordered before
cluster_dir = None  # the private Galera cluster of a --cluster run


def log(*a):
    print(*a, flush=True)


# ------------------------------------------------------------------------------- clean-up
def cleanup():
    for pid in list(stopped_pids):
        try:
            os.kill(pid, signal.SIGCONT)
        except OSError:
            pass
    if cluster_dir and os.path.isdir(cluster_dir):
        subprocess.run([os.path.join(ROOT, "scripts", "cluster"), "stop", cluster_dir], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(cluster_dir, ignore_errors=True)
    # Stations and simulators first, then the server (shut down cleanly), then anything left.
    for p in children:
        if p.poll() is None and "mariadbd" not in str(p.args[0]):
            try:
                p.kill()
                p.wait(5)
            except Exception:
                pass
    if db_started and work:
        subprocess.run([os.path.join(ROOT, "scripts", "db"), "stop", work], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        db_pid = read_db_pid()
        if db_pid:
            try:
                os.kill(db_pid, signal.SIGKILL)
            except OSError:
                pass
    for p in children:
        if p.poll() is None:
            try:
                p.kill()
                p.wait(5)
            except Exception:
                pass
    if work and os.path.isdir(work):
        shutil.rmtree(work, ignore_errors=True)


def on_signal(sig, _frame):
    log(f"reliability: signal {sig}, cleaning up")
    cleanup()
    os._exit(130)


# ------------------------------------------------------------------------------- database
def conn():
    env = {}
    with open(os.path.join(work, "conn.env")) as f:
        for line in f:
            k, _, v = line.strip().partition("=")
            env[k] = v
    return env


def sock():
    return db_sock or os.path.join(work, "mysqld.sock")


def sql(query, db="zvb", timeout=60, wait_causal=True):
    if causal and wait_causal:
        query = "SET SESSION wsrep_sync_wait=1; " + query
    r = subprocess.run(["mariadb", "--no-defaults", "--connect-timeout=10", "-S", sock(), "-u", "root", "-N", "-B",
                        db, "-e", query], capture_output=True, text=True, timeout=timeout)
    if r.returncode != 0:
        raise RuntimeError(f"sql failed: {query}: {r.stderr.strip()}")
    return [line.split("\t") for line in r.stdout.splitlines()]


def read_db_pid():
    try:
        with open(os.path.join(work, "mariadbd.pid")) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def db_ping():
    return subprocess.run(["mariadb-admin", "--no-defaults", "-S", sock(), "-u", "root",
                           "ping"], capture_output=True).returncode == 0


def db_setup():
    global db_started
    sh = os.path.join(ROOT, "scripts", "db")
    subprocess.run([sh, "start", work], check=True, stdout=subprocess.DEVNULL)
    db_started = True
    subprocess.run([sh, "reset", work], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([sh, "demo", work], check=True, stdout=subprocess.DEVNULL)
    env = dict(os.environ, BUILD_DIR=BUILD)
    subprocess.run([os.path.join(ROOT, "station", "model", "tools", "load-demo-data"), work], check=True,
                   stdout=subprocess.DEVNULL, env=env)
    with open(os.path.join(work, "baseline.sql"), "w") as f:
        subprocess.run(["mariadb-dump", "--no-defaults", "-S", os.path.join(work, "mysqld.sock"), "-u", "root",
                        "zvb"], check=True, stdout=f)
    # Every case starts from this dump: an empty one would make every case start from nothing.
    with open(os.path.join(work, "baseline.sql"), "rb") as f:
        dump = f.read()
    if not all(re.search(rb"INSERT INTO `" + t + rb"` VALUES", dump, re.I) for t in (b"CardioTrainings", b"Clients")):
        raise RuntimeError("the demo database dump holds no programme or no member: nothing to run against")
    programme()


def db_restore():
    with open(os.path.join(work, "baseline.sql")) as f:
        subprocess.run(["mariadb", "--no-defaults", "-S", os.path.join(work, "mysqld.sock"), "-u", "root", "zvb"],
                       check=True, stdin=f)


def db_restart():
    """Starts mariadbd again with the same my.cnf (same port), after a kill."""
    pid = read_db_pid()
    if pid:
        for _ in range(100):
            try:
                os.kill(pid, 0)
            except OSError:
                break
            time.sleep(0.05)
    extra = ["--user=root"] if os.getuid() == 0 else []
    p = subprocess.Popen(["mariadbd", f"--defaults-file={os.path.join(work, 'my.cnf')}"] + extra,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    children.append(p)
    t0 = time.time()
    while time.time() - t0 < 60:
        if db_ping():
            return time.time() - t0
        time.sleep(0.1)
    raise RuntimeError("mariadbd did not come back")


# ------------------------------------------------------------------------------- the programme record
# Fields of the FITUnits column used here: name -> (offset in the base layout, count, size). The
# 'U' and 'Z' layouts (MoreActivities 85 and 90) hold 18 more bytes of activity values before
# every field from offset 168 on.
FIT_FIELDS = {
    "collected": (234, 12, 4),  # all points per week
    "per_activity": (282, 12, 4),  # slots: code - 1 from the Oxlet, the week from hand entries
    "pw_points": (333, 12, 2),  # Oxlet points per week
    "pw_act_week": (357, 23 * 12, 4),  # Oxlet points per activity (1..23) and week
    "pw_per_act": (1461, 23, 2),  # Oxlet points per activity
    "act_week": (1507, 23 * 12, 4),  # all points per activity and week
    "calories": (2611, 12, 4),  # tenths of a kcal per week
    "time_in_zone": (2659, 12, 4),  # seconds per week
}
PER_WEEK = ("collected", "pw_points", "calories", "time_in_zone")


def real6(b):
    """The 6-byte real: exponent byte (bias 129, 0 = zero), 39-bit mantissa, sign in the top bit."""
    if len(b) < 6 or b[0] == 0:
        return 0.0
    mantissa = int.from_bytes(bytes(b[1:5]) + bytes([b[5] & 0x7F]), "little")
    value = (1 + mantissa / 2 ** 39) * 2.0 ** (b[0] - 129)
    return -value if b[5] & 0x80 else value


def programme():
    rows = sql("SELECT IDcardioTrainings, COALESCE(MoreActivities,0), HEX(FITUnits), "
               "DATE_FORMAT(TrainBegDate,'%Y-%m-%d'), COALESCE(IniitHardware,''), COALESCE(Weeksessions,0), "
               "COALESCE(ProgramGroupType,0), COALESCE(ProgramType,0), COALESCE(TrainType,0), "
               "COALESCE(NULLIF(BaseTest,0), CardioTestID) FROM CardioTrainings "
               f"WHERE ClientID={MEMBER} ORDER BY SessionID DESC LIMIT 1")
    if not rows:
        raise RuntimeError(f"member {MEMBER} has no programme in the database")
    r = rows[0]
    marker = int(r[1]) & 0xFF
    data = bytes.fromhex(r[2]) if r[2] and r[2] != "NULL" else b""
    shift = 18 if marker in (85, 90) else 0

    def ints(offset, count, size, moved=True):
        out = []
        for i in range(count):
            o = offset + (shift if moved else 0) + i * size
            out.append(int.from_bytes(data[o:o + size], "little", signed=(size == 4)) if o + size <= len(data) else 0)
        return out

    group, ptype, ttype = int(r[6]), int(r[7]), int(r[8])
    p = {"id": int(r[0]), "marker": marker, "start": r[3], "rewrite": r[4], "weeksessions": int(r[5]),
         "custom": group == 1 and ptype in (2, 3) and ttype in (0, 1), "test": int(r[9] or 0),
         "targets": ints(120, 12, 4, moved=False),
         "value10": [real6(data[168 + 6 * i:174 + 6 * i]) for i in range(14 if shift else 11)],
         "value6": [real6(data[2725 + 6 * i:2731 + 6 * i]) for i in range(14)] if shift else [],
         "pw_activities": list(data[330 + shift:333 + shift])}
    for name, (offset, count, size) in FIT_FIELDS.items():
        p[name] = ints(offset, count, size)
    return p


def snapshot():
    maxid = int(sql("SELECT COALESCE(MAX(idOxletTrainings),0) FROM OxletTrainings")[0][0])
    return {"maxid": maxid, "prog": programme()}


ROW_COLUMNS = ["idOxletTrainings", "DATE_FORMAT(TraindateTime,'%Y-%m-%d %H:%i:%s')", "EnterType", "TrainID",
               "ClientID", "Training", "Week", "HRAverage", "HRmax", "TimeLo", "TimeIn", "TimeHi", "Calories",
               "Units1", "Units2", "Units3", "Code1", "Code2", "Code3",
               "DATE_FORMAT(Traindate,'%Y-%m-%d')", "TIME_FORMAT(TrainTime,'%H:%i:%s')"]
ROW_KEYS = ["id", "start", "enter", "train", "client", "number", "week", "hr_avg", "hr_max", "time_below", "time_in",
            "time_above", "calories", "units1", "units2", "units3", "code1", "code2", "code3", "date", "time"]


def new_rows(base):
    cols = ", ".join(c if c.startswith(("DATE", "TIME")) else f"COALESCE({c},0)" for c in ROW_COLUMNS)
    out = []
    for r in sql(f"SELECT {cols} FROM OxletTrainings WHERE idOxletTrainings > {base['maxid']} ORDER BY 1"):
        row = dict(zip(ROW_KEYS, r))
        for k in ROW_KEYS:
            if k not in ("start", "date", "time"):
                row[k] = int(row[k])
        out.append(row)
    return out


def new_oxlet(scenario):
    """Software 2.9 and later: the new layouts, energy in whole kcal."""
    major, _, minor = scenario["oxlet"].get("software_version", "2.9").partition(".")
    return int(major) * 10 + int(minor or 0) >= 29


def expected_row(t, prog, scenario, check_week):
    """The row a training of the scenario must become, written out from the training itself."""
    acts = (t.get("activities") or [])[:3] + [{}] * 3
    energy = t.get("energy", 0)
    row = {"start": t["start"], "enter": 0, "train": prog["id"], "client": MEMBER, "number": t.get("number", 0),
           "hr_avg": t.get("hr_avg", 0), "hr_max": t.get("hr_max", 0), "time_below": t.get("time_below", 0),
           "time_in": t.get("time_in", 0), "time_above": t.get("time_above", 0),
           "calories": energy * 10 if new_oxlet(scenario) else energy,
           "date": t["start"][:10], "time": t["start"][11:]}
    for j in range(3):
        row[f"units{j + 1}"] = acts[j].get("points", 0)
        row[f"code{j + 1}"] = acts[j].get("code", 0)
    if check_week:
        row["week"] = t.get("week", 0)
    return row


def zero_counters():
    return {name: [0] * count for name, (_, count, _) in FIT_FIELDS.items()}


def credit_of(trainings, prog, scenario, in_programme_from=None):
    """What these trainings of the scenario credit to the programme, by the rules of registering
    Oxlet trainings; worked out here from the trainings, not read from the station. Returns
    (counters, total tenths, codes whose per-activity counters are not checked)."""
    c = zero_counters()
    unchecked = set()
    total = 0
    for t in trainings:
        if in_programme_from and t["start"][:10] < in_programme_from:
            continue  # dated before the programme's first day: earns nothing
        w = t.get("week", 0)
        if not 1 <= w <= 12:
            continue
        for a in (t.get("activities") or [])[:3]:
            code, pts = a.get("code", 0), a.get("points", 0)
            if pts <= 0 or code == 0:
                continue
            total += pts
            c["pw_points"][w - 1] += pts
            if not prog["custom"]:
                c["collected"][w - 1] += pts
            if code > 23:
                # A station activity beyond the 23 of the programme's tables: it counts in the week
                # totals; which activity column it lands in is the station's mapping.
                unchecked.add(code)
                continue
            c["pw_act_week"][(code - 1) * 12 + w - 1] += pts
            c["pw_per_act"][code - 1] += pts
            if 2 <= code <= 13:
                c["per_activity"][code - 2] += pts
            c["act_week"][(code - 1) * 12 + w - 1] += pts
        energy = t.get("energy", 0)
        if energy:
            c["calories"][w - 1] += energy * 10 if new_oxlet(scenario) else energy
        if t.get("time_in", 0):
            c["time_in_zone"][w - 1] += t["time_in"]
    return c, total, unchecked


def add_counters(a, b):
    return {k: [x + y for x, y in zip(a[k], b[k])] for k in a}


def compare_counters(base_prog, prog, want, exact_weeks, unchecked):
    """Problems where the programme's counters did not grow by `want`. Without exact_weeks (the
    erase set-up, where the Oxlet's own week numbers belong to the old programme) the per-week
    fields are compared as totals and the per-activity fields per activity over all weeks."""
    problems = []
    for name in FIT_FIELDS:
        got = [a - b for a, b in zip(prog[name], base_prog[name])]
        exp = want[name]
        if unchecked and name in ("pw_act_week", "act_week", "pw_per_act", "per_activity"):
            continue  # an activity beyond the 23: its column is the station's mapping; the week totals hold it
        if not exact_weeks and name in ("pw_act_week", "act_week"):
            got = [sum(got[a * 12:(a + 1) * 12]) for a in range(23)]
            exp = [sum(exp[a * 12:(a + 1) * 12]) for a in range(23)]
        elif not exact_weeks and name in PER_WEEK:
            got, exp = [sum(got)], [sum(exp)]
        if got != exp:
            diff = [(i, g, e) for i, (g, e) in enumerate(zip(got, exp)) if g != e][:3]
            problems.append(f"{name} grew by {sum(got)} (first differences index/got/want {diff}), "
                            f"the scenario's trainings credit {sum(exp)}")
    return problems


def check_db(base, setup, final):
    """Checks the database against the set-up's scenario. setup: scenario, trainings (the Oxlets'
    trainings, all stations together), left (those still on the Oxlets), exact_weeks, prog0.
    Returns (problems, Oxlet rows stored, credit tenths of the stored trainings, duplicates)."""
    problems = []
    rows = new_rows(base)
    prog = programme()
    ox = [r for r in rows if r["enter"] == 0]
    by_start = {}
    for t in setup["trainings"]:
        by_start.setdefault(t["start"], t)
    seen = {}
    for r in ox:
        seen.setdefault(r["start"], []).append(r)
    dup = sum(len(v) - 1 for v in seen.values())
    if dup:
        problems.append(f"{dup} training(s) stored twice")
    unexpected = sorted(s for s in seen if s not in by_start)
    if unexpected:
        problems.append(f"rows that match no training of the Oxlet: {unexpected[:3]}")
    mismatched = []
    for start, rs in seen.items():
        t = by_start.get(start)
        if t is None:
            continue
        want = expected_row(t, prog, setup["scenario"], setup["exact_weeks"])
        for r in rs:
            bad = {k: (r[k], v) for k, v in want.items() if r[k] != v}
            if bad:
                mismatched.append(f"{start}: " + ", ".join(f"{k} {g} not {v}" for k, (g, v) in list(bad.items())[:4]))
    if mismatched:
        problems.append(f"{len(mismatched)} row(s) differ from their training: {'; '.join(mismatched[:2])}")
    missing = [s for s in by_start if s not in seen]
    lost = [s for s in missing if s not in set(setup["left"])]
    if lost:
        problems.append(f"{len(lost)} training(s) neither stored nor on the Oxlet (lost)")
    if final and missing:
        problems.append(f"{len(missing)} training(s) not stored after the healthy run")
    stored = [by_start[s] for s in seen if s in by_start]
    want, total, unchecked = credit_of(stored, prog, setup["scenario"], setup.get("in_programme_from"))
    hands = [r for r in rows if r["enter"] == 2]
    if hands:
        want = add_counters(want, hand_credit(hands, setup["prog0"]))
    problems += compare_counters(base["prog"], prog, want, setup["exact_weeks"], unchecked)
    return problems, len(ox), total, dup


def hand_credit(rows, prog):
    """What hand entries credit: minutes times the activity's value per minute (the programme's
    ten-minute value / 10), to the week's collected points, slot 'week' of the per-activity
    counter and the activity's week. The minutes come from the entry's own record."""
    c = zero_counters()
    for r in rows:
        w = min(max(r["week"], 1), 12)
        for j in (1, 2, 3):
            code, units = r[f"code{j}"], r[f"units{j}"]
            if not code:
                continue
            c["collected"][w - 1] += units
            c["per_activity"][w - 1] += units
            if code <= 23:
                c["act_week"][(code - 1) * 12 + w - 1] += units
    return c


def hand_points(prog, code, minutes):
    """Points in tenths for minutes of a programme activity: minutes x its value per 10 minutes,
    rounded half to even."""
    value = prog["value10"][code - 1] if 1 <= code <= len(prog["value10"]) else 0.0
    return round(minutes * value)


# ------------------------------------------------------------------------------- the Oxlet's memory
SESSION_SHARES = {2: [55], 3: [35, 40], 4: [35, 15, 30], 5: [30, 15, 25, 10], 6: [25, 10, 15, 20, 20],
                  7: [20, 10, 15, 15, 20, 10]}


def week_targets(units, sessions):
    units = min(units, 1000)
    slots = [0] * 7
    if sessions >= 1:
        shares = SESSION_SHARES.get(sessions, [])
        for k, share in enumerate(shares[:sessions - 1]):
            slots[k] = round(share * units / 100)
        slots[sessions - 1] = units - sum(slots[:sessions - 1])
    slots[3] = slots[3] + slots[4] + slots[5] + slots[6]
    return [s & 0xFF for s in slots[:4]]


def oxlet_reference(prog, before):
    """The Oxlet's memory after a whole rewrite with this programme, built from the programme's row
    (and the member's and test's rows), with the Oxlet's memory before the run for what the
    rewrite does not write. The heart-rate zone limits, the threshold heart rate and the factors
    come from the member's heart-rate zone model, which is not worked out here: those bytes
    (ZONE_MODEL_BYTES) are checked for agreeing with each other instead. Returns (bytes, list of
    (offset, length, what) that were built from the programme)."""
    mem = bytearray(before)
    built = []
    birth = sql(f"SELECT DATE_FORMAT(BirthDate,'%Y-%m-%d') FROM Clients WHERE ID={MEMBER}")[0][0]
    test = sql(f"SELECT COALESCE(WeightOnTestDate,0), COALESCE(CardioScore,0) FROM CardioTest "
               f"WHERE IDCardioTest={prog['test']}")
    weight, score = (float(test[0][0]), float(test[0][1])) if test else (0.0, 0.0)

    def put(offset, data, what):
        mem[offset:offset + len(data)] = bytes(data)
        built.append((offset, len(data), what))

    def ymd(text):
        if not text or text == "NULL":
            return [0, 0, 0]
        y, m, d = (int(x) for x in text.split("-"))
        return [(y - 1900) & 0xFF, m, d]

    put(0, prog["id"].to_bytes(4, "little"), "online id = programme key")
    put(4, MEMBER.to_bytes(4, "little"), "member id")
    put(8, ymd(birth), "birth date")
    put(11, [0], "gender")
    put(12, [round(weight) & 0xFF], "weight on the test day")
    put(13, [0], "height")
    put(17, [round(score * 10) & 0xFF], "fitness = cardio score x 10")
    put(18, ymd(prog["start"]), "programme start day")
    targets = []
    for w in range(12):
        targets += week_targets(prog["targets"][w], prog["weeksessions"])
    put(0x20, targets, "weekly targets split over the sessions")
    for i, code in enumerate(prog["pw_activities"][:3]):
        base = 0xC0 + 16 * i
        if code == 0:
            put(base, [0] * 16, "empty activity slot")
            continue
        a = code if score >= 2.0 else 14
        v6 = prog["value6"][a - 1] if prog["value6"] and a <= len(prog["value6"]) else 0.0
        if v6 == 0 and a <= len(prog["value10"]):
            v6 = 0.6 * prog["value10"][a - 1]  # a base-layout record holds no six-minute values
        points = round(v6 * 10)
        if points == 0 and a <= len(prog["value10"]):
            points = round(prog["value10"][a - 1] * 10 * 6 / 10)
        put(base, code.to_bytes(2, "little"), f"activity {i + 1} code")
        put(base + 4, (points & 0xFFFF).to_bytes(2, "little"), f"activity {i + 1} points per period")
        put(base + 6, (360).to_bytes(2, "little"), f"activity {i + 1} period")
    return bytes(mem), built

# ------------------------------------------------------------------------------- simulator
class Sim:
    def __init__(self, name, scenario):
        self.dir = os.path.join(work, name)
        os.makedirs(self.dir, exist_ok=True)
        self.link = os.path.join(self.dir, "tty")
        self.ctl = os.path.join(self.dir, "ctl")
        self.scenario = os.path.join(self.dir, "scenario.json")
        self.data = scenario
        with open(self.scenario, "w") as f:
            json.dump(scenario, f)
        self.trainings = list(scenario["oxlet"]["trainings"])
        self.starts = [t["start"] for t in self.trainings]
        self.errlog = open(os.path.join(self.dir, "sim.log"), "w")
        self.proc = subprocess.Popen([SIM, "--link", self.link, "--scenario", self.scenario, "--control", self.ctl],
                                     stdout=subprocess.PIPE, stderr=self.errlog, text=True)
        children.append(self.proc)
        line = self.proc.stdout.readline()
        if not line.startswith("ready"):
            raise RuntimeError(f"tarnwave-sim did not start: {line!r}")
        self.reg = os.path.join(self.dir, "receivers.reg")
        lines = ["Windows Registry Editor Version 5.00", "",
                 r"[HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM]",
                 f'"\\\\Device\\\\USBSER000"="{self.link}"', "",
                 r"[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\USB\VID_2047&PID_08BB\SIM0001]",
                 '"DeviceDesc"="Tarnwave USB Receiver"',
                 f'"FriendlyName"="Tarnwave USB Receiver ({self.link})"', "",
                 r"[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\USB\VID_2047&PID_08BB\SIM0001\Device Parameters]",
                 f'"PortName"="{self.link}"']
        with open(self.reg, "w", newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")
        self.lock = threading.Lock()
        self.sock = None

    def cmd(self, line, timeout=30):
        with self.lock:
            if self.sock is None:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(self.ctl)
                self.buf = b""
            self.sock.settimeout(timeout)
            self.sock.sendall(line.encode() + b"\n")
            while b"\n" not in self.buf:
                chunk = self.sock.recv(1 << 20)
                if not chunk:
                    raise RuntimeError("simulator closed the control socket")
                self.buf += chunk
            answer, _, self.buf = self.buf.partition(b"\n")
            return answer.decode()

    def ok(self, line, timeout=30):
        """The data of an 'ok' answer; anything else is an error, never an empty result."""
        a = self.cmd(line, timeout)
        if a == "ok":
            return ""
        if not a.startswith("ok "):
            raise RuntimeError(f"tarnwave-sim answered {line!r} with {a[:200]!r}")
        return a[3:]

    def frames(self):
        """The whole frame log: (number from 1, direction, bytes, note)."""
        out = []
        for i, f in enumerate(json.loads(self.ok("dump frames all json"))):
            out.append((i + 1, f.get("dir"), bytes.fromhex(f.get("hex", "")), f.get("note", "")))
        return out

    def trainings_left(self):
        return [t.get("start", "") for t in json.loads(self.ok("dump trainings json"))]

    def memory(self):
        m = bytes.fromhex(self.ok("dump memory hex"))
        if len(m) != 256:
            raise RuntimeError(f"tarnwave-sim gave a memory image of {len(m)} bytes")
        return m

    def arm(self, direction, selector, count, command):
        return int(self.ok(f"on {direction} {selector} {count} {command}"))

    def trigger(self, tid):
        for t in json.loads(self.ok("triggers")):
            if t["id"] == tid:
                return t
        raise RuntimeError(f"trigger {tid} is gone")

    def stop(self):
        try:
            self.cmd("quit", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.errlog.close()


def scenario_for(index=0):
    with open(os.path.join(ROOT, "simulator", "scenarios", "demo.json")) as f:
        s = json.load(f)
    if index:
        for t in s["oxlet"]["trainings"]:
            moment = datetime.datetime.strptime(t["start"], "%Y-%m-%d %H:%M:%S") + datetime.timedelta(minutes=index)
            t["start"] = moment.strftime("%Y-%m-%d %H:%M:%S")
    return s


# ------------------------------------------------------------------------------- the station
SUMMARY = re.compile(r"stored=(\d+) credited=(-?\d+)\.(\d) rewritten=(\w+) member=(\d+)")


class Station:
    def __init__(self, sim, name, server=None, config=None):
        self.sim = sim
        self.out = os.path.join(sim.dir, f"{name}.out")
        self.err = os.path.join(sim.dir, f"{name}.err")
        env = dict(os.environ)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "OXLETSYNC_CONFIG"):
            env.pop(k, None)
        env.update(RTX_REGISTRY_FILE=sim.reg, XDG_CONFIG_HOME=os.path.join(sim.dir, "config"),
                   XDG_STATE_HOME=os.path.join(sim.dir, "state"))
        server = server or f"127.0.0.1:{conn()['port']}"
        self.t0 = time.time()
        self.proc = subprocess.Popen([STATION, "--sync-once", server, "--config",
                                      config or os.path.join(work, "station.conf")], env=env, stdout=open(self.out, "w"),
                                     stderr=open(self.err, "w"), stdin=subprocess.DEVNULL)
        children.append(self.proc)
        self.elapsed = None

    def wait(self, timeout=RUN_TIMEOUT):
        try:
            self.proc.wait(max(0.1, timeout - (time.time() - self.t0)))
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            self.elapsed = time.time() - self.t0
            return "hang"
        self.elapsed = time.time() - self.t0
        return self.proc.returncode

    def summary(self):
        with open(self.out) as f:
            text = f.read()
        m = SUMMARY.search(text)
        if not m:
            return None
        credited = int(m.group(2)) * 10 + int(m.group(3))
        return {"stored": int(m.group(1)), "credited": credited, "rewritten": m.group(4), "member": int(m.group(5))}

    def text(self):
        with open(self.out) as f:
            return f.read()

    def errtext(self):
        with open(self.err) as f:
            return f.read()


class HandEntry:
    """One training entered by hand for the member, through the station's real window (offscreen)."""

    def __init__(self, name, activity, minutes):
        d = os.path.join(work, name)
        os.makedirs(d, exist_ok=True)
        env = dict(os.environ)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "OXLETSYNC_CONFIG", "RTX_REGISTRY_FILE"):
            env.pop(k, None)
        env.update(XDG_CONFIG_HOME=os.path.join(d, "config"), XDG_STATE_HOME=os.path.join(d, "state"),
                   XDG_RUNTIME_DIR=d)
        self.out = os.path.join(d, "out")
        self.proc = subprocess.Popen([HAND_ENTRY, f"127.0.0.1:{conn()['port']}", "--config",
                                      os.path.join(work, "station.conf"), "--member", str(MEMBER), "--activity",
                                      str(activity), "--minutes", str(minutes)], env=env, stdout=open(self.out, "w"),
                                     stderr=open(os.path.join(d, "err"), "w"), stdin=subprocess.DEVNULL)
        children.append(self.proc)

    def wait(self, timeout=RUN_TIMEOUT):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return self.proc.wait()

    def line(self):
        with open(self.out) as f:
            return f.read().strip()


# ------------------------------------------------------------------------------- where faults land
# Points on the line: a simulator trigger on the frame that opens the step, so the fault lands
# right after that frame (before the receiver answers a host frame, before it sends anything
# after one of its own). name -> (direction, frame selector, count, legend)
LINE_POINTS = {
    "search": ("in", "25", 1, "the host starts the Oxlet search (command 25)"),
    "clock": ("in", "28:6=8", 1, "the host sends the clock message (message 3, last byte 8); the fault lands "
                                 "before the Oxlet answers it"),
    "dl-first": ("out", "69:1>=3", 1, "the first of the nine download chunks is on the line"),
    "dl-middle": ("out", "69:1>=3", 5, "the fifth of the nine download chunks is on the line"),
    "dl-last": ("out", "69:1>=3", 9, "the ninth (last) download chunk is on the line, before the completion event"),
    "upload": ("in", "29", 1, "the host sends the first block write of the rewrite (command 29); the programme "
                              "is marked for a rewrite (IniitHardware '1')"),
    "erase": ("in", "28:1=34", 1, f"the programme's start day is moved to {NEW_START}, so the Oxlet holds the "
                                  f"old programme: the host sends the erase message (message 34)"),
    "erase-rewrite": ("in", "29", 1, "as `erase`, at the first block write of the rewrite after the erase"),
    "end-of-link": ("in", "28:1=32", 1, "the host sends the end-of-link message (message 32), after the "
                                        "download's rows are stored"),
}
# Points in the database: the station's statement is held by a trigger of this script's private
# database (made for the case only, dropped before the healthy run), or its COMMIT by a backup lock.
DB_POINTS = {
    "rows": f"inside the download's transaction, in the first row INSERT: a BEFORE INSERT trigger on "
            f"OxletTrainings sleeps {DB_HOLD} s on the first row; the fault lands while the server's process "
            f"list shows that INSERT sleeping",
    "save": f"inside the transaction, in the programme's UPDATE (all rows inserted): a BEFORE UPDATE trigger on "
            f"CardioTrainings sleeps {DB_HOLD} s; the fault lands while that UPDATE shows sleeping",
    "commit": "at the COMMIT, before the server applies it: while the UPDATE sleeps, this script takes the "
              "server's commit lock (BACKUP STAGE BLOCK_COMMIT); the fault lands while the process list shows "
              "the station's COMMIT waiting for it, with none of the rows visible",
    "commit-applied": "at the COMMIT, after the server applied it: as `commit`, then the station is stopped "
                      "(SIGSTOP), the lock let go, and the fault lands once the rows are visible and the "
                      "station has not read the server's answer (it is continued after the fault)",
}
ERASE_POINTS = ("erase", "erase-rewrite")
CHUNKS = 9  # the demo Oxlet's 12 trainings: 432 bytes in 48-byte chunks
# The chunk faults' chunk numbers (from 0) per point. A swap takes a chunk and the one after it,
# so the last chunk is reached by swapping the two last.
CHUNK_INDEX = {"dl-first": 0, "dl-middle": 4, "dl-last": 8}
REORDER_INDEX = {"dl-first": 0, "dl-middle": 4, "dl-last": 7}
RATE_EVERY = {"5%": 20, "10%": 10}  # one receiver frame in every N

db_window = 1.0  # seconds from the download's completion to the end-of-link message (measured)


def hold_db_writes():
    """Triggers that make the first row insert and the first programme update of a session sleep."""
    sql(f"CREATE TRIGGER oxrel_hold_rows BEFORE INSERT ON OxletTrainings FOR EACH ROW "
        f"SET @oxrel_rows_held = IF(@oxrel_rows_held IS NULL, SLEEP({DB_HOLD}), @oxrel_rows_held)")
    sql(f"CREATE TRIGGER oxrel_hold_save BEFORE UPDATE ON CardioTrainings FOR EACH ROW "
        f"SET @oxrel_save_held = IF(@oxrel_save_held IS NULL, SLEEP({DB_HOLD}), @oxrel_save_held)")


def release_db_writes():
    sql("DROP TRIGGER IF EXISTS oxrel_hold_rows")
    sql("DROP TRIGGER IF EXISTS oxrel_hold_save")


def processlist(where):
    return sql("SELECT ID, COALESCE(TIME_MS,0), COALESCE(STATE,''), LEFT(COALESCE(INFO,''), 60) "
               f"FROM information_schema.PROCESSLIST WHERE {where}", db="information_schema", timeout=5,
               wait_causal=False)


def poll_db(where, station, timeout=90):
    """Polls the process list for a row; the station's statement is held there, so this finds it
    inside the hold. None when the station ended first or the time ran out."""
    t0 = time.time()
    while time.time() - t0 < timeout and station.proc.poll() is None:
        rows = processlist(where)
        if rows:
            return rows[0]
        time.sleep(0.02)
    return None


class CommitBlock:
    """The server's commit lock held on a connection of its own, so COMMITs wait."""

    def __init__(self):
        self.proc = subprocess.Popen(["mariadb", "--no-defaults", "-S", os.path.join(work, "mysqld.sock"), "-u", "root",
                                      "-N", "-B", "-n"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True)
        children.append(self.proc)
        self.proc.stdin.write("BACKUP STAGE START; BACKUP STAGE BLOCK_COMMIT; SELECT 'blocked';\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline().strip()
        if line != "blocked":
            raise RuntimeError(f"could not take the commit lock: {line!r}")

    def release(self):
        try:
            self.proc.stdin.write("BACKUP STAGE END;\n")
            self.proc.stdin.close()
        except OSError:
            pass  # the server went away with the lock
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def visible_rows(base):
    return int(sql(f"SELECT COUNT(*) FROM OxletTrainings WHERE idOxletTrainings > {base['maxid']}")[0][0])


def poll_held(point, station):
    """Waits until the station's statement at database point `point` ('rows': the first row INSERT,
    'save': the programme UPDATE) sleeps in the server; its process-list row, or None."""
    marker = {"rows": "SET @oxrel_rows_held%", "save": "SET @oxrel_save_held%"}[point]
    return poll_db(f"STATE = 'User sleep' AND INFO LIKE '{marker}'", station)


def reach_db(point, station, base, state):
    """Waits for the database point; returns (evidence, or None when it was not reached). `state`
    gets what must be undone after the fault (the commit lock, a stopped station)."""
    if point == "rows":
        r = poll_held("rows", station)
        return f"the first row INSERT held in the server ({float(r[1]):.0f} ms into its sleep)" if r else None
    r = poll_held("save", station)
    if not r:
        return None
    if point == "save":
        return f"the programme UPDATE held in the server ({float(r[1]):.0f} ms into its sleep)"
    state["lock"] = CommitBlock()
    c = poll_db("LOWER(INFO) = 'commit' AND STATE LIKE 'Waiting for backup lock%'", station,
                timeout=DB_HOLD + 30)
    if not c:
        return None
    rows = visible_rows(base)
    if point == "commit":
        if rows:
            return None
        return f"the station's COMMIT waiting for the commit lock (connection {c[0]}), no row visible"
    os.kill(station.proc.pid, signal.SIGSTOP)
    stopped_pids.add(station.proc.pid)
    state["stopped"] = station.proc.pid
    state.pop("lock").release()
    t0 = time.time()
    while time.time() - t0 < 30:
        if not processlist(f"ID = {c[0]} AND LOWER(INFO) = 'commit'") and visible_rows(base) > 0:
            return (f"the station's COMMIT applied by the server ({visible_rows(base)} rows visible) while the "
                    f"station was stopped before reading the answer")
        time.sleep(0.02)
    return None


def undo_db_state(state):
    if "lock" in state:
        state.pop("lock").release()
        # A COMMIT that waited for the lock goes through now, also when its station is gone.
        t0 = time.time()
        while time.time() - t0 < 10 and db_ping() and processlist("LOWER(INFO) = 'commit'"):
            time.sleep(0.02)
    pid = state.pop("stopped", None)
    if pid:
        try:
            os.kill(pid, signal.SIGCONT)
        except OSError:
            pass
        stopped_pids.discard(pid)


def wait_fired(sim, tid, station):
    """Whether trigger tid has run; waits while the station runs (a hung one for its time limit)."""
    while time.time() - station.t0 < RUN_TIMEOUT:
        if sim.cmd(f"wait fired {tid} 250") == "ok":
            return True
        if station.proc.poll() is not None:
            break
    return sim.cmd(f"wait fired {tid} 0") == "ok"


# ------------------------------------------------------------------------------- evidence in the frame log
def payload(b):
    return b[3:-1] if len(b) >= 4 else b""


def after(frames, position):
    return [f for f in frames if f[0] > position]


def first_download(frames, sent=False):
    """The chunk addresses the host received (sent: the receiver sent, also to a port the host had
    just closed) in the run's first download, in order, and how it ended: 'complete', 'failed' or
    'open'."""
    addresses, started = [], False
    for n, d, b, note in frames:
        if d != "out" or len(b) < 5 or b[1] != 69 or (note and not (sent and note == "port closed")):
            continue
        p = payload(b)
        if len(p) == 2 and p[1] == 1:
            started = True
        elif len(p) == 2 and started:
            return addresses, "complete" if p[1] == 2 else "failed"
        elif len(p) > 5 and started:
            addresses.append(int.from_bytes(p[2:5], "big"))
    return addresses, "open"


def next_message_outcome(frames, position):
    """The first message event (68) the host got after the log position: 'failed' or 'answered'."""
    for n, d, b, note in after(frames, position):
        if d == "out" and len(b) > 4 and b[1] == 68 and not note:
            return "failed" if payload(b) == bytes([0, 0]) else "answered"
    return None


def line_evidence(kind, point, frames, trig):
    """What the frame log shows of a fault placed by a trigger; None when it does not show it."""
    pos = trig.get("log_position", 0)
    if not trig.get("fired") or trig.get("answer") != "ok":
        return None
    where = LINE_POINTS[point]
    if where[0] == "in":
        hit = [f for f in frames if f[0] == pos]
        if not hit or hit[0][1] != "in":
            return None
        what = f"after host frame #{pos} ({hit[0][2][:5].hex()}…)"
    else:
        what = f"after receiver frame {where[1]} #{where[2]}"
    if kind == "range out":
        if point.startswith("dl-"):
            got, end = first_download(frames)
            want = CHUNK_INDEX[point] + 1
            if len(got) != want or end == "complete":
                return None
            return f"Oxlet out of range {what}: the host got {len(got)} of {CHUNKS} chunks, the download {end}"
        outcome = next_message_outcome(frames, pos)
        return f"Oxlet out of range {what}: that message {outcome}" if outcome == "failed" else None
    if kind == "fail-messages":
        outcome = next_message_outcome(frames, pos)
        return f"message/block write failed {what}" if outcome == "failed" else None
    if kind == "unplug":
        return f"receiver unplugged {what}"
    if kind == "hold":
        if point.startswith("dl-"):
            # The frame log as it was when the frames were let go.
            got, end = first_download(frames, sent=True)
            if len(got) != CHUNK_INDEX[point] + 1 or end == "complete":
                return None
            return f"host held {what} with {len(got)} of {CHUNKS} chunks sent"
        return f"host held {what}"
    return None


def chunk_evidence(kind, point, frames):
    got, end = first_download(frames)
    whole = [48 * i for i in range(CHUNKS)]
    i = CHUNK_INDEX[point]
    if kind == "skip-chunks":
        ok = whole[i] not in got and len(got) == CHUNKS - 1
        text = f"chunk {i} (address {whole[i]}) never came; {len(got)} chunks, download {end}"
    elif kind == "repeat-chunks":
        ok = got.count(whole[i]) == 2
        text = f"chunk {i} (address {whole[i]}) came twice; {len(got)} chunks, download {end}"
    elif kind == "reorder-chunks":
        j = REORDER_INDEX[point]
        ok = whole[j + 1] in got and whole[j] in got and got.index(whole[j + 1]) < got.index(whole[j])
        text = f"chunks {j} and {j + 1} came swapped; download {end}"
    else:  # lose-link-after
        ok = len(got) == i and end == "failed"
        text = f"link lost after {len(got)} chunks; download {end}"
    return text if ok else None


# ------------------------------------------------------------------------------- the cases
def case_list(quick):
    """(fault, point) pairs; point None = over the whole synchronisation."""
    cases = []
    for c in ["search", "clock", "dl-middle", "upload", "erase"]:
        cases.append(("unplug+plug", c))
    for c in ["dl-first", "dl-middle", "dl-last", "erase"]:
        cases.append(("range out+in", c))
    for f in ["corrupt 5%", "corrupt 10%", "drop 5%", "drop 10%", "delay-replies 300ms"]:
        cases.append((f, None))
    for f in ["skip-chunks", "repeat-chunks", "reorder-chunks", "lose-link-after"]:
        for c in ["dl-first", "dl-middle", "dl-last"]:
            cases.append((f, c))
    for c in ["clock", "end-of-link", "upload", "erase"]:
        cases.append(("fail-messages 1", c))
    for c in ["search", "clock", "dl-first", "dl-middle", "dl-last", "rows", "save", "commit", "commit-applied",
              "upload", "erase", "erase-rewrite"]:
        cases.append(("station SIGKILL", c))
    for c in ["clock", "dl-middle", "rows", "save", "commit", "commit-applied", "upload"]:
        cases.append(("MariaDB SIGKILL+restart", c))
    for c in ["rows", "save", "commit", "commit-applied"]:
        cases.append(("MariaDB SIGSTOP 35 s", c))
    cases.append(("no fault", "custom-activity"))
    if quick:
        keep = {("unplug+plug", "dl-middle"), ("range out+in", "dl-middle"), ("corrupt 5%", None),
                ("drop 10%", None), ("skip-chunks", "dl-middle"), ("repeat-chunks", "dl-last"),
                ("reorder-chunks", "dl-first"), ("lose-link-after", "dl-middle"), ("fail-messages 1", "upload"),
                ("station SIGKILL", "dl-middle"), ("station SIGKILL", "save"), ("station SIGKILL", "upload"),
                ("station SIGKILL", "erase"), ("MariaDB SIGKILL+restart", "save"),
                ("MariaDB SIGKILL+restart", "commit")}
        cases = [c for c in cases if c in keep]
    return cases


def case_name(fault, point):
    return f"{fault} @ {point or 'whole run'}"


def move_programme_start():
    prog = programme()["id"]
    sql(f"UPDATE CardioTrainings SET TrainBegDate='{NEW_START}' WHERE IDcardioTrainings={prog}")


def set_up(point, scenario):
    """Puts the database in the case's state; returns what the checks need."""
    db_restore()
    kind = "erase" if point in ERASE_POINTS else "upload" if point == "upload" else "plain"
    if kind == "upload":
        prog = programme()["id"]
        sql(f"UPDATE CardioTrainings SET IniitHardware='1111111111' WHERE IDcardioTrainings={prog}")
    if kind == "erase":
        move_programme_start()
    base = snapshot()
    setup = {"kind": kind, "scenario": scenario, "trainings": list(scenario["oxlet"]["trainings"]),
             "exact_weeks": kind != "erase", "prog0": base["prog"], "left": [],
             "in_programme_from": base["prog"]["start"]}
    return base, setup


def memory_difference(mem, reference):
    """Problems of the Oxlet's memory against the programme's reference: every byte built from the
    programme or kept must equal it; the bytes of the heart-rate zone model must agree with each
    other (one factor in the personal information and every activity, the four zones of an
    activity alike, lower limit below upper)."""
    zone = set(ZONE_MODEL_BYTES)
    diff = [i for i in range(256) if i not in zone and mem[i] != reference[i]]
    problems = []
    if diff:
        problems.append(f"the Oxlet's memory differs from the programme's at {len(diff)} byte(s): "
                        + ", ".join(f"{i:#04x} {mem[i]} not {reference[i]}" for i in diff[:6]))
    factor = mem[14:16]
    for slot in range(3):
        b = 0xC0 + 16 * slot
        if mem[b:b + 2] == b"\0\0":
            continue
        lower, upper = mem[b + 8:b + 12], mem[b + 12:b + 16]
        if mem[b + 2:b + 4] != factor or len(set(lower)) != 1 or len(set(upper)) != 1 or lower[0] >= upper[0]:
            problems.append(f"activity {slot + 1} on the Oxlet does not fit the member's zone model: factor "
                            f"{int.from_bytes(mem[b + 2:b + 4], 'little')} (personal "
                            f"{int.from_bytes(factor, 'little')}), zones {list(lower)}-{list(upper)}")
    if int.from_bytes(factor, "little") == 0 or mem[16] == 0:
        problems.append(f"no factor ({int.from_bytes(factor, 'little')}) or threshold heart rate ({mem[16]}) written")
    return problems


# The bytes of the Oxlet's memory that come from the member's heart-rate zone model: the factor
# and the threshold heart rate of the personal information, and per activity its factor and zones.
ZONE_MODEL_BYTES = [14, 15, 16] + [0xC0 + 16 * s + o for s in range(3) for o in [2, 3] + list(range(8, 16))]


def check_oxlet(sim, setup, mem0, reference, final, rewritten):
    """The Oxlet against the set-up: its trainings and its memory. final: the job must be done."""
    problems = []
    left = sim.trainings_left()
    mem = sim.memory()
    if setup["kind"] == "erase":
        if final and left:
            problems.append(f"the Oxlet still holds {len(left)} trainings of the old programme")
        if final:
            problems += memory_difference(mem, reference)
    else:
        if len(left) != len(setup["trainings"]):
            problems.append(f"the Oxlet holds {len(left)} of its {len(setup['trainings'])} trainings: erased without cause")
        if setup["kind"] == "upload":
            if final:
                problems += memory_difference(mem, reference)
        elif mem != mem0:
            problems.append("the Oxlet's memory changed though nothing asked for a rewrite")
    if final and setup["kind"] in ("upload", "erase"):
        mark = programme()["rewrite"]
        if mark[:1] == "1":
            problems.append("the rewrite mark is still set")
        if not rewritten:
            problems.append("no run reported rewritten=yes")
    return problems, left


def check_summary(label, summary, before, after_snapshot):
    """A run that exited 0 tells what it did; that must be what the database shows."""
    if summary is None:
        return [f"{label} exited 0 without its summary line"]
    problems = []
    rows = new_rows(before)
    stored = sum(1 for r in rows if r["enter"] == 0)
    # A synchronisation credits Oxlet points only: the Oxlet's points per week hold all of them.
    credited = sum(after_snapshot["prog"]["pw_points"]) - sum(before["prog"]["pw_points"])
    if summary["stored"] != stored:
        problems.append(f"{label} reported stored={summary['stored']}, the database got {stored} rows")
    if summary["credited"] != credited:
        problems.append(f"{label} reported credited={summary['credited']}, the programme grew by {credited}")
    if summary["member"] != MEMBER:
        problems.append(f"{label} reported member={summary['member']}")
    return problems


CUSTOM_CODE = 30  # a station activity beyond the programme's 23


def run_case(index, fault, point):
    scenario = scenario_for(0)
    if point == "custom-activity":
        # The last training's second activity is one of the station's own activities.
        scenario["oxlet"]["trainings"][-1]["activities"][1]["code"] = CUSTOM_CODE
    base, setup = set_up(point, scenario)
    sim = Sim(f"case{index:02d}", scenario)
    mem0 = sim.memory()
    reference = oxlet_reference(base["prog"], mem0)[0] if setup["kind"] in ("upload", "erase") else mem0
    kind = fault.split()[0]
    evidence, note, recover, t_fault = None, [], None, None
    db_state = {}
    if point in DB_POINTS:
        hold_db_writes()
    try:
        tid = None
        # Faults armed before the run, or on the frame of their point.
        if kind in ("skip-chunks", "repeat-chunks"):
            sim.ok(f"{kind} {CHUNK_INDEX[point]}")
        elif kind == "reorder-chunks":
            sim.ok(f"reorder-chunks {REORDER_INDEX[point]}")
        elif kind == "lose-link-after":
            sim.ok(f"lose-link-after {CHUNK_INDEX[point]}")
        elif kind == "delay-replies":
            sim.ok("delay-replies 300")
        elif kind in ("corrupt", "drop"):
            every = RATE_EVERY[fault.split()[1]]
            # One frame in every N that the receiver puts on the line, as long as the run lasts.
            for k in range(1, 40):
                sim.arm("out", "*", every * k, f"{kind} 1")
        elif point in LINE_POINTS:
            d, selector, count, _ = LINE_POINTS[point]
            action = {"unplug+plug": "unplug", "range out+in": "range out", "fail-messages": "fail-messages 1"}
            tid = sim.arm(d, selector, count, action.get(fault, action.get(kind, "hold")))
        st = Station(sim, "fault-run")
        if tid is not None:
            reached = wait_fired(sim, tid, st)
        elif point in DB_POINTS:
            evidence = reach_db(point, st, base, db_state)
            reached = evidence is not None
        else:
            reached = True
        alive = st.proc.poll() is None
        if reached:
            if fault == "unplug+plug":
                t_fault = time.time()
                time.sleep(2)
                sim.ok("plug")
            elif fault == "range out+in":
                t_fault = time.time()
                time.sleep(3)
                sim.ok("range in")
            elif fault == "station SIGKILL":
                if not alive:
                    reached = False
                else:
                    st.proc.kill()
                    t_fault = time.time()
            elif fault == "MariaDB SIGKILL+restart":
                os.kill(read_db_pid(), signal.SIGKILL)
                t_fault = time.time()
                time.sleep(1)
                db_restart()
            elif fault.startswith("MariaDB SIGSTOP"):
                pid = read_db_pid()
                os.kill(pid, signal.SIGSTOP)
                stopped_pids.add(pid)
                t_fault = time.time()
                time.sleep(35)
                os.kill(pid, signal.SIGCONT)
                stopped_pids.discard(pid)
        undo_db_state(db_state)
        held_frames = None
        if tid is not None and kind != "unplug+plug":
            if fault == "station SIGKILL" and reached:
                sim.ok(f"wait closed {RUN_TIMEOUT * 1000}", timeout=RUN_TIMEOUT + 5)
                # A chunk already on its way when the port closed is logged only when its line
                # time is over: read the log after that, or the point looks one chunk short.
                sim.ok("wait drained 5000", timeout=10)
            held_frames = sim.frames()  # what the host had got when the fault landed
            sim.ok("release")
        code = st.wait()
        frames = sim.frames()
        if point in DB_POINTS:
            release_db_writes()
        if not db_ping():
            db_restart()
        # Where the fault landed, and what proves it.
        if kind in ("corrupt", "drop"):
            hit = sum(1 for f in frames if f[1] == "out" and f[3].startswith("corrupted" if kind == "corrupt" else "dropped"))
            sent = sum(1 for f in frames if f[1] == "out")
            evidence = f"{hit} of {sent} receiver frames {'corrupted' if kind == 'corrupt' else 'dropped'}" if hit else None
        elif kind == "delay-replies":
            replies = sum(1 for f in frames if f[1] == "out" and len(f[2]) > 2 and 1 <= f[2][1] <= 35)
            evidence = f"{replies} replies, each held 300 ms" if replies else None
        elif kind in ("skip-chunks", "repeat-chunks", "reorder-chunks", "lose-link-after"):
            evidence = chunk_evidence(kind, point, frames)
        elif point == "custom-activity":
            t = scenario["oxlet"]["trainings"][-1]
            got, end = first_download(frames)
            evidence = (f"training {t['number']} credits {t['activities'][1]['points']} tenths to activity "
                        f"{CUSTOM_CODE}; downloaded whole") if end == "complete" and len(got) == CHUNKS else None
        elif tid is not None:
            trig = sim.trigger(tid)
            what = {"unplug+plug": "unplug", "range out+in": "range out"}.get(fault, kind if kind == "fail-messages" else "hold")
            evidence = line_evidence(what, point, held_frames if what == "hold" else frames, trig) if reached else None
            if point == "erase-rewrite" and evidence:
                erase_at = [f[0] for f in frames if f[1] == "in" and len(f[2]) > 4 and f[2][1] == 28 and f[2][4] == 34]
                if not erase_at or erase_at[0] > trig["log_position"]:
                    evidence = None  # not the rewrite after an erase
        if evidence and (fault == "station SIGKILL" or fault.startswith("MariaDB")):
            if not alive:
                evidence = None  # the station had ended before the fault could land
            else:
                evidence += f"; {'the station' if fault.startswith('station') else 'MariaDB'} " \
                            f"{'stopped 35 s' if 'SIGSTOP' in fault else 'killed'} there"
        s1 = st.summary()
        after_fault = snapshot()
        left = sim.trainings_left()
        setup["left"] = left
        p1, stored1, credit1, dup1 = check_db(base, setup, final=False)
        o1, _ = check_oxlet(sim, setup, mem0, reference, final=(code == 0),
                            rewritten=bool(s1 and s1["rewritten"] == "yes"))
        p1 += o1
        if code == 0:
            # A run that says it succeeded has done the whole job.
            stored_now = {r["start"] for r in new_rows(base) if r["enter"] == 0}
            missing = [t["start"] for t in setup["trainings"] if t["start"] not in stored_now]
            if missing:
                p1.append(f"the fault run exited 0 with {len(missing)} training(s) not stored")
            p1 += check_summary("the fault run", s1, base, after_fault)
        fault_rows = stored1
        # The healthy run.
        sim.ok("clear-faults")
        sim.ok("range in")
        if not json.loads(sim.ok("status")).get("plugged", True):
            sim.ok("plug")
        t_h = time.time()
        h = Station(sim, "healthy-run")
        hcode = h.wait()
        hs = h.summary()
        setup["left"] = sim.trainings_left()
        p2, stored2, credit2, dup2 = check_db(base, setup, final=True)
        if hcode != 0:
            p2.append(f"healthy run exit {hcode}: " + " | ".join(l for l in h.text().splitlines() if "FAILED" in l)[:200])
        else:
            p2 += check_summary("the healthy run", hs, after_fault, snapshot())
        rewritten = any(s and s["rewritten"] == "yes" for s in (s1, hs))
        o2, left2 = check_oxlet(sim, setup, mem0, reference, final=True, rewritten=rewritten)
        p2 += o2
        want_total = credit_of(setup["trainings"], base["prog"], scenario, setup["in_programme_from"])[1]
        if credit2 != want_total:
            p2.append(f"the stored trainings credit {credit2}, the scenario's trainings {want_total}")
        if t_fault:
            recover = t_h + (h.elapsed or 0) - t_fault
        # A fault run that exited 0 meets the final checks too; say only once what both runs left wrong.
        problems = [f"fault run: {p}" for p in dict.fromkeys(p1) if p not in p2] + list(dict.fromkeys(p2))
        if evidence is None:
            problems.insert(0, "NOT EXERCISED: the fault did not land where it says")
        return {"fault": fault, "point": point or "whole run", "evidence": evidence, "fault_rows": fault_rows,
                "fault_exit": code, "fault_stored": stored1, "fault_left": len(left),
                "stored": stored2, "credited": credit2, "dup": dup2, "healthy_exit": hcode,
                "problems": problems, "recover": recover, "note": "; ".join(note), "sim": sim.dir,
                "exercised": evidence is not None}
    finally:
        undo_db_state(db_state)
        try:
            release_db_writes()
        except Exception:
            pass
        sim.stop()


def calibrate():
    """One healthy run: the single-station time and the database window (completion -> end of
    link), and the proof that a healthy run passes every check of the cases."""
    global db_window
    scenario = scenario_for(0)
    base, setup = set_up(None, scenario)
    sim = Sim("calibrate", scenario)
    try:
        mem0 = sim.memory()
        done = sim.arm("out", "69:1=2", 1, "ping")
        end = sim.arm("in", "28:1=32", 1, "ping")
        st = Station(sim, "run")
        t_complete = t_end = None
        if wait_fired(sim, done, st):
            t_complete = time.time()
            if wait_fired(sim, end, st):
                t_end = time.time()
        code = st.wait()
        setup["left"] = sim.trainings_left()
        p, stored, credit, dup = check_db(base, setup, True)
        if code == 0:
            p += check_summary("the healthy run", st.summary(), base, snapshot())
        p += check_oxlet(sim, setup, mem0, mem0, True, False)[0]
        want = credit_of(setup["trainings"], base["prog"], scenario)[1]
        if credit != want:
            p.append(f"credit {credit}, the scenario's trainings {want}")
        if code != 0 or p:
            raise RuntimeError(f"the healthy calibration run failed: exit {code}, {p}\n{st.text()}")
        if t_complete and t_end:
            db_window = t_end - t_complete
        return st.elapsed
    finally:
        sim.stop()


# ------------------------------------------------------------------------------- many stations
def stations_run(n, kill_db_at=None, hands=0, hands_over=(1.0, 4.0)):
    """n stations at once; `hands` hand entries for the same member started, evenly spread, between
    hands_over[0] and hands_over[1] seconds after the stations."""
    db_restore()
    base = snapshot()
    tag = ('k' if kill_db_at else 'n') + ('h' if hands else '')
    scenarios = [scenario_for(i) for i in range(n)]
    sims = [Sim(f"st{n}-{i:02d}-{tag}", s) for i, s in enumerate(scenarios)]
    setup = {"kind": "plain", "scenario": scenarios[0], "trainings": [t for s in scenarios for t in s["oxlet"]["trainings"]],
             "exact_weeks": True, "prog0": base["prog"], "left": [], "in_programme_from": base["prog"]["start"]}
    entries = []

    def hand(k):
        return 1 + k % 3, 20 + 5 * k  # activity position (the activity code), minutes

    def enter_by_hand():
        t0 = time.time()
        for k in range(hands):
            at = hands_over[0] + (hands_over[1] - hands_over[0]) * k / max(1, hands - 1)
            time.sleep(max(0.0, t0 + at - time.time()))
            entries.append(HandEntry(f"hand{n}-{k:02d}-{tag}", *hand(k)))

    try:
        stations = [Station(s, "run") for s in sims]
        hand_thread = threading.Thread(target=enter_by_hand, daemon=True)
        hand_thread.start()
        if kill_db_at is not None:
            time.sleep(kill_db_at)
            os.kill(read_db_pid(), signal.SIGKILL)
            time.sleep(1)
            db_restart()
        hand_thread.join()
        hand_codes = [e.wait() for e in entries]
        codes = [st.wait() for st in stations]
        times = [st.elapsed for st in stations]
        setup["left"] = [t for s in sims for t in s.trainings_left()]
        p1, stored1, credit1, dup1 = check_db(base, setup, False)
        # A station that said it succeeded has stored its whole Oxlet.
        rows_now = {r["start"] for r in new_rows(base) if r["enter"] == 0}
        for i, (s, c) in enumerate(zip(sims, codes)):
            if c == 0 and not set(s.starts) <= rows_now:
                p1.append(f"station {i} exited 0 with {len(set(s.starts) - rows_now)} of its trainings not stored")
        hands_ok = sum(1 for c in hand_codes if c == 0)
        if hand_rows(base) != hands_ok:
            p1.append(f"{hand_rows(base)} hand-entry rows stored, {hands_ok} hand entries reported stored")
        reruns = []
        for s, c in zip(sims, codes):
            if c != 0:
                reruns.append(Station(s, "rerun"))
                reruns[-1].wait()
        again_k = [k for k, c in enumerate(hand_codes) if c != 0]
        again = [HandEntry(f"hand{n}-{k:02d}-{tag}-again", *hand(k)) for k in again_k]
        hand_again_codes = [e.wait() for e in again]
        if any(hand_again_codes):
            p1.append(f"{sum(1 for c in hand_again_codes if c)} hand entries failed again on a healthy server: "
                      + "; ".join(e.line() for e, c in zip(again, hand_again_codes) if c)[:200])
        stored_hands = hands_ok + sum(1 for c in hand_again_codes if c == 0)
        if hand_rows(base) != stored_hands:
            p1.append(f"{hand_rows(base)} hand-entry rows after the second try, {stored_hands} hand entries "
                      f"reported stored")
        # Each hand entry's row holds its activity and the points its minutes earn.
        want_hands = sorted((code, hand_points(base["prog"], code, minutes)) for k, (code, minutes) in
                            [(k, hand(k)) for k in range(hands)] if hand_codes[k] == 0 or
                            (k in again_k and hand_again_codes[again_k.index(k)] == 0))
        got_hands = sorted((r["code1"], r["units1"]) for r in new_rows(base) if r["enter"] == 2)
        if got_hands != want_hands:
            p1.append(f"hand-entry rows (code, points) {got_hands[:4]}, the entries earn {want_hands[:4]}")
        setup["left"] = [t for s in sims for t in s.trainings_left()]
        p2, stored, credit, dup = check_db(base, setup, True)
        want_total = credit_of(setup["trainings"], base["prog"], scenarios[0])[1]
        if credit != want_total:
            p2.append(f"the stored trainings credit {credit}, the scenarios' trainings {want_total}")
        # What the stations said they credited, against what their Oxlets hold.
        reported = [st.summary() for st in stations if st.proc.returncode == 0] + \
                   [r.summary() for r in reruns if r.proc.returncode == 0]
        if any(r is None for r in reported):
            p2.append("a run that exited 0 printed no summary")
        said = sum(r["credited"] for r in reported if r)
        if all(c == 0 for c in codes) and said != want_total:
            p2.append(f"the stations reported credited {said} in all, their trainings credit {want_total}")
        elif said > want_total:
            p2.append(f"the stations reported credited {said} in all, more than their trainings credit ({want_total})")
        return {"n": n, "codes": codes, "times": times, "stored": stored, "expected": len(setup["trainings"]),
                "credit": credit, "dup": dup, "problems": p1 + p2, "reruns": len(reruns),
                "failed_first": sum(1 for c in codes if c != 0), "reported": said, "hands": hands,
                "hands_failed_first": hands - hands_ok, "hand_rows": hand_rows(base)}
    finally:
        for s in sims:
            s.stop()


def hand_rows(base):
    return sum(1 for r in new_rows(base) if r["enter"] == 2)

def percentile(values, q):
    v = sorted(values)
    k = max(0, min(len(v) - 1, int(-(-q * len(v) // 100)) - 1))  # nearest rank
    return v[k]


# ------------------------------------------------------------------------------- fuzzing
# fuzzer target -> (its folder in the source tree, its seed folders there). The corpus the long runs
# find is kept, minimised, in <folder>/corpus; the short CTest runs read it beside the seeds.
FUZZERS = {
    "tarnwave_sim_frame_fuzz": ("simulator/fuzz", ["simulator/fuzz/seeds"]),
    "model_columns_fuzzer": ("tests/model/fuzz", ["tests/model/fuzz/seeds"]),
    "watch_messages_fuzzer": ("tests/watch/fuzz", []),
    "rtxTarnwave_frames_fuzz": ("tests/rtxTarnwave/fuzz", []),
    "rtxTarnwave32_registry_uevent_fuzzer": ("tests/rtxTarnwave32/fuzz_parsers",
                                             ["tests/rtxTarnwave32/fuzz_parsers/seeds", "tests/rtxTarnwave32/fixtures"]),
    "rtxTarnwave32_frame_fuzzer": ("tests/rtxTarnwave32/fuzz", ["tests/rtxTarnwave32/fuzz/seeds"]),
}
FUZZ_ARGS = {"rtxTarnwave_frames_fuzz": ["-max_len=600"], "rtxTarnwave32_registry_uevent_fuzzer": ["-max_len=16384"]}
FUZZ_RESULTS = os.path.join(ROOT, "docs", "reliability-fuzzing.json")


def dir_size(path):
    return sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path)) if os.path.isdir(path) else 0


def minimise_corpus(binary, kept, found, seeds):
    """Merges what the run found into the kept corpus: only inputs that reach code beyond the
    seeds and each other (-merge=1), the seeds themselves left out."""
    merged = tempfile.mkdtemp(prefix="merge.", dir=work)
    for d in seeds:
        for f in os.listdir(d):
            if os.path.isfile(os.path.join(d, f)):
                shutil.copy(os.path.join(d, f), os.path.join(merged, "seed-" + f))
    sources = [d for d in (kept, found) if os.path.isdir(d)]
    # Edges only (no hit counters): a corpus a fraction of the size that reaches the same code.
    r = subprocess.run(["nice", "-n", "10", binary, "-merge=1", "-use_counters=0", merged] + sources,
                       capture_output=True, text=True, cwd=work)
    if r.returncode != 0:
        return f"merge failed (exit {r.returncode})"
    fresh = [f for f in os.listdir(merged) if not f.startswith("seed-")]
    shutil.rmtree(kept, ignore_errors=True)
    if fresh:
        os.makedirs(kept)
        for f in fresh:
            shutil.move(os.path.join(merged, f), os.path.join(kept, f))
    shutil.rmtree(merged, ignore_errors=True)
    return None


def run_fuzz(minutes):
    """Each fuzzer in turn (never two at once), at lower priority, for `minutes`."""
    started = datetime.datetime.now()
    results = []
    for name, (folder, seed_dirs) in FUZZERS.items():
        found = [p for p in glob.glob(os.path.join(BUILD, "**", name), recursive=True) if os.access(p, os.X_OK)
                 and os.path.isfile(p)]
        if not found:
            results.append({"name": name, "ran": False, "why": "not built (no clang++ or target not built)"})
            continue
        binary = found[0]
        kept = os.path.join(ROOT, folder, "corpus")
        seeds = [os.path.join(ROOT, d) for d in seed_dirs]
        scratch = os.path.join(work, f"corpus-{name}")
        os.makedirs(scratch, exist_ok=True)
        before = len(os.listdir(kept)) if os.path.isdir(kept) else 0
        art = os.path.join(logdir, f"fuzz-{name}")
        os.makedirs(art, exist_ok=True)
        t0 = time.time()
        r = subprocess.run(["nice", "-n", "10", binary, f"-max_total_time={int(minutes * 60)}", "-rss_limit_mb=2048",
                            "-print_final_stats=1", f"-artifact_prefix={art}/"] + FUZZ_ARGS.get(name, []) +
                           [scratch] + [d for d in [kept] + seeds if os.path.isdir(d)],
                           capture_output=True, text=True, cwd=art)
        seconds = round(time.time() - t0)
        runs = re.findall(r"stat::number_of_executed_units:\s*(\d+)", r.stderr)
        cov = re.findall(r"cov: (\d+) ft: (\d+)", r.stderr)
        crashes = [f for f in os.listdir(art) if f.startswith(("crash-", "leak-", "timeout-", "oom-", "slow-unit-"))]
        merge_problem = minimise_corpus(binary, kept, scratch, seeds) if r.returncode == 0 else None
        after = len(os.listdir(kept)) if os.path.isdir(kept) else 0
        results.append({"name": name, "ran": True, "seconds": seconds, "exit": r.returncode,
                        "execs": int(runs[-1]) if runs else None,
                        "coverage": f"cov {cov[-1][0]}, ft {cov[-1][1]}" if cov else "-",
                        "corpus": f"{before} -> {after} files, {dir_size(kept) // 1024} KB",
                        "crashes": crashes + ([merge_problem] if merge_problem else []),
                        "tail": "\n".join(r.stderr.splitlines()[-8:]) if r.returncode else ""})
        log(f"fuzz {name}: exit {r.returncode}, {results[-1]['execs']} runs in {seconds} s, "
            f"kept corpus {results[-1]['corpus']}")
    record = {"date": f"{started:%Y-%m-%d %H:%M}", "commit": git("rev-parse", "--short", "HEAD"),
              "minutes": minutes, "results": results}
    with open(FUZZ_RESULTS, "w") as f:
        json.dump(record, f, indent=1)
    return record


# ------------------------------------------------------------------------------- report
def git(*args):
    return subprocess.run(["git", "-C", ROOT] + list(args), capture_output=True, text=True).stdout.strip()


def result_text(problems):
    if not problems:
        return "PASS"
    head = "NOT EXERCISED" if problems[0].startswith("NOT EXERCISED") else "FAIL"
    rest = [p for p in problems if not p.startswith("NOT EXERCISED")]
    return head + (": " + "; ".join(rest) if rest else "")


def write_report(path, single, matrix, stations, fuzz, started):
    dirty = " (with uncommitted changes)" if git("status", "--porcelain", "--untracked-files=no") else ""
    want = credit_of(scenario_for(0)["oxlet"]["trainings"], {"custom": False}, scenario_for(0))[1]
    L = ["# Reliability campaign", "",
         "Written by `scripts/reliability`; do not edit by hand. Every figure below was measured by the run",
         "named here.", "",
         f"- date: {started:%Y-%m-%d %H:%M} (ran {round((time.time() - started.timestamp()) / 60, 1)} minutes)",
         f"- commit: {git('rev-parse', '--short', 'HEAD')} on branch {git('rev-parse', '--abbrev-ref', 'HEAD')}{dirty}",
         f"- options: `{' '.join(sys.argv[1:]) or '(full run)'}`",
         f"- machine: {os.cpu_count()} cores, {os.uname().sysname} {os.uname().release}",
         "", "Each case: the database is put back to the demo state, a fresh tarnwave-sim plays the demo Oxlet",
         "(12 trainings, member 1001), `oxletsync --sync-once` runs with the fault placed at its point, then the",
         "database and the Oxlet are checked, then a second healthy `--sync-once` runs and they are checked again.",
         "A case passes only when its fault landed where it says (the table shows what proved it; a case whose",
         "fault did not land is NOT EXERCISED and fails) and every check holds:", "",
         "- each new row of OxletTrainings is one training of the scenario: start, week, heart rates, the three",
         "  times, energy (kcal x 10: the demo Oxlet has software 2.9), points and codes, member and the",
         "  programme's key as TrainID; no training twice, none that the Oxlet does not hold, none lost (neither",
         "  stored nor still on the Oxlet), all of them after the healthy run;",
         "- the programme's counters (FITUnits: points per week, per activity and week, per activity, calories",
         "  and time in the zone per week) grew by exactly what the stored trainings credit, worked out by this",
         f"  script from the scenario by the rules of crediting Oxlet trainings ({want} tenths for all twelve), not",
         "  from the rows the station wrote;",
         "- a run that exits 0 has done its whole job: all trainings stored, its `stored=` and `credited=` equal",
         "  the database's change during that run, the Oxlet in its final state;",
         "- the Oxlet keeps its trainings and its memory unless the set-up asks for a rewrite: in the `upload`",
         "  cases the programme is marked for a rewrite, in the `erase` cases its start day is moved to",
         f"  {NEW_START} (the Oxlet then holds the old programme's trainings, which must be stored and credited",
         "  once, then erased); both must end with no rewrite mark, a run that reported `rewritten=yes`, and the",
         "  Oxlet's memory equal to a reference built from the programme's row (below), the erase cases also",
         "  with no training left on the Oxlet.", "",
         "The reference memory: personal information (programme key, member, birth date, weight on the test day,",
         "fitness = cardio score x 10, programme start day), the weekly targets (each week's units split over the",
         "programme's sessions per week), and per activity slot its code, points per 6-minute period and the",
         "period, all from the database; every other byte as the Oxlet held it before. The heart-rate zone",
         "limits, the threshold heart rate and the factor come from the member's heart-rate zone model, which",
         "this script does not work out: they must agree with each other (one factor in the personal",
         "information and in every activity, the four zones of an activity alike, lower limit below upper,",
         "factor and threshold heart rate written).",
         ""]
    if single is not None:
        L += [f"Single healthy synchronisation (calibration, checked like a case): {single:.2f} s; database window",
              f"(download complete event to the end-of-link message): {db_window:.2f} s.", ""]
    if matrix:
        L += ["## Fault matrix", "",
              "| fault | point | where it landed, and what proved it | fault run exit | stored in fault run | "
              "left on Oxlet | healthy run exit | stored (of 12) | credited (tenths) | twice | recovered in s | result |",
              "|---|---|---|---|---|---|---|---|---|---|---|---|"]
        for r in matrix:
            rec = f"{r['recover']:.1f}" if r["recover"] is not None else "-"
            L.append(f"| {r['fault']} | {r['point']} | {r['evidence'] or 'not shown'} | "
                     f"{r['fault_exit']} | {r['fault_stored']} | {r['fault_left']} | {r['healthy_exit']} | "
                     f"{r['stored']} | {r['credited']} | {r['dup']} | {rec} | {result_text(r['problems'])} |")
        passed = sum(1 for r in matrix if not r["problems"])
        L += ["", f"{passed} of {len(matrix)} cases passed.", "", "Where each point is:", ""]
        for k, v in LINE_POINTS.items():
            L.append(f"- `{k}`: {v[3]} (simulator trigger `on {v[0]} {v[1]} {v[2]}`)")
        for k, v in DB_POINTS.items():
            L.append(f"- `{k}`: {v}")
        L += [f"- `custom-activity`: no fault; the last training's second activity is the station's own activity "
              f"{CUSTOM_CODE} (beyond the programme's 23 activities): its points count in the week totals; which "
              f"activity column holds them is the station's mapping, so the per-activity counters are not compared "
              f"in this case",
              "- `whole run`: from the start to the end of the faulty run; corrupt and drop hit one receiver frame",
              "  in every 20 (5 %) or 10 (10 %) frames it puts on the line, by frame count, and the case counts",
              "  the frames the frame log shows corrupted or dropped (none: not exercised)",
              "", "Faults at a point on the line: `unplug+plug` unplugs there (plugged back 2 s later), `range out+in`",
              "takes the Oxlet out of range there (back 3 s later), `fail-messages 1` fails that message or block",
              "write itself; a kill or stop holds the frames to the host there (so the station stays inside the",
              "step) while the station or the server is killed or stopped, then lets them go. Chunk faults are",
              "read back from the host's side of the frame log.",
              "", "Recovered in: from the fault to the end of the healthy run.", ""]
    if stations:
        L += ["## Many stations on one server", "",
              "Each station: its own tarnwave-sim, its own Oxlet (twelve trainings, start times shifted per",
              "station), all of member 1001 so that every station credits the same programme at once.",
              "Hand entries: `oxlet-hand-entry` (a test tool built with the tests) opens the station's real window",
              "offscreen, checks member 1001 in by number, fills the entry page's controls (found by name) and",
              "presses its enter button; these start evenly spread over the first synchronisation time, so",
              "they write while the stations store. A hand entry that failed (the member sees the failure",
              "message) is entered again afterwards, as the member would. Checked: every Oxlet row against its",
              "training, rows equal to the entries reported stored, each hand-entry row with the points its",
              "minutes earn (minutes x the activity's value), the programme's counters grown by what the Oxlets'",
              "trainings and the hand entries credit, a station that exited 0 with its whole Oxlet stored, and the",
              "`credited=` the stations reported adding up to what their trainings credit. The timed runs (the",
              "figure) have no hand entries.", "",
              "| run | stations | sync time p50 s | p95 s | max s | first-run failures | stored / expected | "
              "twice | hand entries: failed first / rows stored | credited (tenths) | reported credited | result |",
              "|---|---|---|---|---|---|---|---|---|---|---|---|"]
        for label, r in stations["runs"]:
            L.append(f"| {label} | {r['n']} | {percentile(r['times'], 50):.2f} | {percentile(r['times'], 95):.2f} | "
                     f"{max(r['times']):.2f} | {r['failed_first']} | {r['stored']} / {r['expected']} | {r['dup']} | "
                     f"{(str(r['hands_failed_first']) + ' / ' + str(r['hand_rows']) + ' of ' + str(r['hands'])) if r['hands'] else '-'} | "
                     f"{r['credit']} | {r['reported']} | {result_text(r['problems'])} |")
        L += ["", f"- one station alone, p50 of {len(stations['single'])} runs: {stations['single_p50']:.2f} s "
              f"({', '.join(f'{t:.2f}' for t in stations['single'])})",
              f"- figure stations10_p95_ratio {stations['ratio']:.2f} (p95 of 10 concurrent ÷ p50 of one)"]
        if stations.get("ratios"):
            L.append(f"- repeated: {', '.join(f'{x:.2f}' for x in stations['ratios'])}; median "
                     f"{statistics.median(stations['ratios']):.2f}")
        L.append("")
    if fuzz is not None:
        L += ["## Fuzzing", "",
              f"From the fuzzing run of {fuzz['date']} on commit {fuzz['commit']}"
              f"{' (this run)' if fuzz.get('this_run') else ' (`scripts/reliability --fuzz-only`, kept in docs/reliability-fuzzing.json)'}.",
              f"Each fuzzer ran alone for {fuzz['minutes']:g} minute(s) under `nice -n 10`: the bound on a shared 2-core",
              "machine. What a run finds is merged (`-merge=1`, seeds left out) into the corpus kept beside the",
              "target's seeds (`<fuzz folder>/corpus`), which the short CTest runs read.", "",
              "| fuzzer | ran | seconds | executions | coverage | kept corpus | findings |", "|---|---|---|---|---|---|---|"]
        for f in fuzz["results"]:
            if not f["ran"]:
                L.append(f"| {f['name']} | no: {f['why']} | - | - | - | - | - |")
            else:
                find = ", ".join(f["crashes"]) or ("none" if f["exit"] == 0 else f"exit {f['exit']}")
                L.append(f"| {f['name']} | yes | {f['seconds']} | {f['execs']} | {f.get('coverage', '-')} | "
                         f"{f['corpus']} | {find} |")
        L.append("")
    L += ["## On a Galera cluster", "",
          "`scripts/reliability --cluster` runs these checks against a private three-node Galera cluster",
          "(`scripts/cluster`, on loopback) and writes docs/reliability-cluster.md. Every station gets every",
          "node, its own first. The checks read every node in turn with causal reads (`wsrep_sync_wait`),",
          "and the nodes must agree. The cases: stations on every node storing for the same member at once;",
          "the same member's Oxlet on two nodes at once (also with trainings that credit nothing); the",
          "programme row edited on another node in a loop, ten edits a second (its last committed edit must",
          "survive; `--edit-pause-ms 0` edits back to back, which no station outlasts: see below); the",
          "station's node killed (SIGKILL) at `rows`, `save` and `commit` (for `commit` a second node is",
          "stopped so that the cluster cannot order the station's write set, and the station's node is",
          "killed while its COMMIT waits: whether the write reached the others is open, and the station",
          "must find out); the station's node stopped (SIGSTOP) past the cluster's and the station's",
          "time-outs at `rows` and `save`, then continued. A case with no fault fails on any failed",
          "synchronisation; with a fault before the commit the station must finish on the next node;",
          "a station that exits non-zero while its trainings were stored fails. After each case the killed",
          "or stopped node is brought back (`scripts/cluster rejoin`, incremental transfer) and every Oxlet",
          "is synchronised once more. `figure cluster_p95_ratio`: p95 of 10 stations spread over the three",
          "nodes ÷ p50 of one station alone on one server (goal ≤ 1.3; `--repeat 3` gives the median).", "",
          "## Limits", "",
          "- The database points hold the station with triggers and a commit lock that exist only in this",
          "  script's private database and only during those cases; the product has no hook for them. A COMMIT",
          "  that waits for the lock when its station is killed is applied by the server once the lock goes:",
          "  the case then checks that the healthy run neither stores nor credits those trainings again.",
          "- The heart-rate zone values of the Oxlet's memory are checked for agreeing with each other, not",
          "  worked out from the member's test (see above).",
          "- On the cluster, a programme row edited back to back on another node (`--edit-pause-ms 0`, some",
          "  3 000 to 5 000 edits in the run) makes the station's synchronisation fail after its four tries:",
          "  every try holds the row while an edit from another node lands on it, and the cluster undoes the",
          "  try. Nothing is stored and the next synchronisation stores everything; a shorter transaction",
          "  would narrow that window, not close it.",
          "- Fuzzing is bounded to a few minutes per target (two cores shared by several developers); it is",
          "  run apart from the matrix (`--fuzz-only`), and its last results are kept in",
          "  docs/reliability-fuzzing.json.",
          ""]
    with open(path, "w") as f:
        f.write("\n".join(L))
    return path


# ------------------------------------------------------------------------------- the Galera cluster
# --cluster: the same checks against a private Galera cluster (scripts/cluster), stations spread
# over its nodes. The checks read every node in turn with causal reads, so a node that missed a
# commit or applied one twice shows.
CLUSTER_NODES = 3
PAUSE_S = 35  # a node stopped past the cluster's time-outs (suspect 5 s, inactive 15 s) and the station's
server_list = True  # the stations get every node, their own first; else only their own node
# Seconds between two edits of the programme row: ten a second, far more than any person or job of a
# centre makes. With no pause (--edit-pause-ms 0: thousands in a run) every try of the station meets
# an edit inside its transaction, and the synchronisation fails after its four tries, storing nothing.
edit_pause = 0.1


def cluster_env():
    env = {}
    with open(os.path.join(cluster_dir, "conn.env")) as f:
        for line in f:
            k, _, v = line.strip().partition("=")
            env[k] = v
    return env


def node_sock(k):
    return os.path.join(cluster_dir, f"node{k}", "mysqld.sock")


def node_pid(k):
    try:
        with open(os.path.join(cluster_dir, f"node{k}", "mariadbd.pid")) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


class on_node:
    """Points sql() and the checks at node k for a while."""

    def __init__(self, k):
        self.k = k

    def __enter__(self):
        global db_sock
        self.before = db_sock
        db_sock = node_sock(self.k)

    def __exit__(self, *exc):
        global db_sock
        db_sock = self.before


def cluster_script(*args, check=True, timeout=600):
    r = subprocess.run([os.path.join(ROOT, "scripts", "cluster"), args[0], cluster_dir] + [str(a) for a in args[1:]],
                       capture_output=True, text=True, timeout=timeout)
    if check and r.returncode != 0:
        raise RuntimeError(f"scripts/cluster {' '.join(str(a) for a in args)}: {(r.stderr or r.stdout).strip()[-600:]}")
    return r


def node_state(k):
    with on_node(k):
        try:
            r = sql("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME IN "
                    "('WSREP_LOCAL_STATE_COMMENT','WSREP_CLUSTER_SIZE') ORDER BY VARIABLE_NAME DESC",
                    db="information_schema", timeout=15, wait_causal=False)
            return f"{r[0][0]} size {r[1][0]}"
        except (RuntimeError, subprocess.TimeoutExpired, IndexError):
            return "down"


def process_alive(pid):
    """Whether pid runs (a killed process waiting to be reaped does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def ensure_cluster(timeout=180):
    """Every node back and Synced in one cluster of all of them: a killed one rejoins, a continued
    one is waited for while it merges back (and killed and rejoined when it does not)."""
    t0 = time.time()
    for k in range(1, CLUSTER_NODES + 1):
        pid = node_pid(k)
        if pid is None or not process_alive(pid):
            cluster_script("rejoin", k)
    want = f"Synced size {CLUSTER_NODES}"
    while time.time() - t0 < timeout:
        states = [node_state(k) for k in range(1, CLUSTER_NODES + 1)]
        if all(s == want for s in states):
            return
        time.sleep(0.5)
    for k, s in enumerate(states, 1):
        if not s.startswith("Synced"):  # a Synced node in a smaller cluster only misses the others
            log(f"cluster: node {k} is '{s}' after {timeout} s; killed and started again")
            cluster_script("kill", k, check=False)
            time.sleep(1)
            cluster_script("rejoin", k)
    states = [node_state(k) for k in range(1, CLUSTER_NODES + 1)]
    if not all(s == want for s in states):
        # No primary component left (two nodes lost at once): start the whole cluster again.
        log(f"cluster: not whole after rejoining ({states}); stopped and started again")
        cluster_script("stop")
        cluster_script("start", CLUSTER_NODES)
        states = [node_state(k) for k in range(1, CLUSTER_NODES + 1)]
        if not all(s == want for s in states):
            raise RuntimeError(f"the cluster did not come back whole: {states}")


def cluster_setup():
    global causal, db_sock
    subprocess.run([os.path.join(ROOT, "scripts", "cluster"), "start", cluster_dir, str(CLUSTER_NODES)], check=True,
                   stdout=subprocess.DEVNULL)
    cluster_script("reset")
    db_sock = node_sock(1)
    causal = True
    for f in sorted(glob.glob(os.path.join(ROOT, "db", "demo", "*.sql"))):
        with open(f) as src:
            subprocess.run(["mariadb", "--no-defaults", "-S", node_sock(1), "-u", "root", "zvb"], check=True, stdin=src)
    env = dict(os.environ, BUILD_DIR=BUILD)
    subprocess.run([os.path.join(ROOT, "station", "model", "tools", "load-demo-data"), cluster_dir], check=True,
                   stdout=subprocess.DEVNULL, env=env)
    # No LOCK TABLES in the dump: they would be local to the node that loads it.
    with open(os.path.join(work, "cluster-baseline.sql"), "w") as f:
        subprocess.run(["mariadb-dump", "--no-defaults", "-S", node_sock(1), "-u", "root", "--single-transaction",
                        "--skip-add-locks", "zvb"], check=True, stdout=f)
    programme()


def cluster_restore():
    ensure_cluster()
    with open(os.path.join(work, "cluster-baseline.sql")) as f:
        subprocess.run(["mariadb", "--no-defaults", "-S", node_sock(1), "-u", "root", "zvb"], check=True, stdin=f)


def servers_for(k):
    """The station's server argument: its own node first, the others as fallback."""
    env = cluster_env()
    order = [k] + [j for j in range(1, CLUSTER_NODES + 1) if j != k] if server_list else [k]
    return ",".join(f"127.0.0.1:{env[f'node{j}_port']}" for j in order)


def cluster_station(sim, name, k):
    return Station(sim, name, server=servers_for(k), config=os.path.join(cluster_dir, "station.conf"))


def unique_trainings(sims):
    out, seen = [], set()
    for s in sims:
        for t in s.data["oxlet"]["trainings"]:
            if t["start"] not in seen:
                seen.add(t["start"])
                out.append(t)
    return out


def reach_node_point(point, st, k, base):
    """The database points of the single-server matrix, on node k (its own process list). For
    `commit`: while the programme UPDATE sleeps, another node is stopped so that the cluster cannot
    order the station's write set; the point is reached when node k's process list shows the
    station's COMMIT waiting, with none of its rows visible on the others."""
    with on_node(k):
        if point == "rows":
            return f"the first row INSERT held on node {k}" if poll_held("rows", st) else None
        r = poll_held("save", st)
        if not r:
            return None
        if point == "save":
            return f"the programme UPDATE held on node {k}"
    # Stop the other node late in the UPDATE's sleep: the COMMIT then comes well before the cluster
    # gives the stopped node up (5 s), and a kill then leaves two of three nodes, a quorum.
    with on_node(k):
        while st.proc.poll() is None:
            held = processlist(f"ID = {r[0]} AND STATE = 'User sleep'")
            if not held or float(held[0][1]) >= DB_HOLD * 1000 - 600:
                break
            time.sleep(0.02)
    other = k % CLUSTER_NODES + 1
    pause_node(other)
    with on_node(k):
        c = poll_db("LOWER(INFO) = 'commit'", st, timeout=DB_HOLD + 10)
    if not c:
        return None
    third = [j for j in range(1, CLUSTER_NODES + 1) if j not in (k, other)]
    with on_node(third[0] if third else other):
        seen = "?"
        try:
            seen = str(int(sql(f"SELECT COUNT(*) FROM OxletTrainings WHERE idOxletTrainings > {base['maxid']}",
                               timeout=5, wait_causal=False)[0][0]))
        except (RuntimeError, subprocess.TimeoutExpired):
            pass
    return (f"the station's COMMIT waiting on node {k} ('{c[2]}', {float(c[1]):.0f} ms) while node {other} was "
            f"stopped, {seen} of its rows visible elsewhere")


def pause_node(k):
    pid = node_pid(k)
    os.kill(pid, signal.SIGSTOP)
    stopped_pids.add(pid)


def resume_node(k):
    pid = node_pid(k)
    if pid:
        try:
            os.kill(pid, signal.SIGCONT)
        except OSError:
            pass
        stopped_pids.discard(pid)


def kill_node(k):
    pid = node_pid(k)
    os.kill(pid, signal.SIGKILL)
    stopped_pids.discard(pid)
    t0 = time.time()
    while process_alive(pid) and time.time() - t0 < 30:
        time.sleep(0.05)


def check_nodes(base, setup, final):
    """check_db on every node; problems prefixed with the node. Returns (problems, per-node
    (stored, credit, dup))."""
    problems, per = [], []
    for k in range(1, CLUSTER_NODES + 1):
        with on_node(k):
            p, stored, credit, dup = check_db(base, setup, final)
        problems += [f"node {k}: {x}" for x in p]
        per.append((stored, credit, dup))
    # Nodes that disagree with each other are a fault of their own.
    if len(set(per)) > 1:
        problems.append(f"the nodes disagree (stored, credit, twice): {per}")
    return problems, per


def cluster_case(index, name, specs, fault=None, point=None, fault_node=1, editor_node=None):
    """One case: stations (scenario, node) at once, the fault, a healthy run on every Oxlet, the
    checks on every node. fault: 'kill' or 'pause' at point (rows/save/commit) on fault_node."""
    cluster_restore()
    with on_node(1):
        base = snapshot()
    sims = [Sim(f"cl{index:02d}-{i}", sc) for i, (sc, _) in enumerate(specs)]
    setup = {"kind": "plain", "scenario": specs[0][0], "trainings": unique_trainings(sims), "exact_weeks": True,
             "prog0": base["prog"], "left": [], "in_programme_from": base["prog"]["start"]}
    mems = [s.memory() for s in sims]
    evidence, t_fault = None, None
    edits = {"done": 0, "failed": 0, "last": None, "stop": False}
    paused = []

    def edit_loop():
        # Staff changing the programme's coach on another node, over and over, while stations store:
        # one connection, autocommit, edit_pause apart. ROW_COUNT() is -1 after an
        # UPDATE that failed (--force goes on after it).
        ed = subprocess.Popen(["mariadb", "--no-defaults", "-S", node_sock(editor_node), "-u", "root", "-N", "-B",
                               "-n", "--force", "zvb"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
        children.append(ed)
        i = 0
        try:
            while not edits["stop"]:
                v = ("edit-a", "edit-b")[i % 2]
                ed.stdin.write(f"UPDATE CardioTrainings SET Coach='{v}' WHERE IDcardioTrainings={base['prog']['id']}; "
                               f"SELECT ROW_COUNT();\n")
                ed.stdin.flush()
                line = ed.stdout.readline().strip()
                if line == "1":
                    edits["done"] += 1
                    edits["last"] = v
                elif line:
                    edits["failed"] += 1
                else:
                    break  # the client ended
                i += 1
                if edit_pause:
                    time.sleep(edit_pause)
        finally:
            try:
                ed.stdin.close()
            except OSError:
                pass
            ed.wait(30)

    if point:
        with on_node(1):
            hold_db_writes()
    editor = None
    try:
        stations = [cluster_station(s, "run", k) for s, (_, k) in zip(sims, specs)]
        if editor_node:
            editor = threading.Thread(target=edit_loop, daemon=True)
            editor.start()
        if fault:
            st = stations[0]
            evidence = reach_node_point(point, st, fault_node, base)
            if point == "commit" and stopped_pids:
                paused = [k for k in range(1, CLUSTER_NODES + 1) if node_pid(k) in stopped_pids]
            if evidence and st.proc.poll() is None:
                t_fault = time.time()
                if fault == "kill":
                    kill_node(fault_node)
                    evidence += f"; node {fault_node} killed (SIGKILL) there"
                else:
                    pause_node(fault_node)
                    time.sleep(PAUSE_S)
                    resume_node(fault_node)
                    evidence += f"; node {fault_node} stopped (SIGSTOP) {PAUSE_S} s there, then continued"
            elif evidence:
                evidence = None  # the station had ended before the fault could land
            for k in paused:
                resume_node(k)
        codes = [st.wait() for st in stations]
        edits["stop"] = True
        if editor:
            editor.join(90)
        for k in paused:
            resume_node(k)
        if point:
            ensure_cluster()
            with on_node(1):
                release_db_writes()
        ensure_cluster()
        if editor_node:
            evidence = (f"{edits['done']} edits of the programme row committed on node {editor_node} during the run "
                        f"({edits['failed']} refused)") if edits["done"] else None
        elif not fault:
            evidence = "; ".join(f"station {i + 1} on node {k}" for i, (_, k) in enumerate(specs))
        # The fault run.
        setup["left"] = [t for s in sims for t in s.trainings_left()]
        p1, per1 = check_nodes(base, setup, final=False)
        with on_node(1):
            stored_now = {r["start"] for r in new_rows(base) if r["enter"] == 0}
        for i, (s, c) in enumerate(zip(sims, codes)):
            mine = set(s.starts) & stored_now
            if c == 0 and not set(s.starts) <= stored_now:
                p1.append(f"station {i + 1} exited 0 with {len(set(s.starts) - stored_now)} of its trainings not stored")
            if c != 0 and len(specs) == 1 and mine:
                p1.append(f"station {i + 1} exited {c} though {len(mine)} of its trainings were stored "
                          f"(a commit that went through reported as failed)")
        if fault and server_list and point in ("rows", "save") and codes[0] != 0 and evidence:
            # Before the commit nothing is stored: the write runs again whole on the next node of the list.
            p1.append(f"station 1 exit {codes[0]} though the other nodes were in its list: "
                      + " | ".join(l for l in stations[0].text().splitlines() if "FAILED" in l)[:200])
        if not fault:
            # Nothing went wrong but the stations' own concurrency: every synchronisation must succeed.
            for i, (st, c) in enumerate(zip(stations, codes)):
                if c != 0:
                    p1.append(f"station {i + 1} exit {c} with no fault: "
                              + " | ".join(l for l in st.text().splitlines() if "FAILED" in l)[:200])
        runs = [(st, c) for st, c in zip(stations, codes)]
        # The healthy runs: every Oxlet once more, on its own node.
        for s in sims:
            s.ok("clear-faults")
        healthy = [cluster_station(s, "healthy-run", k) for s, (_, k) in zip(sims, specs)]
        hcodes = [h.wait() for h in healthy]
        runs += list(zip(healthy, hcodes))
        setup["left"] = [t for s in sims for t in s.trainings_left()]
        p2, per = check_nodes(base, setup, final=True)
        for i, (h, c) in enumerate(zip(healthy, hcodes)):
            if c != 0:
                p2.append(f"healthy run {i + 1} exit {c}: "
                          + " | ".join(l for l in h.text().splitlines() if "FAILED" in l)[:200])
        with on_node(1):
            want_total = credit_of(setup["trainings"], base["prog"], setup["scenario"], setup["in_programme_from"])[1]
            after = snapshot()
        if per[0][1] != want_total:
            p2.append(f"the stored trainings credit {per[0][1]}, the Oxlets' trainings {want_total}")
        # What the runs that exited 0 said they did, against the database.
        said = [r.summary() for r, c in runs if c == 0]
        if any(x is None for x in said):
            p2.append("a run that exited 0 printed no summary")
        said = [x for x in said if x]
        said_stored, said_credit = sum(x["stored"] for x in said), sum(x["credited"] for x in said)
        credited = sum(after["prog"]["pw_points"]) - sum(base["prog"]["pw_points"])
        if all(c == 0 for _, c in runs):
            if said_stored != per[0][0]:
                p2.append(f"the runs reported stored={said_stored} in all, the database got {per[0][0]} rows")
            if said_credit != credited:
                p2.append(f"the runs reported credited={said_credit} in all, the programme grew by {credited}")
        elif said_credit > credited:
            p2.append(f"the runs reported credited={said_credit} in all, more than the programme grew ({credited})")
        for i, (s, m) in enumerate(zip(sims, mems)):
            o, _ = check_oxlet(s, {"kind": "plain", "trainings": s.trainings}, m, m, True, False)
            p2 += [f"Oxlet {i + 1}: {x}" for x in o]
        if editor_node and edits["last"]:
            with on_node(1):
                coach = sql(f"SELECT Coach FROM CardioTrainings WHERE IDcardioTrainings={base['prog']['id']}")[0][0]
            if coach != edits["last"]:
                p2.append(f"the programme's coach is '{coach}', the last edit committed '{edits['last']}' "
                          f"(a station wrote an old copy of the row back)")
        problems = [f"fault run: {p}" for p in dict.fromkeys(p1) if p not in p2] + list(dict.fromkeys(p2))
        if evidence is None:
            problems.insert(0, "NOT EXERCISED: the fault did not land where it says")
        recover = (time.time() - t_fault) if t_fault else None
        return {"fault": name, "point": point or "-", "evidence": evidence, "codes": codes, "healthy": hcodes,
                "fault_stored": per1[0][0],
                "stored": per[0][0], "credited": per[0][1], "dup": max(d for _, _, d in per),
                "problems": problems, "recover": recover, "sims": [s.dir for s in sims],
                "exercised": evidence is not None}
    finally:
        edits["stop"] = True
        for k in paused:
            resume_node(k)
        for s in sims:
            s.stop()
        try:
            ensure_cluster()
            with on_node(1):
                release_db_writes()
        except Exception as e:
            log(f"cluster: clean-up after the case: {e}")


def no_credit(scenario):
    """The trainings without time in the zone and without activity points: stored, credit nothing."""
    for t in scenario["oxlet"]["trainings"]:
        t["time_in"] = 0
        for a in t.get("activities") or []:
            a["points"] = 0
    return scenario


def cluster_cases():
    """(name, stations as (scenario, node), fault, point, the editor's node)."""
    n = CLUSTER_NODES
    return [
        ("stations spread", [(scenario_for(i), i % n + 1) for i in range(n)], None, None, None),
        ("same member on two nodes", [(scenario_for(0), 1), (scenario_for(0), 2)], None, None, None),
        ("same member on two nodes, no credit", [(no_credit(scenario_for(0)), 1), (no_credit(scenario_for(0)), 2)],
         None, None, None),
        ("programme edited on another node", [(scenario_for(0), 1)], None, None, n),
        ("node SIGKILL", [(scenario_for(0), 1)], "kill", "rows", None),
        ("node SIGKILL", [(scenario_for(0), 1)], "kill", "save", None),
        ("node SIGKILL", [(scenario_for(0), 1)], "kill", "commit", None),
        (f"node SIGSTOP {PAUSE_S} s", [(scenario_for(0), 1)], "pause", "rows", None),
        (f"node SIGSTOP {PAUSE_S} s", [(scenario_for(0), 1)], "pause", "save", None),
    ]


def cluster_stations_run(n):
    """n stations at once spread over the nodes (station i on node i mod N first); their times."""
    cluster_restore()
    with on_node(1):
        base = snapshot()
    scenarios = [scenario_for(i) for i in range(n)]
    sims = [Sim(f"clst{n}-{i:02d}", s) for i, s in enumerate(scenarios)]
    setup = {"kind": "plain", "scenario": scenarios[0], "trainings": unique_trainings(sims), "exact_weeks": True,
             "prog0": base["prog"], "left": [], "in_programme_from": base["prog"]["start"]}
    try:
        stations = [cluster_station(s, "run", i % CLUSTER_NODES + 1) for i, s in enumerate(sims)]
        codes = [st.wait() for st in stations]
        times = [st.elapsed for st in stations]
        # Writes the cluster undid and the station ran again (one log line each).
        retries = [st.errtext().count(" failed (error ") for st in stations]
        setup["left"] = [t for s in sims for t in s.trainings_left()]
        problems, per = check_nodes(base, setup, final=True)
        problems += [f"station {i + 1} exit {c}" for i, c in enumerate(codes) if c != 0]
        return {"n": n, "codes": codes, "times": times, "retries": retries, "stored": per[0][0],
                "expected": len(setup["trainings"]), "dup": max(d for _, _, d in per), "problems": problems}
    finally:
        for s in sims:
            s.stop()


def run_cluster(args):
    """The cluster campaign; returns (cases, figure runs) for the report."""
    global cluster_dir, db_sock, causal, server_list, edit_pause
    server_list = not args.no_server_list
    edit_pause = max(0.0, args.edit_pause_ms / 1000.0)
    results, fig = [], None
    if not args.figure_only:
        cluster_dir = tempfile.mkdtemp(prefix="oxrel-cluster.", dir="/tmp")  # the servers' user cannot enter work
        cluster_setup()
        cases = cluster_cases()
        if args.cases:
            want = [w.strip().lower() for w in args.cases.split(",") if w.strip()]
            cases = [c for c in cases if any(w in f"{c[0]} @ {c[3] or '-'}".lower() for w in want)]
        for i, (name, specs, fault, point, editor) in enumerate(cases):
            t0 = time.time()
            r = cluster_case(i, name, specs, fault, point, 1, editor)
            results.append(r)
            log(f"cluster case {i + 1}/{len(cases)} {name} @ {point or '-'}: {r['evidence'] or 'fault not shown'}; "
                f"exits {r['codes']}, stored {r['fault_stored']} in the fault run, healthy {r['healthy']}, "
                f"stored {r['stored']}, twice {r['dup']}: "
                f"{result_text(r['problems'])} ({time.time() - t0:.0f} s)")
            if r["problems"]:
                for d in r["sims"]:
                    shutil.copytree(d, os.path.join(logdir, os.path.basename(d)), dirs_exist_ok=True)
    if not args.matrix_only:
        # One station alone on one server (the private single server), then 10 over the cluster.
        db_sock, causal = None, False
        db_setup()
        singles = []
        for _ in range(3):
            r = stations_run(1)
            if r["problems"] or r["codes"][0] != 0:
                raise RuntimeError(f"single station run failed: {r}")
            singles.append(r["times"][0])
        p50 = statistics.median(singles)
        if cluster_dir is None:
            cluster_dir = tempfile.mkdtemp(prefix="oxrel-cluster.", dir="/tmp")  # the servers' user cannot enter work
            cluster_setup()
        db_sock, causal = node_sock(1), True
        runs, ratios = [], []
        for k in range(max(1, args.repeat)):
            r = cluster_stations_run(args.stations)
            runs.append(r)
            ratios.append(percentile(r["times"], 95) / p50)
            log(f"cluster stations: {args.stations} over {CLUSTER_NODES} nodes, times "
                f"{', '.join(f'{t:.1f}' for t in r['times'])}; writes run again {sum(r['retries'])}; "
                f"ratio {ratios[-1]:.2f}; {result_text(r['problems'])}")
        fig = {"single": singles, "single_p50": p50, "runs": runs, "ratios": ratios,
               "ratio": statistics.median(ratios)}
        print(f"figure cluster_p95_ratio {fig['ratio']:.2f}", flush=True)
    return results, fig


def write_cluster_report(path, results, fig, started):
    L = ["# Reliability on a Galera cluster", "",
         f"Run {started:%Y-%m-%d %H:%M} on commit {git('rev-parse', '--short', 'HEAD')} "
         f"({'server list' if server_list else 'one node per station'}): `scripts/reliability --cluster`, "
         f"a private {CLUSTER_NODES}-node cluster of `scripts/cluster` on loopback.", ""]
    if results:
        L += ["| case | point | what happened, and what proved it | station exits | rows after the stations | "
              "healthy exits | stored | credited (tenths) | twice | result |", "|---|---|---|---|---|---|---|---|---|---|"]
        for r in results:
            L.append(f"| {r['fault']} | {r['point']} | {r['evidence'] or 'not shown'} | {r['codes']} | "
                     f"{r['fault_stored']} | {r['healthy']} | {r['stored']} | {r['credited']} | {r['dup']} | "
                     f"{result_text(r['problems'])} |")
        L += ["", f"{sum(1 for r in results if not r['problems'])} of {len(results)} cases passed.", ""]
    if fig:
        L += [f"- one station alone on one server, p50 of 3: {fig['single_p50']:.2f} s "
              f"({', '.join(f'{t:.2f}' for t in fig['single'])})"]
        for i, r in enumerate(fig["runs"]):
            L.append(f"- {r['n']} stations over {CLUSTER_NODES} nodes #{i + 1}: p95 {percentile(r['times'], 95):.2f} s, "
                     f"stored {r['stored']} / {r['expected']}, twice {r['dup']}, writes run again after a conflict "
                     f"{sum(r['retries'])}: {result_text(r['problems'])}")
        L += [f"- figure cluster_p95_ratio {fig['ratio']:.2f} (median of {', '.join(f'{x:.2f}' for x in fig['ratios'])})",
              ""]
    with open(path, "w") as f:
        f.write("\n".join(L))
    return path


# ------------------------------------------------------------------------------- main
def main():
    global work, logdir
    ap = argparse.ArgumentParser(description="reliability campaign")
    ap.add_argument("--quick", action="store_true", help="a subset of the fault matrix, 5 stations-run repeats off")
    ap.add_argument("--stations-only", action="store_true", help="only the many-stations runs")
    ap.add_argument("--matrix-only", action="store_true", help="only the fault matrix")
    ap.add_argument("--fuzz-only", action="store_true", help="only the fuzzers (each --fuzz-minutes, default 5)")
    ap.add_argument("--cases", help="comma list of cases to run, matched in 'FAULT @ POINT' (substring)")
    ap.add_argument("--stations", type=int, default=10)
    ap.add_argument("--hands", type=int, default=6, help="hand entries during the many-stations runs")
    ap.add_argument("--repeat", type=int, default=1, help="repeat the stations figure N times (median)")
    ap.add_argument("--fuzz-minutes", type=float, default=None, help="minutes per fuzzer (0: none)")
    ap.add_argument("--no-report", action="store_true")
    ap.add_argument("--cluster", action="store_true",
                    help="the cluster campaign on a private Galera cluster (cases and figure cluster_p95_ratio)")
    ap.add_argument("--figure-only", action="store_true", help="with --cluster: only the figure")
    ap.add_argument("--no-server-list", action="store_true",
                    help="with --cluster: each station gets only its own node, not every node")
    ap.add_argument("--edit-pause-ms", type=float, default=100,
                    help="with --cluster: pause between two edits of the programme row (default 100; 0: back to back)")
    args = ap.parse_args()
    if args.fuzz_minutes is None:
        args.fuzz_minutes = 5 if args.fuzz_only else 0
    for exe in (SIM, STATION):
        if not os.access(exe, os.X_OK):
            sys.exit(f"reliability: {exe} is not built")
    cases = []
    if not args.stations_only and not args.fuzz_only and not args.cluster:
        cases = case_list(args.quick)
        if args.cases:
            want = [w.strip().lower() for w in args.cases.split(",") if w.strip()]
            unmatched = [w for w in want if not any(w in case_name(*c).lower() for c in cases)]
            if not want or unmatched:
                sys.exit(f"reliability: no case matches {', '.join(repr(w) for w in unmatched) or repr(args.cases)}; "
                         f"the cases are:\n  " + "\n  ".join(case_name(*c) for c in case_list(False)))
            cases = [c for c in cases if any(w in case_name(*c).lower() for w in want)]
    # Only a whole run rewrites docs/reliability.md; any other run writes its report beside its logs.
    partial = bool(args.quick or args.cases or args.stations_only or args.matrix_only or args.fuzz_only)
    started = datetime.datetime.now()
    work = tempfile.mkdtemp(prefix="oxrel.", dir="/tmp")
    logdir = os.path.join(BUILD, "reliability-fuzz-logs" if args.fuzz_only else "reliability-logs")
    shutil.rmtree(logdir, ignore_errors=True)
    os.makedirs(logdir)
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)
    matrix, stations, fuzz, single = [], None, None, None
    failed = False
    try:
        log(f"reliability: private server and simulators in {work}; logs of failing cases in {logdir}")
        if args.fuzz_only:
            fuzz = run_fuzz(args.fuzz_minutes)
            missing = [f["name"] for f in fuzz["results"] if not f["ran"]]
            if missing:
                log(f"reliability: fuzzers not built: {', '.join(missing)}")
            sys.exit(1 if missing or any(f.get("crashes") or f.get("exit") for f in fuzz["results"]) else 0)
        if args.cluster:
            results, fig = run_cluster(args)
            failed = any(r["problems"] for r in results) or bool(fig and any(r["problems"] for r in fig["runs"]))
            if not args.no_report:
                whole = not (args.cases or args.matrix_only or args.figure_only)
                path = os.path.join(ROOT, "docs", "reliability-cluster.md") if whole else \
                    os.path.join(logdir, "reliability-cluster.md")
                write_cluster_report(path, results, fig, started)
                log(f"reliability: wrote {path}")
            if results:
                log(f"reliability: {sum(1 for r in results if not r['problems'])} of {len(results)} cluster cases passed")
            sys.exit(1 if failed else 0)
        db_setup()
        try:
            single = calibrate()
        except RuntimeError as e:
            # A station that fails a healthy synchronisation fails the campaign before any fault.
            log(f"reliability: FAIL: {e}")
            sys.exit(1)
        log(f"calibration: one healthy synchronisation {single:.2f} s, database window {db_window:.2f} s")
        for i, (fault, point) in enumerate(cases):
            t0 = time.time()
            r = run_case(i, fault, point)
            matrix.append(r)
            log(f"case {i + 1}/{len(cases)} {case_name(fault, point)}: {r['evidence'] or 'fault not shown'}; "
                f"fault exit {r['fault_exit']}, stored {r['fault_stored']}+{r['stored'] - r['fault_stored']}, "
                f"healthy exit {r['healthy_exit']}, {result_text(r['problems'])} ({time.time() - t0:.0f} s)")
            if r["problems"]:
                failed = True
                shutil.copytree(r["sim"], os.path.join(logdir, os.path.basename(r["sim"])), dirs_exist_ok=True)
        if not args.matrix_only:
            singles = []
            for _ in range(3):
                r = stations_run(1)
                if r["problems"] or r["codes"][0] != 0:
                    raise RuntimeError(f"single station run failed: {r}")
                singles.append(r["times"][0])
            p50 = statistics.median(singles)
            runs, ratios = [], []
            for k in range(max(1, args.repeat)):
                r = stations_run(args.stations)
                runs.append((f"concurrent #{k + 1}", r))
                ratios.append(percentile(r["times"], 95) / p50)
                log(f"stations: {args.stations} at once, times {', '.join(f'{t:.1f}' for t in r['times'])}; "
                    f"{result_text(r['problems'])}")
                failed |= bool(r["problems"])
            r = stations_run(args.stations, hands=args.hands, hands_over=(1.0, p50))
            runs.append((f"concurrent, {args.hands} hand entries at the same time", r))
            log(f"stations with {args.hands} hand entries: times {', '.join(f'{t:.1f}' for t in r['times'])}, "
                f"hand entries failed {r['hands_failed_first']}; {result_text(r['problems'])}")
            failed |= bool(r["problems"])
            r = stations_run(args.stations, kill_db_at=max(1.0, p50 * 0.5), hands=args.hands, hands_over=(1.0, p50))
            runs.append((f"concurrent, {args.hands} hand entries, server SIGKILL+restart midway", r))
            log(f"stations with server kill: first-run failures {r['failed_first']}, hand entries failed "
                f"{r['hands_failed_first']}, times "
                f"{', '.join(f'{t:.1f}' for t in r['times'])}; {result_text(r['problems'])}")
            failed |= bool(r["problems"])
            ratio = statistics.median(ratios)
            stations = {"runs": runs, "single": singles, "single_p50": p50, "ratio": ratio,
                        "ratios": ratios if len(ratios) > 1 else None}
            print(f"figure stations10_p95_ratio {ratio:.2f}", flush=True)
        if args.fuzz_minutes > 0 and not args.stations_only and not args.matrix_only:
            fuzz = run_fuzz(args.fuzz_minutes)
            fuzz["this_run"] = True
            failed |= any(f.get("crashes") or not f["ran"] for f in fuzz["results"])
        elif os.path.exists(FUZZ_RESULTS):
            with open(FUZZ_RESULTS) as f:
                fuzz = json.load(f)
        if not args.no_report:
            path = os.path.join(logdir, "reliability.md") if partial else os.path.join(ROOT, "docs", "reliability.md")
            write_report(path, single, matrix, stations, fuzz, started)
            log(f"reliability: wrote {path}")
    finally:
        cleanup()
    if matrix:
        passed = sum(1 for r in matrix if not r["problems"])
        idle = sum(1 for r in matrix if not r["exercised"])
        log(f"reliability: {passed} of {len(matrix)} fault cases passed"
            + (f"; {idle} NOT EXERCISED" if idle else ""))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
