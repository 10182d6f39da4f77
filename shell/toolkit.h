// The outline font toolkit: a logical outline font by face name, sized in
// decipoints, and the list of installed outline faces.
#pragma once

#include "typelab/typelab.h"

typedef struct _OUTLINEFACELIST {
  LONG lCount;
  CHAR aszFacename[1][FACESIZE];  // lCount entries follow
} OUTLINEFACELIST, *POUTLINEFACELIST;

// Creates logical font lcid for a face name; FONT_MATCH, FONT_DEFAULT or GPI_ERROR.
LONG CreateOutlineFont(HPS hps, LONG lcid, PCSZ pszFacename, USHORT fsSelection, USHORT usCodePage);

// Sets the character box for a point size and width in decipoints (a width
// of 0 means the same as the size), from the device's font resolution.
BOOL ScaleOutlineFont(HPS hps, LONG lPointSize, LONG lPointWidth);

// The face names of all public outline fonts, in the order the platform
// reports them, cached until they change; null when there are no public
// fonts. The toolkit owns the list: it is valid until the next call.
POUTLINEFACELIST QueryOutlineFaces(HPS hps);
