#pragma once

// Which radio channels each region allows. Region codes: 0 Japan (TELEC),
// 1 Europe (ETSI), 2 North America (FCC), 3 World, 4 China (MII); channel 0
// stands for "no channel chosen" and is allowed everywhere.
bool ChannelAllowed(int regionCode, int channel);
