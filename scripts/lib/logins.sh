# shellcheck shell=bash
# The logins of a private server or cluster, shared by scripts/db and scripts/cluster.
# The station's two logins get exactly the rights the station uses; zvb_admin may write anything
# in zvb (demo rows, test fixtures). Keep station_grants in step with "The logins and their
# rights" in docs/operating.md.

# What the station writes, table by table; it reads every table of zvb.
station_grants() { # station_grants ACCOUNT ('user'@'host')
  cat <<SQL
GRANT SELECT ON zvb.* TO $1;
GRANT UPDATE ON zvb.gadgets TO $1;
GRANT INSERT, DELETE ON zvb.OxletTrainings TO $1;
GRANT UPDATE ON zvb.CardioTrainings TO $1;
GRANT INSERT, UPDATE ON zvb.CustomcardioProgram TO $1;
GRANT UPDATE ON zvb.CardioTest TO $1;
GRANT INSERT, UPDATE ON zvb.StationHeartbeat TO $1;
SQL
}

# The SQL that (re-)creates the three logins with the passwords of conn.env (local_password,
# master_password, admin_password), over TCP and the socket.
login_statements() {
  local host login user password
  for host in localhost 127.0.0.1; do
    for login in "zvb_manager:$local_password" "zvb_manager_zvb:$master_password" "zvb_admin:$admin_password"; do
      user=${login%%:*} password=${login#*:}
      # Re-created so that rights of an earlier run (or of an older script) do not linger.
      echo "DROP USER IF EXISTS '$user'@'$host';"
      echo "CREATE USER '$user'@'$host' IDENTIFIED BY '$password';"
    done
    station_grants "'zvb_manager'@'$host'"
    station_grants "'zvb_manager_zvb'@'$host'"
    echo "GRANT ALL PRIVILEGES ON zvb.* TO 'zvb_admin'@'$host';"
  done
  echo "FLUSH PRIVILEGES;"
}

# DIR/admin.conf: the station config DIR/station.conf with zvb_admin for both logins.
write_admin_conf() { # write_admin_conf DIR
  (
    umask 077
    sed -e 's/^MasterUser=.*/MasterUser=zvb_admin/' -e "s/^MasterPassword=.*/MasterPassword=$admin_password/" \
        -e 's/^LocalUser=.*/LocalUser=zvb_admin/' -e "s/^LocalPassword=.*/LocalPassword=$admin_password/" \
        "$1/station.conf" > "$1/admin.conf"
  )
}
