#!/usr/bin/env bash
# udev_rules_check.sh FILE...: reads what the receivers' udev rules grant, rule by rule (udevadm
# of Debian 12 has no "verify", and "udevadm test" needs the devices). Each rule must carry its own
# matches, since a grant reached by GOTO cannot be judged from its line. Passes when:
#   - every receiver's tty node (USB serial and FTDI bridge ids) gets uaccess and ModemManager's
#     ignore flag;
#   - uaccess lands only on tty nodes, or on the USB device of the FTDI bridge (vendor 0403 with
#     its products named) in the bridge's own rule file;
#   - boot-loader devices get no access at all;
#   - autosuspend is switched off on the receivers' USB devices, never on anything else.
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: udev_rules_check.sh FILE..." >&2; exit 2; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok:   $*"; }

# One rule per line: continuation lines joined, comments and blank lines dropped, each line
# prefixed with its file's name.
rules=$(for f in "$@"; do
  [ -f "$f" ] || { echo "MISSING $f"; continue; }
  sed -e ':a' -e '/\\$/{N;s/\\\n//;ba' -e '}' "$f" | grep -vE '^[[:space:]]*(#|$)' | sed "s|^|$(basename "$f"): |"
done)
if grep -q '^MISSING ' <<<"$rules"; then
  fail "rule file missing: $(grep '^MISSING ' <<<"$rules" | cut -c9-)"
fi

has() { grep -qF -- "$2" <<<"$1"; }
product_named() { # LINE PRODUCT: the rule's product match lists PRODUCT
  local products
  products=$(sed -nE 's/.*ATTRS?\{idProduct\}=="([^"]*)".*/\1/p' <<<"$1")
  [[ "|$products|" == *"|$2|"* ]]
}

# Every grant of uaccess, and where it lands.
while IFS= read -r line; do
  [ -n "$line" ] || continue
  file=${line%%: *}
  if has "$line" 'SUBSYSTEM=="tty"' && has "$line" 'ATTRS{idVendor}=="' && has "$line" 'ATTRS{idProduct}=="'; then
    continue
  fi
  if has "$line" 'SUBSYSTEM=="usb"' && has "$line" 'ENV{DEVTYPE}=="usb_device"' \
    && has "$line" 'ATTR{idVendor}=="0403"' && grep -qE 'ATTR\{idProduct\}=="[0-9a-f|]+"' <<<"$line" \
    && [[ $file == *ftdi-bridge* ]]; then
    continue
  fi
  fail "uaccess granted beyond the receivers' tty nodes and the FTDI bridge's own rule: $line"
done < <(grep -F 'TAG+="uaccess"' <<<"$rules")

# ModemManager's ignore flag only on tty nodes (the ports ModemManager probes).
while IFS= read -r line; do
  [ -n "$line" ] || continue
  has "$line" 'SUBSYSTEM=="tty"' || fail "ModemManager ignore flag on something other than a tty node: $line"
done < <(grep -F 'ID_MM_DEVICE_IGNORE' <<<"$rules")

# Autosuspend off only on USB devices.
while IFS= read -r line; do
  [ -n "$line" ] || continue
  has "$line" 'ENV{DEVTYPE}=="usb_device"' || fail "autosuspend set on something other than a USB device: $line"
done < <(grep -F 'ATTR{power/control}="on"' <<<"$rules")

# Each receiver, by vendor:product.
for id in 2047:08bb 2047:08b4 2047:0300 2047:0921 0451:16a6 0403:db6d 0403:db6c 0403:6001; do
  vendor=${id%%:*} product=${id##*:}
  tty=$(grep -F 'SUBSYSTEM=="tty"' <<<"$rules" | grep -F "ATTRS{idVendor}==\"$vendor\"" | grep -F 'TAG+="uaccess"' \
    | grep -F 'ENV{ID_MM_DEVICE_IGNORE}="1"' | while IFS= read -r l; do product_named "$l" "$product" && echo "$l"; done)
  if [ -n "$tty" ]; then ok "tty node of $id: uaccess, ModemManager keeps off"; else fail "tty node of $id: no uaccess with ModemManager's ignore flag"; fi
  power=$(grep -F 'ATTR{power/control}="on"' <<<"$rules" | grep -F "ATTR{idVendor}==\"$vendor\"" \
    | while IFS= read -r l; do product_named "$l" "$product" && echo "$l"; done)
  if [ -n "$power" ]; then ok "USB device $id: autosuspend off"; else fail "USB device $id: autosuspend not switched off"; fi
done

for id in 0403:db6d 0403:db6c 0403:6001; do
  product=${id##*:}
  raw=$(grep -F 'SUBSYSTEM=="usb"' <<<"$rules" | grep -F 'TAG+="uaccess"' | grep -F 'ATTR{idVendor}=="0403"' \
    | while IFS= read -r l; do product_named "$l" "$product" && echo "$l"; done)
  if [ -n "$raw" ]; then ok "FTDI bridge $id: raw USB access"; else fail "FTDI bridge $id: no raw USB access for the legacy libraries"; fi
done

# Boot-loader devices are found but never opened.
for id in 2047:0206 2047:08b3 2047:08ba; do
  product=${id##*:}
  granted=$(grep -F 'TAG+="uaccess"' <<<"$rules" | grep -F '{idVendor}=="2047"' \
    | while IFS= read -r l; do product_named "$l" "$product" && echo "$l"; done)
  if [ -z "$granted" ]; then ok "boot-loader device $id: no access granted"; else fail "boot-loader device $id is given access: $granted"; fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures udev rule checks failed"
  exit 1
fi
echo "all udev rule checks passed"
