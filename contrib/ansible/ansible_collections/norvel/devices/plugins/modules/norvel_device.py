#!/usr/bin/python
# -*- coding: utf-8 -*-

# Runs norvelctl --json on the managed host: apply a configuration document to
# devices, or reset devices to factory defaults.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: norvel_device
short_description: Configure Norvel CAN interfaces with norvelctl
version_added: "0.1.0"
description:
  - Applies a configuration document to the Norvel devices that the managed
    host reaches (by USB, over a network channel or on the LAN), or resets
    devices to factory defaults, by running C(norvelctl --json) on that host.
  - Before it writes, the module asks norvelctl what applying the document
    would change on each device (C(norvelctl apply --dry-run)) and writes only
    the devices whose settings differ, so a device that already holds the
    document is neither written nor restarted.
  - Every device's outcome is returned in C(devices). When a device fails,
    the task fails with norvelctl's message for it; the devices that were
    written are reported as written all the same.
  - Secrets never reach the results. norvelctl shows a changed secret (a
    password, a wireless key) only as C(changed), and so do the module's
    results and its diff.
options:
  serial:
    description:
      - The serial numbers of the devices.
      - Exactly one of C(serial) and C(all) is given.
    type: list
    elements: int
  all:
    description:
      - Every device that the host reaches on a CAN channel, as
        C(norvelctl apply --all) takes them; with C(lan) also the devices
        found on the LAN.
      - Devices that the program refuses (see C(norvelctl list)) are taken as
        well and fail.
      - Not for C(state=reset).
    type: bool
    default: false
  lan:
    description:
      - With C(all), also the devices that discovery finds on the LAN (those
        that C(norvelctl list --lan) lists).
    type: bool
    default: false
  product:
    description:
      - With C(all), only the devices of this product number, as printed
        (C(20-55510-00104-5), the hyphens may be left out) or its last eight
        digits (C(10001045)).
    type: str
  src:
    description:
      - The configuration document to apply.
      - A path on the controller (looked up in the role's or playbook's
        C(files) folders, and decrypted when it is vaulted), copied to the
        host for the run; with C(remote_src=true) a path on the managed host.
      - Required for C(state=present).
    type: path
  remote_src:
    description:
      - C(src) is a path on the managed host.
    type: bool
    default: false
  password_file:
    description:
      - A file on the managed host with the devices' passwords, passed to
        C(norvelctl --password-file); one line is the password of every
        device, lines C(SERIAL PASSWORD) give each device its own.
      - norvelctl takes it only when it is readable by its owner alone (mode
        0600).
    type: path
  password:
    description:
      - The password of every device that C(password_file) gives none.
      - It reaches norvelctl in its environment (C(NORVEL_PASSWORD)), never on
        a command line.
      - Without this option, norvelctl takes C(NORVEL_PASSWORD) from the
        environment the module runs in, if it is set there.
    type: str
  jobs:
    description:
      - How many devices norvelctl works on at a time, 1 to 64; norvelctl's
        default (4) when not given.
    type: int
  with_identity:
    description:
      - Also write the document's device name, host name, address type and
        static address. For a single device only.
    type: bool
    default: false
  any_device:
    description:
      - Also work with products of the maker that the program does not know
        (C(norvelctl --any-device)).
    type: bool
    default: false
  state:
    description:
      - C(present) applies C(src) to the devices.
      - C(reset) resets each device of C(serial) to factory defaults; every
        setting of the device is erased, its password included. Requires
        C(confirm=true).
    type: str
    choices: [present, reset]
    default: present
  confirm:
    description:
      - Confirms C(state=reset).
    type: bool
    default: false
  norvelctl:
    description:
      - The path of the norvelctl program on the managed host.
      - By default it is looked up on the host's C(PATH).
    type: path
attributes:
  check_mode:
    description: A dry run; norvelctl writes nothing and resets nothing.
    support: full
  diff_mode:
    description: Each device's field changes, a secret only as C(changed).
    support: full
notes:
  - A factory reset is always reported as changed.
  - In check mode, C(state=reset) looks the devices up with
    C(norvelctl list --lan) and resets none.
requirements:
  - norvelctl (Norvel Remote Device Configuration) on the managed host
author:
  - Norvel Remote Device Configuration developers (!UNKNOWN)
"""

EXAMPLES = r"""
- name: Bench devices take the lab's configuration
  norvel.devices.norvel_device:
    serial: [10001, 10002]
    src: bench.xml
    password_file: /etc/norvel/passwords

- name: Every Corvane Plus on the host, eight at a time
  norvel.devices.norvel_device:
    all: true
    product: 20-55510-00104-5
    src: /srv/norvel/fleet.xml
    remote_src: true
    password: "{{ vault_norvel_password }}"
    jobs: 8

- name: One device, its name and address from the file as well
  norvel.devices.norvel_device:
    serial: [10001]
    src: "host-{{ inventory_hostname }}.xml"
    with_identity: true

- name: Factory reset
  norvel.devices.norvel_device:
    serial: [10006]
    state: reset
    confirm: true
"""

RETURN = r"""
devices:
  description: One entry per device, in the order norvelctl reports them.
  returned: always
  type: list
  elements: dict
  contains:
    serial:
      description: The device's serial number.
      type: int
      sample: 10001
    state:
      description:
        - C(written) (the document was written, the device restarted and
          answers again), C(unchanged) (it already holds what the document
          would write; nothing was written), C(reset) (reset to factory
          defaults), C(failed), C(skipped) (not started, norvelctl was
          interrupted).
        - In check mode C(would_write) and C(would_reset) instead of
          C(written) and C(reset).
      type: str
      sample: written
    message:
      description: norvelctl's summary of the device's outcome.
      type: str
      sample: written; restarted and answering again
    messages:
      description: What the device operations said, one line each.
      type: list
      elements: str
      sample: []
    notes:
      description: What is worth knowing of a device that is done.
      type: list
      elements: str
      sample: []
    changes:
      description:
        - The fields that the document changes (or would change) on the
          device. A secret's C(from) and C(to) are C(changed).
      type: list
      elements: dict
      sample:
        - {field: ssid, from: Warehouse, to: NorvelLab, secret: false}
        - {field: device_password, from: changed, to: changed, secret: true}
msg:
  description: What went wrong, norvelctl's message for each failed device.
  returned: failure
  type: str
  sample: "10002: the device refused the password"
problems:
  description: The findings of a document that norvelctl refuses, one line each.
  returned: when norvelctl refuses the document
  type: list
  elements: str
  sample: ['NETWORK channel "15" is not a channel from 1 to 14.']
rc:
  description: The exit code of the last norvelctl run.
  returned: when norvelctl ran
  type: int
  sample: 0
"""

import json
import os
import re

from ansible.module_utils.basic import AnsibleModule

# A secret field's value as norvelctl shows it.
SECRET_SHOWN = "changed"

STATE_OF_OUTCOME = {"failed": "failed", "skipped": "skipped"}


class NorvelctlError(Exception):
    def __init__(self, message, rc=None, problems=None):
        super(NorvelctlError, self).__init__(message)
        self.message = message
        self.rc = rc
        self.problems = problems or []


class Norvelctl(object):
    """Runs norvelctl --json with the options every command shares."""

    def __init__(self, module, path):
        self.module = module
        self.path = path
        self.common = []
        if module.params["any_device"]:
            self.common.append("--any-device")
        if module.params["password_file"]:
            self.common.extend(["--password-file", module.params["password_file"]])
        # The password goes to norvelctl's environment: a command line is
        # readable by every user of the host.
        self.environment = {}
        if module.params["password"] is not None:
            self.environment["NORVEL_PASSWORD"] = module.params["password"]
        self.rc = None

    def run(self, command, arguments):
        args = [self.path, "--json", command] + arguments + self.common
        rc, out, err = self.module.run_command(
            args, environ_update=self.environment, encoding="utf-8", errors="surrogate_or_replace"
        )
        self.rc = rc
        try:
            result = json.loads(out)
        except ValueError:
            result = None
        if not isinstance(result, dict):
            lines = [line for line in err.splitlines() if line.strip()]
            raise NorvelctlError(
                "norvelctl %s gave no result (exit code %d)%s"
                % (command, rc, (": " + " ".join(lines[-3:])) if lines else ""),
                rc=rc,
            )
        # A run that ended before any device was reported: a usage error, a
        # document that does not pass, no device matched.
        if result.get("error") and not result.get("devices"):
            raise NorvelctlError(
                "norvelctl: %s" % result["error"], rc=rc, problems=result.get("problems")
            )
        return result


def masked_changes(device):
    """The device's changes, a secret's values never passed on."""
    changes = []
    for change in device.get("changes") or []:
        secret = bool(change.get("secret"))
        changes.append(
            {
                "field": change.get("field"),
                "from": SECRET_SHOWN if secret else change.get("from"),
                "to": SECRET_SHOWN if secret else change.get("to"),
                "secret": secret,
            }
        )
    return changes


def device_entry(device, state, changes=None):
    return {
        "serial": device.get("serial"),
        "state": state,
        "message": device.get("summary", ""),
        "messages": list(device.get("messages") or []),
        "notes": list(device.get("notes") or []),
        "changes": masked_changes(device) if changes is None else changes,
    }


def device_diff(entry):
    before = []
    after = []
    for change in entry["changes"]:
        if change["secret"]:
            before.append("%s: (secret)" % change["field"])
            after.append("%s: (secret, changed)" % change["field"])
        else:
            before.append('%s: "%s"' % (change["field"], change["from"]))
            after.append('%s: "%s"' % (change["field"], change["to"]))
    return {
        "before_header": "device %s" % entry["serial"],
        "after_header": "device %s" % entry["serial"],
        "before": "".join(line + "\n" for line in before),
        "after": "".join(line + "\n" for line in after),
    }


def product_digits(product):
    """The product number's digits: 13 as printed, or its last eight."""
    digits = product.replace("-", "")
    if not re.match(r"^(\d{13}|\d{8})$", digits):
        return None
    return digits


def same_product(ean, digits):
    own = (ean or "").replace("-", "")
    return own == digits or (len(digits) == 8 and own[-8:] == digits)


def lan_serials(ctl, product):
    """The devices that norvelctl list --lan lists, of the product if given."""
    listed = ctl.run("list", ["--lan"])
    digits = None
    if product is not None:
        digits = product_digits(product)
        if digits is None:
            raise NorvelctlError(
                "product takes a product number such as 20-55510-00104-5 or its last eight "
                'digits; "%s" is none.' % product
            )
    return [
        str(device["serial"])
        for device in listed.get("devices") or []
        if digits is None or same_product(device.get("ean"), digits)
    ]


def apply_document(module, ctl):
    params = module.params
    src = params["src"]
    selection = []
    if params["all"] and params["lan"]:
        selection = lan_serials(ctl, params["product"])
        if not selection:
            raise NorvelctlError("norvelctl: no device matched.", rc=ctl.rc)
    elif params["all"]:
        selection = ["--all"]
        if params["product"] is not None:
            selection.extend(["--product", params["product"]])
    else:
        selection = [str(serial) for serial in params["serial"]]
    options = []
    if params["jobs"] is not None:
        options.extend(["--jobs", str(params["jobs"])])
    if params["with_identity"]:
        options.append("--with-identity")

    # What the document would change, device by device: only the devices
    # that differ are written.
    planned = ctl.run("apply", [src] + selection + options + ["--dry-run"])
    entries = []
    to_write = []
    for device in planned.get("devices") or []:
        outcome = device.get("outcome")
        if outcome in STATE_OF_OUTCOME:
            entries.append(device_entry(device, STATE_OF_OUTCOME[outcome]))
        elif device.get("changes"):
            entries.append(device_entry(device, "would_write"))
            to_write.append(device.get("serial"))
        else:
            entry = device_entry(device, "unchanged")
            entry["message"] = "no change: the device holds these settings already"
            entries.append(entry)
    if module.check_mode or not to_write:
        return entries

    applied = ctl.run("apply", [src] + [str(serial) for serial in to_write] + options)
    written = dict((device.get("serial"), device) for device in applied.get("devices") or [])
    for index, entry in enumerate(entries):
        if entry["state"] != "would_write":
            continue
        device = written.get(entry["serial"])
        if device is None:
            entry.update(state="failed", message="norvelctl did not report this device")
            continue
        outcome = device.get("outcome")
        if outcome == "done":
            state = "written"
        elif outcome == "unchanged":
            state = "unchanged"
        else:
            state = STATE_OF_OUTCOME.get(outcome, "failed")
        # A device that was not written keeps what it held: the planned
        # changes did not happen.
        changes = masked_changes(device) or (entry["changes"] if state == "written" else [])
        entries[index] = device_entry(device, state, changes)
    return entries


def reset_devices(module, ctl):
    serials = module.params["serial"]
    entries = []
    if module.check_mode:
        listed = ctl.run("list", ["--lan"])
        known = dict((device.get("serial"), device) for device in listed.get("devices") or [])
        for serial in serials:
            device = known.get(serial)
            if device is None:
                entries.append(
                    device_entry(
                        {"serial": serial, "summary": "no device with this serial number was found"},
                        "failed",
                    )
                )
            elif device.get("refused"):
                entries.append(
                    device_entry(
                        {"serial": serial, "summary": "refused: %s" % device.get("not_opened")},
                        "failed",
                    )
                )
            else:
                entries.append(
                    device_entry(
                        {"serial": serial, "summary": "would be reset to factory defaults"},
                        "would_reset",
                    )
                )
        return entries
    for serial in serials:
        try:
            result = ctl.run("reset", [str(serial), "--yes"])
        except NorvelctlError as error:
            entries.append(device_entry({"serial": serial, "summary": error.message}, "failed"))
            continue
        for device in result.get("devices") or []:
            outcome = device.get("outcome")
            entries.append(
                device_entry(device, "reset" if outcome == "done" else STATE_OF_OUTCOME.get(outcome, "failed"))
            )
    return entries


def find_norvelctl(module):
    path = module.params["norvelctl"]
    if path is None:
        return module.get_bin_path("norvelctl", required=True)
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        module.fail_json(msg="norvelctl %s is not an executable file" % path)
    return path


def main():
    module = AnsibleModule(
        argument_spec=dict(
            serial=dict(type="list", elements="int"),
            all=dict(type="bool", default=False),
            lan=dict(type="bool", default=False),
            product=dict(type="str"),
            src=dict(type="path"),
            remote_src=dict(type="bool", default=False),
            password_file=dict(type="path", no_log=False),
            password=dict(type="str", no_log=True),
            jobs=dict(type="int"),
            with_identity=dict(type="bool", default=False),
            any_device=dict(type="bool", default=False),
            state=dict(type="str", choices=["present", "reset"], default="present"),
            confirm=dict(type="bool", default=False),
            norvelctl=dict(type="path"),
        ),
        required_if=[("state", "present", ("src",))],
        supports_check_mode=True,
    )
    params = module.params
    if bool(params["serial"]) == params["all"]:
        module.fail_json(msg="give the devices as serial or as all: true, not both")
    if (params["lan"] or params["product"] is not None) and not params["all"]:
        module.fail_json(msg="lan and product go with all: true")
    if params["state"] == "reset":
        if params["all"]:
            module.fail_json(msg="state=reset takes the devices by serial, not all: true")
        if not params["confirm"]:
            module.fail_json(
                msg="state=reset erases every setting of the devices, their passwords "
                "included; confirm with confirm: true"
            )

    ctl = Norvelctl(module, find_norvelctl(module))
    try:
        if params["state"] == "reset":
            entries = reset_devices(module, ctl)
        else:
            entries = apply_document(module, ctl)
    except NorvelctlError as error:
        failure = dict(msg=error.message, changed=False, devices=[])
        if error.problems:
            failure["problems"] = error.problems
        if error.rc is not None:
            failure["rc"] = error.rc
        module.fail_json(**failure)

    changing = ("written", "reset", "would_write", "would_reset")
    result = dict(
        changed=any(entry["state"] in changing for entry in entries),
        devices=entries,
        rc=ctl.rc,
    )
    if module._diff:
        result["diff"] = [device_diff(entry) for entry in entries if entry["changes"]]
    failed = [entry for entry in entries if entry["state"] in ("failed", "skipped")]
    if failed:
        result["msg"] = "; ".join(
            "%s: %s" % (entry["serial"], entry["message"]) for entry in failed
        )
        module.fail_json(**result)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
