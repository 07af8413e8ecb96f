#!/usr/bin/env python3
"""The reliability campaign's driver (started by scripts/reliability, which builds what it needs).

Runs the real `oxletsync --sync-once` against tarnwave-sim and a private MariaDB server under
faults, checks the database and the Oxlet after each case, runs many stations at once against
one server, runs the fuzzers for a bounded time, and writes docs/reliability.md.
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


def log(*a):
    print(*a, flush=True)


# ------------------------------------------------------------------------------- clean-up
def cleanup():
    for pid in list(stopped_pids):
        try:
            os.kill(pid, signal.SIGCONT)
        except OSError:
            pass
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


def sql(query, db="zvb", timeout=60):
    r = subprocess.run(["mariadb", "--no-defaults", "-S", os.path.join(work, "mysqld.sock"), "-u", "root", "-N", "-B",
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
    return subprocess.run(["mariadb-admin", "--no-defaults", "-S", os.path.join(work, "mysqld.sock"), "-u", "root",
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


# ------------------------------------------------------------------------------- programme counters
def programme():
    rows = sql(f"SELECT IDcardioTrainings, COALESCE(MoreActivities,0), HEX(FITUnits) FROM CardioTrainings "
               f"WHERE ClientID={MEMBER} ORDER BY SessionID DESC LIMIT 1")
    pid, marker, hexdata = int(rows[0][0]), int(rows[0][1]), rows[0][2]
    data = bytes.fromhex(hexdata) if hexdata and hexdata != "NULL" else b""
    shift = 18 if marker in (85, 90) else 0  # the 'U' and 'Z' layouts hold three more activity values

    def ints(offset, count, size):
        out = []
        for i in range(count):
            o = offset + shift + i * size
            out.append(int.from_bytes(data[o:o + size], "little", signed=(size == 4)) if o + size <= len(data) else 0)
        return out

    return {"id": pid,
            "pw_act_week": sum(ints(357, 23 * 12, 4)),
            "act_week": sum(ints(1507, 23 * 12, 4)),
            "rewrite": sql(f"SELECT COALESCE(IniitHardware,'') FROM CardioTrainings WHERE IDcardioTrainings={pid}")[0][0]}


def snapshot():
    maxid = int(sql("SELECT COALESCE(MAX(idOxletTrainings),0) FROM OxletTrainings")[0][0])
    return {"maxid": maxid, "prog": programme()}


def new_rows(base):
    rows = sql(f"SELECT idOxletTrainings, DATE_FORMAT(TraindateTime,'%Y-%m-%d %H:%i:%s'), EnterType, TrainID, "
               f"COALESCE(Units1,0), COALESCE(Units2,0), COALESCE(Units3,0), COALESCE(Code1,0), COALESCE(Code2,0), "
               f"COALESCE(Code3,0) FROM OxletTrainings WHERE idOxletTrainings > {base['maxid']}")
    out = []
    for r in rows:
        units = [int(r[4]), int(r[5]), int(r[6])]
        codes = [int(r[7]), int(r[8]), int(r[9])]
        out.append({"id": int(r[0]), "start": r[1], "enter": int(r[2]), "train": int(r[3]),
                    "credit": sum(u for u, c in zip(units, codes) if 1 <= c <= 23)})
    return out


def check_db(base, expected_starts, final, oxlet_left, extra_credit_rows=None):
    """Returns (problems, stored, credited tenths, duplicates). expected_starts: the Oxlet trainings'
    start times (all stations together). oxlet_left: start times still on the Oxlets."""
    problems = []
    rows = new_rows(base)
    prog = programme()
    ox = [r for r in rows if r["enter"] == 0]
    starts = [r["start"] for r in ox]
    dup = len(starts) - len(set(starts))
    if dup:
        problems.append(f"{dup} training(s) stored twice")
    unexpected = set(starts) - set(expected_starts)
    if unexpected:
        problems.append(f"unexpected rows {sorted(unexpected)[:3]}")
    missing = set(expected_starts) - set(starts)
    lost = missing - set(oxlet_left)
    if lost:
        problems.append(f"{len(lost)} training(s) neither stored nor on the Oxlet (lost)")
    if final and missing:
        problems.append(f"{len(missing)} training(s) not stored after the healthy run")
    credit = sum(r["credit"] for r in rows if r["train"] == prog["id"])
    # Hand entries (EnterType 2) count in the per-week activity table only; the second table
    # holds what the Oxlet's trainings credited.
    oxlet_credit = sum(r["credit"] for r in ox if r["train"] == prog["id"])
    for key, want in (("act_week", credit), ("pw_act_week", oxlet_credit)):
        delta = prog[key] - base["prog"][key]
        if delta != want:
            problems.append(f"programme counter {key} grew by {delta}, stored rows add up to {want}")
    return problems, len(ox), credit, dup


# ------------------------------------------------------------------------------- simulator
class Sim:
    def __init__(self, name, scenario):
        self.dir = os.path.join(work, name)
        os.makedirs(self.dir, exist_ok=True)
        self.link = os.path.join(self.dir, "tty")
        self.ctl = os.path.join(self.dir, "ctl")
        self.scenario = os.path.join(self.dir, "scenario.json")
        with open(self.scenario, "w") as f:
            json.dump(scenario, f)
        self.starts = [t["start"] for t in scenario["oxlet"]["trainings"]]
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

    def frames(self):
        a = self.cmd("dump frames all json")
        if not a.startswith("ok "):
            return []
        out = []
        for f in json.loads(a[3:]):
            b = bytes.fromhex(f.get("hex", "").replace(" ", ""))
            out.append((f.get("dir"), b, f.get("note", "")))
        return out

    def trainings_left(self):
        a = self.cmd("dump trainings json")
        return [t.get("start", "") for t in json.loads(a[3:])]

    def memory(self):
        return self.cmd("dump memory hex")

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
    def __init__(self, sim, name):
        self.sim = sim
        self.out = os.path.join(sim.dir, f"{name}.out")
        self.err = os.path.join(sim.dir, f"{name}.err")
        env = dict(os.environ)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "OXLETSYNC_CONFIG"):
            env.pop(k, None)
        env.update(RTX_REGISTRY_FILE=sim.reg, XDG_CONFIG_HOME=os.path.join(sim.dir, "config"),
                   XDG_STATE_HOME=os.path.join(sim.dir, "state"))
        c = conn()
        self.t0 = time.time()
        self.proc = subprocess.Popen([STATION, "--sync-once", f"127.0.0.1:{c['port']}", "--config",
                                      os.path.join(work, "station.conf")], env=env, stdout=open(self.out, "w"),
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


def hand_rows(base):
    return sum(1 for r in new_rows(base) if r["enter"] == 2)


# ------------------------------------------------------------------------------- trigger points
def in_frame(code, msg=None):
    def pred(frames):
        for d, b, note in frames:
            if d == "in" and len(b) > 4 and b[1] == code and (msg is None or b[4] == msg):
                return True
        return False
    return pred


def chunk_count(frames):
    return sum(1 for d, b, note in frames if d == "out" and len(b) > 4 and b[1] == 69 and b[4] >= 3
               and "dropped" not in note)


def download_complete(frames):
    return any(d == "out" and len(b) > 4 and b[1] == 69 and b[4] == 2 for d, b, note in frames)


def wait_until(sim, station, pred, timeout=60):
    t0 = time.time()
    while time.time() - t0 < timeout:
        if pred(sim.frames()):
            return True
        if station.proc.poll() is not None:
            return pred(sim.frames())
        time.sleep(0.01)
    return False


# name -> how the point is reached (also the report's legend)
POINTS = {
    "search": "host starts the channel (frame 25): the Oxlet search",
    "clock": "host sends the clock message (frame 28, message 3): clock and version exchange",
    "dl-first": "first download chunk sent (event 69 chunk #1)",
    "dl-middle": "fifth of nine download chunks sent (event 69 chunk #5)",
    "dl-last": "ninth (last) download chunk sent, before the completion event",
    "rows": f"inside the download's transaction, in the first row INSERT: a BEFORE INSERT trigger on "
            f"OxletTrainings (made by this script in the private database, for this case only) sleeps "
            f"{DB_HOLD} s on the first row; the fault fires as soon as the server's process list shows "
            f"that INSERT sleeping (nothing is committed yet)",
    "save": f"inside the transaction, in the programme's save: a BEFORE UPDATE trigger on CardioTrainings "
            f"sleeps {DB_HOLD} s; the fault fires as soon as that UPDATE shows sleeping (all rows inserted, "
            f"not committed)",
    "commit": f"at the commit: the same save trigger; the fault fires when the process list shows the "
              f"UPDATE's {DB_HOLD} s sleep ending (its TIME_MS), i.e. within milliseconds of the COMMIT the "
              f"station sends next, before, during or just after it; the table says whether the faulty run's "
              f"rows were committed",
    "upload": "first block write (frame 29) of the rewrite; the programme is flagged for a rewrite (IniitHardware '1')",
    "erase": f"the programme's start day is moved to {NEW_START} so the Oxlet holds another programme's "
             f"trainings: the station downloads them, stores none, erases them (message 34) and rewrites the "
             f"Oxlet with the programme; the fault fires when the host sends the erase message",
    "erase-rewrite": "as `erase`, at the first block write (frame 29) of the rewrite that follows the erase "
                     "(the Oxlet is empty but still holds the old start day)",
}

db_window = 1.0  # seconds from the download's completion to the erase message (measured)

# The database points: which sleeping statement marks them.
# The process list shows the trigger's own statement while it sleeps.
HOLD_STATEMENT = {"rows": "SET @oxrel_rows_held%", "save": "SET @oxrel_save_held%", "commit": "SET @oxrel_save_held%"}
HOLD_NAME = {"rows": "the first row INSERT", "save": "the programme UPDATE", "commit": "the programme UPDATE"}


def hold_db_writes():
    """Triggers that make the first row insert and the first programme update of a session sleep."""
    sql(f"CREATE TRIGGER oxrel_hold_rows BEFORE INSERT ON OxletTrainings FOR EACH ROW "
        f"SET @oxrel_rows_held = IF(@oxrel_rows_held IS NULL, SLEEP({DB_HOLD}), @oxrel_rows_held)")
    sql(f"CREATE TRIGGER oxrel_hold_save BEFORE UPDATE ON CardioTrainings FOR EACH ROW "
        f"SET @oxrel_save_held = IF(@oxrel_save_held IS NULL, SLEEP({DB_HOLD}), @oxrel_save_held)")


def release_db_writes():
    sql("DROP TRIGGER IF EXISTS oxrel_hold_rows")
    sql("DROP TRIGGER IF EXISTS oxrel_hold_save")


def sleeping_statement(pattern):
    """(time in ms, statement) of a statement of that form sleeping in a trigger, or None."""
    rows = sql("SELECT TIME_MS, LEFT(INFO, 60) FROM information_schema.PROCESSLIST WHERE STATE = 'User sleep' "
               f"AND INFO LIKE '{pattern}' LIMIT 1", db="information_schema", timeout=5)
    return (float(rows[0][0]), rows[0][1]) if rows else None


def reach_db(point, station, timeout=90):
    t0 = time.time()
    while time.time() - t0 < timeout and station.proc.poll() is None:
        asked = time.time()
        found = sleeping_statement(HOLD_STATEMENT[point])
        if found:
            ms, text = found
            if point == "commit":
                # The sleep's end, reckoned from when the process list was read.
                time.sleep(max(0.0, asked + (DB_HOLD * 1000 - ms) / 1000 - time.time()))
                return f"end of the {DB_HOLD} s hold in {HOLD_NAME[point]}"
            return f"{ms:.0f} ms into the hold in {HOLD_NAME[point]}"
        time.sleep(0.02)
    return None


def reach(point, sim, station):
    if point == "search":
        return wait_until(sim, station, in_frame(25))
    if point == "clock":
        return wait_until(sim, station, in_frame(28, 3))
    if point in ("dl-first", "dl-middle", "dl-last"):
        n = {"dl-first": 1, "dl-middle": 5, "dl-last": 9}[point]
        return wait_until(sim, station, lambda fr: chunk_count(fr) >= n)
    if point in HOLD_STATEMENT:
        return reach_db(point, station)
    if point == "upload":
        return wait_until(sim, station, in_frame(29))
    if point == "erase":
        return wait_until(sim, station, in_frame(28, 34))
    if point == "erase-rewrite":
        return wait_until(sim, station, lambda fr: in_frame(28, 34)(fr) and in_frame(29)(fr))
    raise ValueError(point)


# ------------------------------------------------------------------------------- faults
class RateFault(threading.Thread):
    """Corrupts (or drops) one receiver frame in every `every` frames sent while it runs."""

    def __init__(self, sim, what, every):
        super().__init__(daemon=True)
        self.sim, self.what, self.every, self.stop_flag, self.applied = sim, what, every, False, 0

    def run(self):
        last = 0
        while not self.stop_flag:
            try:
                n = sum(1 for d, b, note in self.sim.frames() if d == "out")
                if n // self.every > last:
                    last = n // self.every
                    self.sim.cmd(f"{self.what} 1")
                    self.applied += 1
            except Exception:
                return
            time.sleep(0.02)


def case_list(quick):
    """(fault, point) pairs; point None = over the whole synchronisation."""
    cases = []
    for c in ["search", "clock", "dl-middle", "upload", "erase"]:
        cases.append(("unplug+plug", c))
    for c in ["dl-first", "dl-middle", "dl-last", "erase"]:
        cases.append(("range out+in", c))
    for f in ["corrupt 1%", "corrupt 5%", "drop 1%", "drop 5%", "delay-replies 300ms"]:
        cases.append((f, None))
    for f in ["skip-chunks", "repeat-chunks", "reorder-chunks", "lose-link-after"]:
        for c in ["dl-first", "dl-middle", "dl-last"]:
            cases.append((f, c))
    for c in ["clock", "rows", "upload"]:
        cases.append(("fail-messages 1", c))
    for c in ["search", "clock", "dl-first", "dl-middle", "dl-last", "rows", "save", "commit", "upload", "erase",
              "erase-rewrite"]:
        cases.append(("station SIGKILL", c))
    for c in ["clock", "dl-middle", "rows", "save", "commit", "upload"]:
        cases.append(("MariaDB SIGKILL+restart", c))
    for c in ["rows", "save", "commit"]:
        cases.append(("MariaDB SIGSTOP 35 s", c))
    if quick:
        keep = {("unplug+plug", "dl-middle"), ("range out+in", "dl-middle"), ("corrupt 5%", None),
                ("drop 1%", None), ("skip-chunks", "dl-middle"), ("repeat-chunks", "dl-last"),
                ("reorder-chunks", "dl-first"), ("lose-link-after", "dl-middle"), ("fail-messages 1", "upload"),
                ("station SIGKILL", "dl-middle"), ("station SIGKILL", "save"), ("station SIGKILL", "upload"),
                ("station SIGKILL", "erase"), ("MariaDB SIGKILL+restart", "save"), ("MariaDB SIGKILL+restart", "commit")}
        cases = [c for c in cases if c in keep]
    return cases


CHUNK_INDEX = {"dl-first": 0, "dl-middle": 4, "dl-last": 8}


erase_memory = None  # the Oxlet's memory after a healthy synchronisation of the erase set-up


def move_programme_start():
    prog = programme()["id"]
    sql(f"UPDATE CardioTrainings SET TrainBegDate='{NEW_START}' WHERE IDcardioTrainings={prog}")


def erase_reference():
    """The Oxlet's memory image after one healthy synchronisation of the erase set-up: what every
    erase case must end with."""
    global erase_memory
    if erase_memory is None:
        db_restore()
        move_programme_start()
        sim = Sim("erase-reference", scenario_for(0))
        try:
            st = Station(sim, "run")
            if st.wait() != 0 or sim.trainings_left():
                raise RuntimeError(f"the healthy erase run failed:\n{st.text()}")
            erase_memory = sim.memory()
        finally:
            sim.stop()
    return erase_memory


def run_case(index, fault, point):
    erase_case = point in ("erase", "erase-rewrite")
    reference = erase_reference() if erase_case else None
    db_restore()
    if point == "upload":
        prog = programme()["id"]
        sql(f"UPDATE CardioTrainings SET IniitHardware='1111111111' WHERE IDcardioTrainings={prog}")
    if erase_case:
        move_programme_start()
    base = snapshot()
    if point in HOLD_STATEMENT:
        hold_db_writes()
    sim = Sim(f"case{index:02d}", scenario_for(0))
    # In the erase cases the Oxlet's trainings belong to another programme: none may be stored.
    expected = [] if erase_case else sim.starts
    mem0 = sim.memory()
    note = []
    rate = None
    reached = True
    recover = None
    try:
        # Faults armed before the run.
        kind = fault.split()[0]
        if kind in ("skip-chunks", "repeat-chunks", "reorder-chunks"):
            sim.cmd(f"{kind} {CHUNK_INDEX[point]}")
        elif kind == "lose-link-after":
            sim.cmd(f"lose-link-after {CHUNK_INDEX[point]}")
        elif kind == "delay-replies":
            sim.cmd("delay-replies 300")
        elif kind == "fail-messages" and point == "clock":
            sim.cmd("fail-messages 1")
        elif kind in ("corrupt", "drop"):
            rate = RateFault(sim, kind, 100 if fault.endswith("1%") else 20)
        st = Station(sim, "fault-run")
        if rate:
            rate.start()
        t_fault = None
        if fault == "unplug+plug":
            reached = reach(point, sim, st)
            sim.cmd("unplug")
            t_fault = time.time()
            time.sleep(2)
            sim.cmd("plug")
        elif fault == "range out+in":
            reached = reach(point, sim, st)
            sim.cmd("range out")
            t_fault = time.time()
            time.sleep(3)
            sim.cmd("range in")
        elif kind == "fail-messages" and point != "clock":
            reached = reach(point, sim, st)
            sim.cmd("fail-messages 1")
        elif fault == "station SIGKILL":
            reached = reach(point, sim, st)
            st.proc.kill()
            t_fault = time.time()
        elif fault == "MariaDB SIGKILL+restart":
            reached = reach(point, sim, st)
            os.kill(read_db_pid(), signal.SIGKILL)
            t_fault = time.time()
            time.sleep(1)
            db_restart()
        elif fault.startswith("MariaDB SIGSTOP"):
            reached = reach(point, sim, st)
            pid = read_db_pid()
            os.kill(pid, signal.SIGSTOP)
            stopped_pids.add(pid)
            t_fault = time.time()
            t_end = time.time() + 35
            while time.time() < t_end:
                time.sleep(0.2)
            os.kill(pid, signal.SIGCONT)
            stopped_pids.discard(pid)
        code = st.wait()
        if rate:
            rate.stop_flag = True
            rate.join(5)
            note.append(f"{rate.applied} frames {kind}ed of {sum(1 for d, b, n in sim.frames() if d == 'out')}")
        if not db_ping():
            db_restart()
        if point in HOLD_STATEMENT:
            release_db_writes()
        s1 = st.summary()
        left = sim.trainings_left()
        p1, stored1, credit1, dup1 = check_db(base, expected, False, left)
        fault_rows = len(new_rows(base))
        if point in HOLD_STATEMENT:
            # Where the fault landed: did the faulty run's transaction commit?
            said = [l.strip() for l in st.text().splitlines() + st.errtext().splitlines()
                    if "nothing committed" in l or "at commit" in l or "FAILED" in l]
            note.append(f"fault at {reached or 'a point not reached'}; faulty run committed "
                        f"{'its ' + str(fault_rows) + ' rows' if fault_rows else 'nothing'}"
                        + (f" (station: {said[0][:110]})" if said else ""))
        if s1 and code == 0 and s1["stored"] > 0 and s1["credited"] != credit1:
            p1.append(f"fault run reported credited={s1['credited']} but stored rows add up to {credit1}")
        # The healthy run.
        sim.cmd("clear-faults")
        sim.cmd("range in")
        if not json.loads(sim.cmd("status")[3:]).get("plugged", True):
            sim.cmd("plug")
        t_h = time.time()
        h = Station(sim, "healthy-run")
        hcode = h.wait()
        hs = h.summary()
        left2 = sim.trainings_left()
        p2, stored2, credit2, dup2 = check_db(base, expected, True, left2)
        if hcode != 0:
            p2.append(f"healthy run exit {hcode}: " + " | ".join(l for l in h.text().splitlines() if "FAILED" in l)[:200])
        rewritten = any(s and s["rewritten"] == "yes" for s in (s1, hs))
        mem1 = sim.memory()
        if erase_case:
            if left2:
                p2.append(f"the Oxlet still holds {len(left2)} trainings of the other programme")
            start = json.loads(sim.cmd("dump memory json")[3:]).get("personal", {}).get("start_date")
            if start != NEW_START:
                p2.append(f"the Oxlet's start day is {start}, not the programme's {NEW_START}")
            if not rewritten:
                p2.append("no run reported rewritten=yes")
            if mem1 != reference:
                p2.append("the Oxlet's memory differs from that of an uninterrupted rewrite")
        elif len(left2) != len(sim.starts):
            p2.append(f"the Oxlet holds {len(left2)} of its {len(sim.starts)} trainings: erased without cause")
        if point == "upload":
            if not rewritten:
                p2.append("the programme asked for a rewrite but no run reported rewritten=yes")
            if programme()["rewrite"][:1] != "0":
                p2.append("the rewrite mark is still set after the rewrite")
        elif mem1 != mem0 and not rewritten and not erase_case:
            p2.append("the Oxlet's memory changed though no run rewrote it")
        if s1 and hs and code == 0 and hcode == 0:
            if s1["credited"] + hs["credited"] != credit2:
                p2.append(f"reported credits {s1['credited']}+{hs['credited']} != stored rows' {credit2}")
        if t_fault:
            recover = t_h + (h.elapsed or 0) - t_fault
        result = {
            "fault": fault, "point": point or "whole run", "reached": reached, "fault_rows": fault_rows,
            "fault_exit": code, "fault_stored": stored1, "fault_left": len(left),
            "stored": stored2, "credited": credit2, "dup": dup2, "healthy_exit": hcode,
            "problems": p1 + p2, "recover": recover, "note": "; ".join(note),
            "sim": sim.dir,
        }
        return result
    finally:
        if rate:
            rate.stop_flag = True
        sim.stop()


def calibrate():
    """One healthy run: the single-station time and the database window (completion -> erase)."""
    global db_window
    db_restore()
    base = snapshot()
    sim = Sim("calibrate", scenario_for(0))
    try:
        st = Station(sim, "run")
        t_complete = t_erase = None
        while st.proc.poll() is None:
            fr = sim.frames()
            if t_complete is None and download_complete(fr):
                t_complete = time.time()
            if t_erase is None and in_frame(28, 32)(fr):
                t_erase = time.time()
            time.sleep(0.01)
        code = st.wait()
        p, stored, credit, dup = check_db(base, sim.starts, True, sim.trainings_left())
        if code != 0 or p:
            raise RuntimeError(f"the healthy calibration run failed: exit {code}, {p}\n{st.text()}")
        if t_complete and t_erase and t_erase > t_complete:
            db_window = t_erase - t_complete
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
    sims = [Sim(f"st{n}-{i:02d}-{tag}", scenario_for(i)) for i in range(n)]
    entries = []

    def enter_by_hand():
        t0 = time.time()
        for k in range(hands):
            at = hands_over[0] + (hands_over[1] - hands_over[0]) * k / max(1, hands - 1)
            time.sleep(max(0.0, t0 + at - time.time()))
            entries.append(HandEntry(f"hand{n}-{k:02d}-{tag}", 1 + k % 3, 20 + 5 * k))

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
        reruns = 0
        starts = [t for s in sims for t in s.starts]
        left = [t for s in sims for t in s.trainings_left()]
        p1, stored1, credit1, dup1 = check_db(base, starts, False, left)
        # Every hand entry that said it was stored is stored once; one that failed left no row.
        hands_ok = sum(1 for c in hand_codes if c == 0)
        if hand_rows(base) != hands_ok:
            p1.append(f"{hand_rows(base)} hand-entry rows stored, {hands_ok} hand entries reported stored")
        # Stations that failed synchronise again (healthy), one after the other; a hand entry that
        # failed is entered again, as the member would.
        for s, c in zip(sims, codes):
            if c != 0:
                reruns += 1
                Station(s, "rerun").wait()
        again = [HandEntry(f"hand{n}-{k:02d}-{tag}-again", 1 + k % 3, 20 + 5 * k)
                 for k, c in enumerate(hand_codes) if c != 0]
        hand_again_codes = [e.wait() for e in again]
        if any(hand_again_codes):
            p1.append(f"{sum(1 for c in hand_again_codes if c)} hand entries failed again on a healthy server: "
                      + "; ".join(e.line() for e, c in zip(again, hand_again_codes) if c)[:200])
        if hand_rows(base) != hands_ok + sum(1 for c in hand_again_codes if c == 0):
            p1.append(f"{hand_rows(base)} hand-entry rows after the second try, "
                      f"{hands_ok + sum(1 for c in hand_again_codes if c == 0)} hand entries reported stored")
        left = [t for s in sims for t in s.trainings_left()]
        p2, stored, credit, dup = check_db(base, starts, True, left)
        reported = [st.summary() for st in stations]
        return {"n": n, "codes": codes, "times": times, "stored": stored, "expected": len(starts), "credit": credit,
                "dup": dup, "problems": p1 + p2, "reruns": reruns, "failed_first": sum(1 for c in codes if c != 0),
                "reported": sum(r["credited"] for r in reported if r), "hands": hands,
                "hands_failed_first": hands - hands_ok, "hand_rows": hand_rows(base)}
    finally:
        for s in sims:
            s.stop()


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


def write_report(args, single, matrix, stations, fuzz, started):
    path = os.path.join(ROOT, "docs", "reliability.md")
    dirty = " (with uncommitted changes)" if git("status", "--porcelain", "--untracked-files=no") else ""
    L = ["# Reliability campaign", "",
         "Written by `scripts/reliability`; do not edit by hand. Every figure below was measured by the run",
         "named here.", "",
         f"- date: {started:%Y-%m-%d %H:%M} (ran {round((time.time() - started.timestamp()) / 60, 1)} minutes)",
         f"- commit: {git('rev-parse', '--short', 'HEAD')} on branch {git('rev-parse', '--abbrev-ref', 'HEAD')}{dirty}",
         f"- options: `{' '.join(sys.argv[1:]) or '(full run)'}`",
         f"- machine: {os.cpu_count()} cores, {os.uname().sysname} {os.uname().release}",
         "", "Each case: the database is put back to the demo state, a fresh tarnwave-sim plays the demo Oxlet",
         "(12 trainings, member 1001), `oxletsync --sync-once` runs with the fault injected at the point,",
         "then the database and the Oxlet are checked, then a second healthy `--sync-once` runs and they are",
         "checked again: every training stored exactly once (by start time), none missing unless still on the",
         "Oxlet, the programme's activity counters (both per-week activity tables in FITUnits) grown by exactly",
         "the points of the stored rows, its memory image unchanged",
         "unless a run reported a rewrite. The station keeps the trainings on the Oxlet after storing them",
         "(it erases them only with a rewrite for another programme or member), so all 12 must still be there,",
         f"except in the `erase` cases: there the programme's start day is moved to {NEW_START}, the Oxlet's",
         "trainings belong to the old programme, none may be stored, and after the healthy run the Oxlet must",
         "hold no trainings and exactly the memory image of an uninterrupted synchronisation of that set-up.", ""]
    if single is not None:
        L += [f"Single healthy synchronisation (calibration): {single:.2f} s; database window (download complete",
              f"event to the end-of-link message): {db_window:.2f} s.", ""]
    if matrix:
        L += ["## Fault matrix", "",
              "| fault | point | point reached | fault run exit | stored in fault run | left on Oxlet | "
              "healthy run exit | stored (of 12) | credited (tenths) | twice | recovered in s | result |",
              "|---|---|---|---|---|---|---|---|---|---|---|---|"]
        for r in matrix:
            res = "PASS" if not r["problems"] else "FAIL: " + "; ".join(r["problems"])
            rec = f"{r['recover']:.1f}" if r["recover"] is not None else "-"
            reached = r["reached"] if isinstance(r["reached"], str) else "yes" if r["reached"] else "no (run ended first)"
            L.append(f"| {r['fault']} | {r['point']} | {reached} | "
                     f"{r['fault_exit']} | {r['fault_stored']} | {r['fault_left']} | {r['healthy_exit']} | "
                     f"{r['stored']} | {r['credited']} | {r['dup']} | {rec} | {res} |")
        passed = sum(1 for r in matrix if not r["problems"])
        L += ["", f"{passed} of {len(matrix)} cases passed.", "", "How each point is reached:", ""]
        for k, v in POINTS.items():
            L.append(f"- `{k}`: {v}")
        L += ["- `whole run`: the fault is active from the start to the end of the faulty run "
              "(corrupt/drop: one receiver frame in every 100 (1 %) or 20 (5 %) frames, by frame count, not bytes)",
              "", "Recovered in: from the fault to the end of the healthy run.", ""]
        notes = [r for r in matrix if r["note"]]
        if notes:
            L += ["Notes (where each fault landed, and what the rate faults did):", ""]
            L += [f"- {r['fault']} @ {r['point']}: {r['note']}" for r in notes]
            L.append("")
    if stations:
        L += ["## Many stations on one server", "",
              "Each station: its own tarnwave-sim, its own Oxlet (twelve trainings, start times shifted per",
              "station), all of member 1001 so that every station credits the same programme at once.",
              "Hand entries: `oxlet-hand-entry` (a test tool built with the tests) opens the station's real window",
              "offscreen, checks member 1001 in by number, fills the entry page's controls (found by name) and",
              "presses its enter button; these start evenly spread over the first synchronisation time, so",
              "they write while the stations store. A hand entry that failed (the member sees the failure",
              "message) is entered again afterwards, as the member would; rows must equal the entries reported",
              "stored, and the programme's counters what all stored rows add up to. The timed runs (the",
              "figure) have no hand entries.", "",
              "| run | stations | sync time p50 s | p95 s | max s | first-run failures | stored / expected | "
              "twice | hand entries: failed first / rows stored | credited (tenths) | result |",
              "|---|---|---|---|---|---|---|---|---|---|---|"]
        for label, r in stations["runs"]:
            res = "PASS" if not r["problems"] else "FAIL: " + "; ".join(r["problems"])
            L.append(f"| {label} | {r['n']} | {percentile(r['times'], 50):.2f} | {percentile(r['times'], 95):.2f} | "
                     f"{max(r['times']):.2f} | {r['failed_first']} | {r['stored']} / {r['expected']} | {r['dup']} | "
                     f"{(str(r['hands_failed_first']) + ' / ' + str(r['hand_rows']) + ' of ' + str(r['hands'])) if r['hands'] else '-'} | "
                     f"{r['credit']} | {res} |")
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
    skipped = []
    if not matrix:
        skipped.append("the fault matrix")
    if not stations:
        skipped.append("many stations")
    if fuzz is None:
        skipped.append("fuzzing")
    if skipped:
        L += ["## Not run in this run", "", "- " + "\n- ".join(skipped), ""]
    L += ["## Limits", "",
          "- The database points hold the station inside its transaction with triggers that exist only in this",
          "  script's private database and only during those cases (dropped before the healthy run); the product",
          "  has no hook for them. `commit` cannot be held itself: the fault lands within milliseconds of the",
          "  COMMIT, and the notes above say per case whether the faulty run's rows were committed.",
          "- Fuzzing is bounded to a few minutes per target (two cores shared by several developers); it is",
          "  run apart from the matrix (`--fuzz-only`), and its last results are kept in",
          "  docs/reliability-fuzzing.json.",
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
    args = ap.parse_args()
    if args.fuzz_minutes is None:
        args.fuzz_minutes = 5 if args.fuzz_only else 0
    for exe in (SIM, STATION):
        if not os.access(exe, os.X_OK):
            sys.exit(f"reliability: {exe} is not built")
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
            sys.exit(1 if any(f.get("crashes") for f in fuzz["results"]) else 0)
        db_setup()
        single = calibrate()
        log(f"calibration: one healthy synchronisation {single:.2f} s, database window {db_window:.2f} s")
        if not args.stations_only:
            cases = case_list(args.quick)
            if args.cases:
                want = [w.strip().lower() for w in args.cases.split(",")]
                cases = [c for c in cases if any(w in f"{c[0]} @ {c[1] or 'whole run'}".lower() for w in want)]
            for i, (fault, point) in enumerate(cases):
                t0 = time.time()
                r = run_case(i, fault, point)
                matrix.append(r)
                status = "PASS" if not r["problems"] else "FAIL " + "; ".join(r["problems"])
                log(f"case {i + 1}/{len(cases)} {fault} @ {point or 'whole run'}: fault exit {r['fault_exit']}, "
                    f"stored {r['fault_stored']}+{r['stored'] - r['fault_stored']}, healthy exit {r['healthy_exit']}, "
                    f"{status} ({time.time() - t0:.0f} s){'; ' + r['note'] if r['note'] else ''}")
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
                    f"{'PASS' if not r['problems'] else r['problems']}")
                failed |= bool(r["problems"])
            r = stations_run(args.stations, hands=args.hands, hands_over=(1.0, p50))
            runs.append((f"concurrent, {args.hands} hand entries at the same time", r))
            log(f"stations with {args.hands} hand entries: times {', '.join(f'{t:.1f}' for t in r['times'])}, "
                f"hand entries failed {r['hands_failed_first']}; {'PASS' if not r['problems'] else r['problems']}")
            failed |= bool(r["problems"])
            r = stations_run(args.stations, kill_db_at=max(1.0, p50 * 0.5), hands=args.hands, hands_over=(1.0, p50))
            runs.append((f"concurrent, {args.hands} hand entries, server SIGKILL+restart midway", r))
            log(f"stations with server kill: first-run failures {r['failed_first']}, hand entries failed "
                f"{r['hands_failed_first']}, times "
                f"{', '.join(f'{t:.1f}' for t in r['times'])}; {'PASS' if not r['problems'] else r['problems']}")
            failed |= bool(r["problems"])
            ratio = statistics.median(ratios)
            stations = {"runs": runs, "single": singles, "single_p50": p50, "ratio": ratio,
                        "ratios": ratios if len(ratios) > 1 else None}
            print(f"figure stations10_p95_ratio {ratio:.2f}", flush=True)
        if args.fuzz_minutes > 0 and not args.stations_only and not args.matrix_only:
            fuzz = run_fuzz(args.fuzz_minutes)
            fuzz["this_run"] = True
            failed |= any(f.get("crashes") for f in fuzz["results"])
        elif os.path.exists(FUZZ_RESULTS):
            with open(FUZZ_RESULTS) as f:
                fuzz = json.load(f)
        if not args.no_report:
            path = write_report(args, single, matrix, stations, fuzz, started)
            log(f"reliability: wrote {path}")
    finally:
        cleanup()
    passed = sum(1 for r in matrix if not r["problems"])
    if matrix:
        log(f"reliability: {passed} of {len(matrix)} fault cases passed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
