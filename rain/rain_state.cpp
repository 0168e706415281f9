// The rain's long-lived state: the columns, the occupancy map and the credit text.
#include "rain/rain_state.h"

#include <cstring>

#include "rain/credit.h"
#include "rain/random_choice.h"

const std::string credit_text{kCreditLine};
RainColumn rain_columns[kColumnSlots];
OccupancyMap occupancy_map;

void reset_rain_state() {
  std::memset(static_cast<void*>(rain_columns), 0, sizeof rain_columns);
  std::memset(static_cast<void*>(&occupancy_map), 0, sizeof occupancy_map);
  rain_seed(0);
}
