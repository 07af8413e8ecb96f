#!/usr/bin/env bash
# The Galera cluster that scripts/test starts (folder in OXLET_TEST_CLUSTER): every node is up
# and Synced in one cluster of all of them, and a row committed on the first node is read on the
# last one by a causal read. Skipped (77) when the suite runs without a cluster.
set -euo pipefail
dir=${OXLET_TEST_CLUSTER:-}
if [ -z "$dir" ]; then
  echo "OXLET_TEST_CLUSTER is not set: no cluster to check"
  exit 77
fi
[ -r "$dir/conn.env" ] || { echo "FAIL: $dir/conn.env is missing"; exit 1; }
nodes=$(sed -n 's/^nodes=//p' "$dir/conn.env")
[ "${nodes:-0}" -ge 2 ] || { echo "FAIL: conn.env names ${nodes:-no} nodes"; exit 1; }
socket_of() { sed -n "s/^node$1_socket=//p" "$dir/conn.env"; }
on() { local k=$1; shift; mariadb --no-defaults --connect-timeout=10 -S "$(socket_of "$k")" -u root -N -B "$@"; }
status() { on "$1" -e "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME='$2'"; }

fail=0
names=""
for k in $(seq 1 "$nodes"); do
  state=$(status "$k" WSREP_LOCAL_STATE_COMMENT) || { echo "FAIL: node $k does not answer"; fail=1; continue; }
  size=$(status "$k" WSREP_CLUSTER_SIZE)
  primary=$(status "$k" WSREP_CLUSTER_STATUS)
  names+="$(on "$k" -e 'SELECT @@wsrep_node_name') "
  echo "node $k: $state, cluster size $size, $primary"
  [ "$state" = Synced ] || { echo "FAIL: node $k is $state, not Synced"; fail=1; }
  [ "$size" = "$nodes" ] || { echo "FAIL: node $k sees $size nodes, not $nodes"; fail=1; }
  [ "$primary" = Primary ] || { echo "FAIL: node $k is in a $primary component"; fail=1; }
done
# Each socket is a server of its own, not one server reached twice.
distinct=$(tr ' ' '\n' <<<"$names" | sed '/^$/d' | sort -u | wc -l)
[ "$distinct" = "$nodes" ] || { echo "FAIL: $distinct distinct node names among $nodes sockets ($names)"; fail=1; }
[ "$fail" = 0 ] || exit 1

token="check-$$-$(date +%s%N)"
on 1 -e "CREATE DATABASE IF NOT EXISTS oxlet_cluster_check;
         CREATE TABLE IF NOT EXISTS oxlet_cluster_check.marks (id INT AUTO_INCREMENT PRIMARY KEY, token VARCHAR(64));
         INSERT INTO oxlet_cluster_check.marks (token) VALUES ('$token')"
seen=$(on "$nodes" -e "SET SESSION wsrep_sync_wait=1;
                       SELECT COUNT(*) FROM oxlet_cluster_check.marks WHERE token='$token'")
on 1 -e "DROP DATABASE oxlet_cluster_check"
if [ "$seen" != 1 ]; then
  echo "FAIL: the row written on node 1 is seen $seen times on node $nodes"
  exit 1
fi
echo "the row written on node 1 is read on node $nodes"
