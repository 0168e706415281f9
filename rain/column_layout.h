// Starting columns, the rain's start-up, its re-layout and re-initialisation.
#pragma once

void start_column(int i);
void rain_init();
void rain_relayout();
void rain_reinit();
