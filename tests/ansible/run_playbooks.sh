#!/usr/bin/env bash
# The norvel.devices collection as a managed host runs it: ansible-playbook
# with a local connection against a simulated world of its own.
#
#   run_playbooks.sh NORVELCTL NORVEL_DEVSIM COLLECTIONS_FOLDER
#
# Everything the run writes (the world, kept versions, Ansible's temporary
# and home folders, its log) lies in one temporary folder. NORVEL_ANSIBLE_SHOW=1
# shows each playbook's output.
set -euo pipefail

norvelctl=$(realpath "$1")
devsim=$(realpath "$2")
collections=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v ansible-playbook >/dev/null; then
    echo "SKIPPED: ansible-playbook is not installed (Debian's ansible-core; scripts/dev.sh test installs it)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/home"
export NORVEL_DEVSIM_HOME=$work/world
export XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state
export HOME=$work/home
export ANSIBLE_CONFIG=$work/ansible.cfg
: >"$ANSIBLE_CONFIG"
export ANSIBLE_COLLECTIONS_PATH=$collections
export ANSIBLE_LOCAL_TEMP=$work/ansible-local ANSIBLE_REMOTE_TEMP=$work/ansible-remote
export ANSIBLE_LOG_PATH=$work/ansible.log
export ANSIBLE_PYTHON_INTERPRETER=auto_silent ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
unset NORVEL_PASSWORD
# The collection's source folder stays as it is.
export PYTHONDONTWRITEBYTECODE=1
# norvelctl is found on PATH where a play gives no path.
PATH=$(dirname "$norvelctl"):$PATH

# The devices take no time; the program's own waits stay as they are.
"$devsim" set world time_scale=0 >/dev/null

# The bench document makes "norvel" the device password of both devices.
install -m 600 /dev/null "$work/passwords"
echo norvel >"$work/passwords"
wrong_password=Wr0ng-Secret-Word-8815
# A vaulted copy of the bench document, decrypted on the controller.
install -m 600 /dev/null "$work/vault-password"
echo vault-word-2291 >"$work/vault-password"
ansible-vault encrypt --vault-password-file "$work/vault-password" \
    --output "$work/bench.vault.xml" "$here/files/bench.xml" >/dev/null 2>&1

output=$work/output
play() {
    local playbook=$1
    shift
    echo "== $playbook $*" | tee -a "$output"
    (cd "$work" && ansible-playbook -v -i localhost, -c local "$here/$playbook" \
        -e "password_file=$work/passwords" -e "norvelctl=$norvelctl" \
        -e "wrong_password=$wrong_password" -e "vaulted_document=$work/bench.vault.xml" \
        --vault-password-file "$work/vault-password" "$@") >"$work/last" 2>&1 || {
        cat "$work/last"
        echo "FAILED: $playbook $*"
        exit 1
    }
    cat "$work/last" >>"$output"
    [ -z "${NORVEL_ANSIBLE_SHOW:-}" ] || cat "$work/last"
}

play apply.yml -e run=first
play apply.yml -e run=second
grep -q 'localhost *: ok=[0-9]* *changed=0 .*failed=0' "$work/last" || {
    cat "$work/last"
    echo "FAILED: the second run reported a change"
    exit 1
}
play check.yml --diff
grep -q '^+wireless_keys: (secret, changed)$' "$work/last" || {
    cat "$work/last"
    echo "FAILED: check mode showed no diff"
    exit 1
}
play errors.yml
play reset.yml

# No secret of the documents, nor the wrong password, in the output or the log.
for secret in "$wrong_password" Rotated-Passphrase-4711 norvel-lab-2024; do
    if grep -n -F -e "$secret" "$output" "$ANSIBLE_LOG_PATH"; then
        echo "FAILED: a secret reached the output or the log"
        exit 1
    fi
done
echo "All playbooks passed."
