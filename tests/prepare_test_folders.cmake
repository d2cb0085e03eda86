# Empties the tests' private folders before a run: the simulated devices of
# each test, and the runtime folder (XDG_RUNTIME_DIR) in which each test's
# instance lock and device-change announcements live. Platform::
# UserRuntimeDirectory makes a test's own runtime folder, mode 0700, inside the
# parent made here.
file(REMOVE_RECURSE "${DEVSIM_HOMES}" "${RUNTIME_DIRS}")
file(MAKE_DIRECTORY "${RUNTIME_DIRS}")
file(CHMOD "${RUNTIME_DIRS}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
