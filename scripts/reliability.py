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
MEMBER = 1001
RUN_TIMEOUT = 150  # seconds a single --sync-once may take before it counts as a hang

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
    for key in ("act_week", "pw_act_week"):
        delta = prog[key] - base["prog"][key]
        if delta != credit:
            problems.append(f"programme counter {key} grew by {delta}, stored rows add up to {credit}")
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


# name -> (description of how the point is reached, predicate builder)
POINTS = {
    "search": "host starts the channel (frame 25): the Oxlet search",
    "clock": "host sends the clock message (frame 28, message 3): clock and version exchange",
    "dl-first": "first download chunk sent (event 69 chunk #1)",
    "dl-middle": "fifth of nine download chunks sent (event 69 chunk #5)",
    "dl-last": "ninth (last) download chunk sent, before the completion event",
    "rows": "download completion event + 10 % of the measured database window (row inserts); the window is the time from the completion event to the end-of-link message in a healthy run",
    "save": "download completion event + 50 % of the measured database window (programme save)",
    "commit": "download completion event + 90 % of the measured database window (commit)",
    "upload": "first block write (frame 29) of the rewrite; the programme is flagged for a rewrite (IniitHardware '1')",
}

db_window = 1.0  # seconds from the download's completion to the erase message (measured)


def reach(point, sim, station):
    if point == "search":
        return wait_until(sim, station, in_frame(25))
    if point == "clock":
        return wait_until(sim, station, in_frame(28, 3))
    if point in ("dl-first", "dl-middle", "dl-last"):
        n = {"dl-first": 1, "dl-middle": 5, "dl-last": 9}[point]
        return wait_until(sim, station, lambda fr: chunk_count(fr) >= n)
    if point in ("rows", "save", "commit"):
        ok = sim.cmd("wait downloads 1 60000", timeout=70) == "ok"  # answered at the completion event
        time.sleep(db_window * {"rows": 0.1, "save": 0.5, "commit": 0.9}[point])
        return ok and station.proc.poll() is None
    if point == "upload":
        return wait_until(sim, station, in_frame(29))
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
    for c in ["search", "clock", "dl-middle", "upload"]:
        cases.append(("unplug+plug", c))
    for c in ["dl-first", "dl-middle", "dl-last"]:
        cases.append(("range out+in", c))
    for f in ["corrupt 1%", "corrupt 5%", "drop 1%", "drop 5%", "delay-replies 300ms"]:
        cases.append((f, None))
    for f in ["skip-chunks", "repeat-chunks", "reorder-chunks", "lose-link-after"]:
        for c in ["dl-first", "dl-middle", "dl-last"]:
            cases.append((f, c))
    for c in ["clock", "rows", "upload"]:
        cases.append(("fail-messages 1", c))
    for c in ["search", "clock", "dl-first", "dl-middle", "dl-last", "rows", "save", "commit", "upload"]:
        cases.append(("station SIGKILL", c))
    for c in ["clock", "dl-middle", "rows", "save", "commit", "upload"]:
        cases.append(("MariaDB SIGKILL+restart", c))
    for c in ["save"]:
        cases.append(("MariaDB SIGSTOP 35 s", c))
    if quick:
        keep = {("unplug+plug", "dl-middle"), ("range out+in", "dl-middle"), ("corrupt 5%", None),
                ("drop 1%", None), ("skip-chunks", "dl-middle"), ("repeat-chunks", "dl-last"),
                ("reorder-chunks", "dl-first"), ("lose-link-after", "dl-middle"), ("fail-messages 1", "upload"),
                ("station SIGKILL", "dl-middle"), ("station SIGKILL", "save"), ("station SIGKILL", "upload"),
                ("MariaDB SIGKILL+restart", "save")}
        cases = [c for c in cases if c in keep]
    return cases


CHUNK_INDEX = {"dl-first": 0, "dl-middle": 4, "dl-last": 8}


def run_case(index, fault, point):
    db_restore()
    if point == "upload":
        prog = programme()["id"]
        sql(f"UPDATE CardioTrainings SET IniitHardware='1111111111' WHERE IDcardioTrainings={prog}")
    base = snapshot()
    sim = Sim(f"case{index:02d}", scenario_for(0))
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
        s1 = st.summary()
        left = sim.trainings_left()
        p1, stored1, credit1, dup1 = check_db(base, sim.starts, False, left)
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
        p2, stored2, credit2, dup2 = check_db(base, sim.starts, True, left2)
        if hcode != 0:
            p2.append(f"healthy run exit {hcode}: " + " | ".join(l for l in h.text().splitlines() if "FAILED" in l)[:200])
        rewritten = any(s and s["rewritten"] == "yes" for s in (s1, hs))
        mem1 = sim.memory()
        if len(left2) != len(sim.starts):
            p2.append(f"the Oxlet holds {len(left2)} of its {len(sim.starts)} trainings: erased without cause")
        if point == "upload":
            if not rewritten:
                p2.append("the programme asked for a rewrite but no run reported rewritten=yes")
            if programme()["rewrite"][:1] != "0":
                p2.append("the rewrite mark is still set after the rewrite")
        elif mem1 != mem0 and not rewritten:
            p2.append("the Oxlet's memory changed though no run rewrote it")
        if s1 and hs and code == 0 and hcode == 0:
            if s1["credited"] + hs["credited"] != credit2:
                p2.append(f"reported credits {s1['credited']}+{hs['credited']} != stored rows' {credit2}")
        if t_fault:
            recover = t_h + (h.elapsed or 0) - t_fault
        result = {
            "fault": fault, "point": point or "whole run", "reached": reached,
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
def stations_run(n, kill_db_at=None):
    db_restore()
    base = snapshot()
    sims = [Sim(f"st{n}-{i:02d}-{'k' if kill_db_at else 'n'}", scenario_for(i)) for i in range(n)]
    try:
        stations = [Station(s, "run") for s in sims]
        if kill_db_at is not None:
            time.sleep(kill_db_at)
            os.kill(read_db_pid(), signal.SIGKILL)
            time.sleep(1)
            db_restart()
        codes = [st.wait() for st in stations]
        times = [st.elapsed for st in stations]
        reruns = 0
        starts = [t for s in sims for t in s.starts]
        left = [t for s in sims for t in s.trainings_left()]
        p1, stored1, credit1, dup1 = check_db(base, starts, False, left)
        # Stations that failed synchronise again (healthy), one after the other.
        for s, c in zip(sims, codes):
            if c != 0:
                reruns += 1
                Station(s, "rerun").wait()
        left = [t for s in sims for t in s.trainings_left()]
        p2, stored, credit, dup = check_db(base, starts, True, left)
        reported = [st.summary() for st in stations]
        return {"n": n, "codes": codes, "times": times, "stored": stored, "expected": len(starts), "credit": credit,
                "dup": dup, "problems": p1 + p2, "reruns": reruns, "failed_first": sum(1 for c in codes if c != 0),
                "reported": sum(r["credited"] for r in reported if r)}
    finally:
        for s in sims:
            s.stop()


def percentile(values, q):
    v = sorted(values)
    k = max(0, min(len(v) - 1, int(-(-q * len(v) // 100)) - 1))  # nearest rank
    return v[k]


# ------------------------------------------------------------------------------- fuzzing
FUZZERS = ["tarnwave_sim_frame_fuzz", "model_columns_fuzzer", "watch_messages_fuzzer", "rtxTarnwave_frames_fuzz",
           "rtxTarnwave32_registry_uevent_fuzz", "rtxTarnwave32_frame_fuzzer"]


def run_fuzz(minutes):
    results = []
    for name in FUZZERS:
        found = [p for p in glob.glob(os.path.join(BUILD, "**", name), recursive=True) if os.access(p, os.X_OK)
                 and os.path.isfile(p)]
        if not found:
            results.append({"name": name, "ran": False, "why": "not built (no clang++ or target not built)"})
            continue
        binary = found[0]
        corpus = binary + "_corpus"
        os.makedirs(corpus, exist_ok=True)
        before = len(os.listdir(corpus))
        art = os.path.join(logdir, f"fuzz-{name}")
        os.makedirs(art, exist_ok=True)
        t0 = time.time()
        r = subprocess.run([binary, f"-max_total_time={int(minutes * 60)}", "-rss_limit_mb=2048",
                            "-print_final_stats=1", f"-artifact_prefix={art}/", corpus],
                           capture_output=True, text=True, cwd=art)
        runs = re.findall(r"stat::number_of_executed_units:\s*(\d+)", r.stderr)
        crashes = [f for f in os.listdir(art) if f.startswith(("crash-", "leak-", "timeout-", "oom-"))]
        results.append({"name": name, "ran": True, "seconds": round(time.time() - t0), "exit": r.returncode,
                        "execs": int(runs[-1]) if runs else None, "corpus": f"{before} -> {len(os.listdir(corpus))}",
                        "crashes": crashes,
                        "tail": "\n".join(r.stderr.splitlines()[-8:]) if r.returncode else ""})
        log(f"fuzz {name}: exit {r.returncode}, {results[-1]['execs']} runs, corpus {results[-1]['corpus']}")
    return results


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
         "(it erases them only with a rewrite for another programme or member), so all 12 must still be there.", ""]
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
            L.append(f"| {r['fault']} | {r['point']} | {'yes' if r['reached'] else 'no (run ended first)'} | "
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
            L += ["Notes: " + "; ".join(f"{r['fault']}: {r['note']}" for r in notes), ""]
    if stations:
        L += ["## Many stations on one server", "",
              "Each station: its own tarnwave-sim, its own Oxlet (twelve trainings, start times shifted per",
              "station), all of member 1001 so that every station credits the same programme at once.",
              "Hand entries are not part of this run (see below).", "",
              "| run | stations | sync time p50 s | p95 s | max s | first-run failures | stored / expected | "
              "twice | credited (tenths) | result |", "|---|---|---|---|---|---|---|---|---|---|"]
        for label, r in stations["runs"]:
            res = "PASS" if not r["problems"] else "FAIL: " + "; ".join(r["problems"])
            L.append(f"| {label} | {r['n']} | {percentile(r['times'], 50):.2f} | {percentile(r['times'], 95):.2f} | "
                     f"{max(r['times']):.2f} | {r['failed_first']} | {r['stored']} / {r['expected']} | {r['dup']} | "
                     f"{r['credit']} | {res} |")
        L += ["", f"- one station alone, p50 of {len(stations['single'])} runs: {stations['single_p50']:.2f} s "
              f"({', '.join(f'{t:.2f}' for t in stations['single'])})",
              f"- figure stations10_p95_ratio {stations['ratio']:.2f} (p95 of 10 concurrent ÷ p50 of one)"]
        if stations.get("ratios"):
            L.append(f"- repeated: {', '.join(f'{x:.2f}' for x in stations['ratios'])}; median "
                     f"{statistics.median(stations['ratios']):.2f}")
        L.append("")
    if fuzz is not None:
        L += ["## Fuzzing", "", f"Each fuzzer ran for {args.fuzz_minutes} minute(s), continuing the corpus in the "
              "build tree that its CTest run uses.", "",
              "| fuzzer | ran | seconds | executions | corpus files | findings |", "|---|---|---|---|---|---|"]
        for f in fuzz:
            if not f["ran"]:
                L.append(f"| {f['name']} | no: {f['why']} | - | - | - | - |")
            else:
                find = ", ".join(f["crashes"]) or ("none" if f["exit"] == 0 else f"exit {f['exit']}")
                L.append(f"| {f['name']} | yes | {f['seconds']} | {f['execs']} | {f['corpus']} | {find} |")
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
    L += ["## Not covered", "",
          "- Hand entries at the same time as synchronisations: the entry screen is reachable from a process",
          "  only through `oxletsync --tour`, which also rewrites the Oxlet and writes pictures; it is not driven here.",
          "- The database points (`rows`, `save`, `commit`) are reached by time after the download's completion",
          "  event, as fractions of the window measured in the calibration run; the exact statement hit varies.",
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
    ap.add_argument("--cases", help="comma list of fault names (substring match) to run")
    ap.add_argument("--stations", type=int, default=10)
    ap.add_argument("--repeat", type=int, default=1, help="repeat the stations figure N times (median)")
    ap.add_argument("--fuzz-minutes", type=float, default=None, help="minutes per fuzzer (0: none)")
    ap.add_argument("--no-report", action="store_true")
    args = ap.parse_args()
    if args.fuzz_minutes is None:
        args.fuzz_minutes = 0 if (args.quick or args.stations_only or args.matrix_only) else 1
    for exe in (SIM, STATION):
        if not os.access(exe, os.X_OK):
            sys.exit(f"reliability: {exe} is not built")
    started = datetime.datetime.now()
    work = tempfile.mkdtemp(prefix="oxrel.", dir="/tmp")
    logdir = os.path.join(BUILD, "reliability-logs")
    shutil.rmtree(logdir, ignore_errors=True)
    os.makedirs(logdir)
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)
    matrix, stations, fuzz, single = [], None, None, None
    failed = False
    try:
        log(f"reliability: private server and simulators in {work}; logs of failing cases in {logdir}")
        db_setup()
        single = calibrate()
        log(f"calibration: one healthy synchronisation {single:.2f} s, database window {db_window:.2f} s")
        if not args.stations_only:
            cases = case_list(args.quick)
            if args.cases:
                want = [w.strip().lower() for w in args.cases.split(",")]
                cases = [c for c in cases if any(w in c[0].lower() for w in want)]
            for i, (fault, point) in enumerate(cases):
                t0 = time.time()
                r = run_case(i, fault, point)
                matrix.append(r)
                status = "PASS" if not r["problems"] else "FAIL " + "; ".join(r["problems"])
                log(f"case {i + 1}/{len(cases)} {fault} @ {point or 'whole run'}: fault exit {r['fault_exit']}, "
                    f"stored {r['fault_stored']}+{r['stored'] - r['fault_stored']}, healthy exit {r['healthy_exit']}, "
                    f"{status} ({time.time() - t0:.0f} s)")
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
            r = stations_run(args.stations, kill_db_at=max(1.0, p50 * 0.5))
            runs.append(("concurrent, server SIGKILL+restart midway", r))
            log(f"stations with server kill: first-run failures {r['failed_first']}, times "
                f"{', '.join(f'{t:.1f}' for t in r['times'])}; {'PASS' if not r['problems'] else r['problems']}")
            failed |= bool(r["problems"])
            ratio = statistics.median(ratios)
            stations = {"runs": runs, "single": singles, "single_p50": p50, "ratio": ratio,
                        "ratios": ratios if len(ratios) > 1 else None}
            print(f"figure stations10_p95_ratio {ratio:.2f}", flush=True)
        if args.fuzz_minutes > 0 and not args.stations_only and not args.matrix_only:
            fuzz = run_fuzz(args.fuzz_minutes)
            failed |= any(f.get("crashes") for f in fuzz)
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
