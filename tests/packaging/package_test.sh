#!/usr/bin/env bash
# package_test.sh BUILD SCRATCH: builds the packages with cpack into SCRATCH, unpacks them with
# dpkg -x and checks what a station installation needs; then installs with cmake --install into
# a scratch prefix twice and checks that an edited station config survives the second install.
set -uo pipefail
build=$1
scratch=$2

command -v dpkg-deb >/dev/null 2>&1 || { echo "SKIP: dpkg-deb is not installed"; exit 77; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then echo "ok:   $what"; else fail "$what"; fi; }

rm -rf "$scratch"
mkdir -p "$scratch/packages" "$scratch/root" "$scratch/sim"
(cd "$build" && cpack -G DEB -B "$scratch/packages" >"$scratch/cpack.log" 2>&1) \
  || { tail -30 "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }

station_deb=$(ls "$scratch"/packages/oxletsync_*.deb 2>/dev/null | head -1)
sim_deb=$(ls "$scratch"/packages/oxletsync-simulator_*.deb 2>/dev/null | head -1)
[ -f "$station_deb" ] || { echo "FAIL: no oxletsync_*.deb in $scratch/packages"; ls "$scratch/packages"; exit 1; }
[ -f "$sim_deb" ] || { echo "FAIL: no oxletsync-simulator_*.deb in $scratch/packages"; exit 1; }

dpkg-deb -c "$station_deb" >"$scratch/station.list"
dpkg-deb -c "$sim_deb" >"$scratch/sim.list"
dpkg -x "$station_deb" "$scratch/root"
dpkg -x "$sim_deb" "$scratch/sim"
mkdir -p "$scratch/control"
dpkg-deb -e "$station_deb" "$scratch/control"
r=$scratch/root

# The programs, libraries with their versions, and the header.
check "oxletsync in /usr/bin" test -x "$r/usr/bin/oxletsync"
for lib in rtxTarnwave32:2 rtxTarnwave:1 rxTarnwave:1; do
  name=${lib%%:*} so=${lib##*:}
  check "lib$name.so.$so is a link to the versioned file" \
    bash -c "[ -L '$r/usr/lib/lib$name.so.$so' ] && [ -f \"\$(readlink -f '$r/usr/lib/lib$name.so.$so')\" ]"
  check "lib$name.so leads to lib$name.so.$so" test "$(readlink "$r/usr/lib/lib$name.so")" = "lib$name.so.$so"
done
check "the library's real file carries version 2.12" test -f "$r/usr/lib/librtxTarnwave32.so.2.12.0"
check "the library's soname is librtxTarnwave32.so.2" \
  bash -c "readelf -d '$r/usr/lib/librtxTarnwave32.so.2.12.0' | grep -q 'SONAME.*\\[librtxTarnwave32.so.2\\]'"
check "oxletsync needs librtxTarnwave32.so.2" \
  bash -c "readelf -d '$r/usr/bin/oxletsync' | grep -q 'NEEDED.*\\[librtxTarnwave32.so.2\\]'"
check "the unpacked oxletsync finds its own library" \
  bash -c "ldd '$r/usr/bin/oxletsync' | grep -q 'librtxTarnwave32.so.2 => $r/usr/bin/../lib/librtxTarnwave32.so.2'"
check "the unpacked oxletsync answers --version" test "$("$r/usr/bin/oxletsync" --version 2>&1)" = "oxletsync 1.30"
check "header rtxTarnwave32.h" test -f "$r/usr/include/rtxTarnwave32.h"
check "db/schema.sql" test -f "$r/usr/share/oxletsync/db/schema.sql"
check "db/reference rows" test -f "$r/usr/share/oxletsync/db/reference/strings.sql"
check "the operators' documentation" test -f "$r/usr/share/doc/oxletsync/operating.md"

# The simulator lives in its own package only.
check "tarnwave-sim in the simulator package" test -x "$scratch/sim/usr/bin/tarnwave-sim"
check "the demo scenario in the simulator package" test -f "$scratch/sim/usr/share/oxletsync/simulator/demo.json"
check "no tarnwave-sim in the station package" bash -c "! grep -q 'tarnwave-sim' '$scratch/station.list'"

# The station config template: mode 0640, a conffile, no password in it.
conf=$r/etc/oxletsync/station.conf
check "station config template in /etc/oxletsync" test -f "$conf"
check "station config mode 0640 in the package" grep -q '^-rw-r----- .* \./etc/oxletsync/station\.conf$' "$scratch/station.list"
check "station config is a conffile" grep -qx '/etc/oxletsync/station.conf' "$scratch/control/conffiles"
for key in MasterHost MasterPassword LocalPassword MasterUser LocalUser; do
  check "template has key $key" grep -q "^$key=" "$conf"
done
check "template holds no password" bash -c "grep -E '^(Master|Local)Password=' '$conf' | grep -qvE '^[A-Za-z]+Password=\$' && exit 1 || exit 0"
check "postinst is an executable shell script" bash -c "[ -x '$scratch/control/postinst' ] && sh -n '$scratch/control/postinst'"
check "package depends on the MySQL driver of Qt" bash -c "dpkg-deb -f '$station_deb' Depends | grep -q libqt6sql6-mysql"
# The postinst creates the group and the kiosk user with addgroup and adduser.
check "package depends on adduser" bash -c "dpkg-deb -f '$station_deb' Depends | grep -qE '(^|, )adduser(\$| |,)'"

# The udev rules: the receivers' tty nodes, and the legacy libraries' FTDI bridge apart.
rules=$r/usr/lib/udev/rules.d
check "receivers' udev rule installed" test -f "$rules/60-oxletsync-receivers.rules"
check "FTDI bridge's udev rule installed" test -f "$rules/61-oxletsync-ftdi-bridge.rules"
check "the installed udev rules grant what they should and nothing more" \
  bash -c "'$(dirname "$0")/udev_rules_check.sh' '$rules/60-oxletsync-receivers.rules' '$rules/61-oxletsync-ftdi-bridge.rules' >'$scratch/udev.log'"
grep FAIL "$scratch/udev.log" || true
# udev 253 and later can check the rules' syntax too (Debian 12 has 252).
if command -v udevadm >/dev/null 2>&1 && udevadm verify --help >/dev/null 2>&1; then
  check "udevadm verifies the rules" udevadm verify "$rules/60-oxletsync-receivers.rules" "$rules/61-oxletsync-ftdi-bridge.rules"
fi

# The systemd user unit.
unit=$r/usr/lib/systemd/user/oxletsync.service
check "systemd user unit installed" test -f "$unit"
check "unit starts /usr/bin/oxletsync" grep -qx 'ExecStart=/usr/bin/oxletsync' "$unit"
check "unit restarts the kiosk when it dies" grep -qx 'Restart=always' "$unit"
check "unit belongs to the graphical session" grep -qx 'WantedBy=graphical-session.target' "$unit"
check "unit turns core dumps off" grep -qx 'LimitCORE=0' "$unit"
check "unit unsets the receiver library's test hooks" grep -q '^UnsetEnvironment=.*RTX_REGISTRY_FILE' "$unit"
check "unit forbids new privileges" grep -qx 'NoNewPrivileges=yes' "$unit"
if command -v systemd-analyze >/dev/null 2>&1; then
  check "systemd-analyze verifies the unit" \
    bash -c "sed 's|^ExecStart=.*|ExecStart=$r/usr/bin/oxletsync|' '$unit' >'$scratch/oxletsync.service' && systemd-analyze --user verify '$scratch/oxletsync.service' >/dev/null 2>&1 || systemd-analyze verify '$scratch/oxletsync.service'"
fi

# The kiosk's system unit: cage on a terminal of its own as the kiosk user, the station in kiosk
# mode, restarted whenever it ends, hardened like the user unit.
kiosk=$r/usr/lib/systemd/system/oxletsync-kiosk.service
check "kiosk system unit installed" test -f "$kiosk"
check "kiosk unit runs the station under cage" grep -qx 'ExecStart=/usr/bin/cage -d -- /usr/bin/oxletsync' "$kiosk"
check "kiosk unit turns the station's kiosk mode on" grep -q '^Environment=.*OXLETSYNC_KIOSK=1' "$kiosk"
check "kiosk unit puts Qt on cage's Wayland display" grep -q '^Environment=.*QT_QPA_PLATFORM=wayland' "$kiosk"
check "kiosk unit runs as the kiosk user" grep -qx 'User=oxletkiosk' "$kiosk"
check "kiosk unit lets the kiosk user read the config" grep -qx 'SupplementaryGroups=oxletsync' "$kiosk"
check "kiosk unit opens a logind session" grep -qx 'PAMName=login' "$kiosk"
check "kiosk unit owns terminal 7" bash -c "grep -qx 'TTYPath=/dev/tty7' '$kiosk' && grep -qx 'Conflicts=getty@tty7.service' '$kiosk'"
check "kiosk unit restarts the station whenever it ends" bash -c "grep -qx 'Restart=always' '$kiosk' && grep -qx 'RestartSec=2' '$kiosk'"
for line in 'LimitCORE=0' 'UMask=0077' 'NoNewPrivileges=yes' 'LockPersonality=yes' 'RestrictRealtime=yes' \
  'RestrictSUIDSGID=yes' 'SystemCallArchitectures=native' \
  'RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK' \
  'UnsetEnvironment=RTX_REGISTRY_FILE RTX_SYSFS_ROOT RTX_UEVENT_SOCKET TARNWAVE_BRIDGE_MAP'; do
  check "kiosk unit has $line" grep -qx "$line" "$kiosk"
done
check "package recommends cage and Qt's Wayland platform" \
  bash -c "dpkg-deb -f '$station_deb' Recommends | grep -q 'cage' && dpkg-deb -f '$station_deb' Recommends | grep -q 'qt6-wayland'"
if command -v systemd-analyze >/dev/null 2>&1; then
  # verify names an unknown key only in a warning: any output fails the check.
  check "systemd-analyze verifies the kiosk unit without a warning" \
    bash -c "sed 's|/usr/bin/oxletsync|$r/usr/bin/oxletsync|' '$kiosk' >'$scratch/oxletsync-kiosk.service' && out=\$(systemd-analyze verify '$scratch/oxletsync-kiosk.service' 2>&1) && [ -z \"\$out\" ] || { echo \"\$out\"; exit 1; }"
fi

# cmake --install into a scratch prefix: the config lands under the prefix with mode 0640, and a
# second install keeps a config that was edited meanwhile.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" --component station >"$scratch/install1.log" 2>&1 || fail "cmake --install (first)"
pconf=$prefix/etc/oxletsync/station.conf
check "cmake --install puts the config under the prefix" test -f "$pconf"
check "cmake --install gives the config mode 0640" test "$(stat -c %a "$pconf")" = 640
check "cmake --install unit starts the prefix's oxletsync" grep -qx "ExecStart=$prefix/bin/oxletsync" "$prefix/lib/systemd/user/oxletsync.service"
check "cmake --install kiosk unit starts the prefix's oxletsync" \
  grep -qx "ExecStart=/usr/bin/cage -d -- $prefix/bin/oxletsync" "$prefix/lib/systemd/system/oxletsync-kiosk.service"
echo "MasterHost=edited.example" >>"$pconf"
cmake --install "$build" --prefix "$prefix" --component station >"$scratch/install2.log" 2>&1 || fail "cmake --install (second)"
check "a second cmake --install keeps the edited config" grep -qx 'MasterHost=edited.example' "$pconf"

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "all package checks passed"
