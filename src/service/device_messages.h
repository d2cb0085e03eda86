#pragma once

#include <QString>

#include <cstdint>

class QObject;

// A library status as the messages show it: eight hexadecimal digits.
QString StatusCodeText(std::int32_t status);

// "Failed to connect to Norvel Remote Interface..." with the status, as a plain
// box; the open, the reopen for writing and the reopen for erasing show it.
void ShowConnectFailure(QObject* owner, std::int32_t status);

// The device reached on a channel is not the chosen one (another device, or
// one that could not say which it is): a box that names both serial numbers
// (the other one when it told it) and says what was left alone.
void ShowOtherDevice(QObject* owner, std::int32_t channel, std::uint32_t chosen,
                     std::uint32_t reached, const QString& leftAlone);
