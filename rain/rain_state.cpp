// The rain's long-lived state: the columns, the occupancy map and the credit text.
#include "rain/rain_state.h"

#include "rain/credit.h"

const std::string credit_text{kCreditLine};
RainColumn rain_columns[kColumnSlots];
OccupancyMap occupancy_map;
