# -*- coding: utf-8 -*-

# The controller's half of norvel_device: a configuration document named on
# the controller is copied to the managed host's temporary folder for the
# module's run, as copy and unarchive do.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import stat

from ansible.errors import AnsibleAction, AnsibleActionFail, AnsibleError
from ansible.module_utils.common.text.converters import to_text
from ansible.module_utils.parsing.convert_bool import boolean
from ansible.plugins.action import ActionBase

# Far more than any configuration document a device holds (4 KiB); a file
# beyond it is no document and is not copied.
MAX_DOCUMENT_BYTES = 64 * 1024


def checked_document(path):
    """Raises unless path is a regular file within the bound."""
    try:
        status = os.stat(path)
    except OSError as error:
        raise AnsibleActionFail("src %s cannot be read: %s" % (path, to_text(error.strerror)))
    if not stat.S_ISREG(status.st_mode):
        raise AnsibleActionFail("src %s is not a regular file" % path)
    if status.st_size > MAX_DOCUMENT_BYTES:
        raise AnsibleActionFail(
            "src %s holds %d bytes, more than a configuration document can (%d)"
            % (path, status.st_size, MAX_DOCUMENT_BYTES)
        )


class ActionModule(ActionBase):
    TRANSFERS_FILES = True

    def run(self, tmp=None, task_vars=None):
        if task_vars is None:
            task_vars = dict()
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp

        module_args = self._task.args.copy()
        source = module_args.get("src")
        remote_src = boolean(module_args.get("remote_src", False), strict=False)
        real_file = None
        remote_file = None
        try:
            if source is not None and not remote_src:
                try:
                    found = self._find_needle("files", os.path.expanduser(to_text(source)))
                    checked_document(found)
                    # A vaulted document is decrypted to a private file.
                    real_file = self._loader.get_real_file(found, decrypt=True)
                except AnsibleAction:
                    raise
                except AnsibleError as error:
                    raise AnsibleActionFail(to_text(error))
                checked_document(real_file)
                remote_file = self._connection._shell.join_path(
                    self._connection._shell.tmpdir, "norvel-document.xml"
                )
                self._transfer_file(real_file, remote_file)
                self._fixup_perms2((self._connection._shell.tmpdir, remote_file))
                module_args.update(src=remote_file, remote_src=True)
            module_result = self._execute_module(
                module_name="norvel.devices.norvel_device",
                module_args=module_args,
                task_vars=task_vars,
            )
            # norvelctl names the document it read: the user's name for it,
            # not the copy's.
            if remote_file is not None and isinstance(module_result.get("msg"), str):
                module_result["msg"] = module_result["msg"].replace(remote_file, to_text(source))
            result.update(module_result)
        except AnsibleAction as error:
            result.update(error.result)
        finally:
            if real_file is not None:
                self._loader.cleanup_tmp_file(real_file)
            self._remove_tmp_path(self._connection._shell.tmpdir)
        return result
