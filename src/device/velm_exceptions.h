#pragma once

#include "core/exceptions.h"

// The device refused the password at an open.
class TVelmPasswordException : public Exception {
public:
    TVelmPasswordException() : Exception(std::string()) {}
};

// Declared for the library's parameter errors; the program never raises it.
class EParameter : public Exception {
public:
    using Exception::Exception;
};
