#pragma once

// Calls of the simulated libraries, through the program's loader, that many
// tests make.

#include "devsim_home.h"

#include <cstdint>
#include <memory>

std::int32_t DevsimChannelCount();
std::uint32_t DevsimChannelWord(std::int32_t channel, std::int32_t item);
// The channel of a device by its serial number, network or USB, and channel
// number on the card; -1 when the driver does not list it.
std::int32_t DevsimChannel(std::uint32_t serial, bool remote = false, std::uint32_t index = 0);
// How many devices a discovery on the libraries' own addresses finds.
int DiscoveredCount();
// Unloads and loads both libraries, as a new run of the program does.
void ReloadDeviceLibraries();

// A test case's own world with both libraries loaded anew (nothing when the
// world cannot be made), and the end of the case.
std::unique_ptr<TDevsimHome> StartDevsimCase();
void FinishDevsimCase(std::unique_ptr<TDevsimHome>& home);
