// The three V figures of the line end and join demo.
#pragma once

#include "typelab/typelab.h"

// Draws all three figures for a client area of cxClient by cyClient pels.
void PaintFigures(HPS hps, LONG cxClient, LONG cyClient);
