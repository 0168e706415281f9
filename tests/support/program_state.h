// Puts the headless backend and every long-lived object of the program back as at
// process start, so one process can run the program many times.
#pragma once

void reset_program_state();
