#pragma once

#include <stdexcept>
#include <string>

// Base of the program's exceptions. The message is UTF-8 text meant for the
// user; it never contains a secret.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A text that should have been a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A device library that cannot be loaded or lacks an entry point.
class ELibraryLoadError : public Exception {
public:
    using Exception::Exception;
};

// Raised where the program meets a state it cannot continue from.
class EInternalError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be created or written.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};
