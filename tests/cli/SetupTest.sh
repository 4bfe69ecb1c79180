#!/usr/bin/env bash
# ensure_packages of scripts/setup.sh with stand-ins for id, dpkg-query, sudo
# and apt-get, which log their calls: root installs, a user with sudo installs
# through it, and a user whom sudo cannot serve (none installed, a password
# without a terminal, a refusal) is told what to run as root.
# Usage: SetupTest.sh SOURCE-FOLDER
set -euo pipefail
source=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir "$bin"
for tool in bash cat grep; do ln -s "$(command -v $tool)" "$bin/$tool"; done
stub() {  # NAME BODY
  printf '#!%s\necho "%s $*" >>"%s/calls"\n%s\n' "$(command -v bash)" "$1" "$work" "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
stub id 'echo "$FAKE_UID"'
stub dpkg-query '[ "${@: -1}" = present ] && echo "install ok installed"; exit 0'
stub apt-get 'exit 0'
# password: only with a terminal; refuses: lets "true" run, not apt-get.
sudo_body='if [ "$1" = -n ]; then [ "$FAKE_SUDO" != password ]; exit; fi; [ "$FAKE_SUDO" = refuses ] && exit 1; "$@"'

failures=0
check() {  # NAME UID SUDO(none|free|password|refuses) STATUS EXPECTED-CALLS EXPECTED-ERROR-PART
  local name=$1 uid=$2 sudo=$3 status=$4 calls=$5 error=$6 got=0
  rm -f "$bin/sudo" "$work/calls"; touch "$work/calls"
  [ "$sudo" = none ] || stub sudo "$sudo_body"
  FAKE_UID=$uid FAKE_SUDO=$sudo PATH=$bin bash -c \
    'source "$0/scripts/setup.sh"; ensure_packages present gone' "$source" </dev/null >/dev/null 2>"$work/err" || got=$?
  local seen; seen=$(grep -E '^(apt-get|sudo) ' "$work/calls" | grep -v '^sudo -n' | tr '\n' ';' || true)
  if [ "$got" != "$status" ] || [ "$seen" != "$calls" ] || { [ -n "$error" ] && ! grep -qF -- "$error" "$work/err"; }; then
    echo "FAIL: $name: status $got, calls '$seen', error:"; cat "$work/err"; failures=$((failures + 1))
  else
    echo "$name: ok"
  fi
}
install='apt-get update -qq;apt-get install -y -qq --no-install-recommends gone;'
sudo_install='sudo apt-get update -qq;apt-get update -qq;sudo apt-get install -y -qq --no-install-recommends gone;apt-get install -y -qq --no-install-recommends gone;'
check Root 0 none 0 "$install" ""
check UserWithSudo 1000 free 0 "$sudo_install" ""
check UserWithoutSudo 1000 none 1 "" "sudo is not installed"
check PasswordWithoutTerminal 1000 password 1 "" "no terminal"
check SudoRefuses 1000 refuses 1 "sudo apt-get update -qq;" "sudo or apt-get refused"
exit $((failures > 0))
