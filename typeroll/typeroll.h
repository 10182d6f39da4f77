// The outline font browser's window procedure and font table.
#pragma once

#include "typelab/typelab.h"

// The public outline fonts as a table of full FONTMETRICS records, in the
// order the platform reports them; *ppfm is null when the count is 0.
LONG QueryOutlineFonts(HPS hps, PFONTMETRICS* ppfm);

// The window procedure of the class "TypeRoll".
MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
