// The demo shell: the entry point, window class and window procedure that
// the demo programs share. Each program supplies PaintClient.
#pragma once

#include "typelab/typelab.h"

// Draws the program's demonstration into an erased presentation space for a
// client area of cxClient by cyClient pels.
void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient);

// The window procedure of the class "TypeLab".
MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
