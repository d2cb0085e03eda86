#pragma once

#include <QString>

#include <cstdint>

class QObject;

// A library status as the messages show it: eight hexadecimal digits.
QString StatusCodeText(std::int32_t status);

// "Failed to connect to Norvel Remote Interface..." with the status, as a plain
// box; the open, the reopen for writing and the reopen for erasing show it.
void ShowConnectFailure(QObject* owner, std::int32_t status);
