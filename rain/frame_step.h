// One frame of the rain: move, restart, rotate and paint every active column.
#pragma once

void rain_step();
// One cell's paints, at a position in the rain's logical pixels (window pixels at factor 1).
void erase_cell(int x, int y);
void blit_glyph(int col, int row, int x, int y, int shade, int bold);
