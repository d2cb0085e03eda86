#pragma once

// Calls of the simulated libraries, through the program's loader, that many
// tests make.

#include <cstdint>

std::int32_t DevsimChannelCount();
std::uint32_t DevsimChannelWord(std::int32_t channel, std::int32_t item);
// The channel of a device by its serial number, network or USB, and channel
// number on the card; -1 when the driver does not list it.
std::int32_t DevsimChannel(std::uint32_t serial, bool remote = false, std::uint32_t index = 0);
// Unloads and loads both libraries, as a new run of the program does.
void ReloadDeviceLibraries();
