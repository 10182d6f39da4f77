// Graphics of the platform library: presentation spaces, fonts, text, paths, areas.
#pragma once

#include "typelab/types.h"

#define GPI_ERROR 0L
#define GPI_OK 1L
#define GPI_ALTERROR (-1L)

// Font records.
#define FACESIZE 32

typedef struct _FATTRS {
  USHORT usRecordLength;
  USHORT fsSelection;
  LONG lMatch;
  CHAR szFacename[FACESIZE];
  USHORT idRegistry;
  USHORT usCodePage;
  LONG lMaxBaselineExt;
  LONG lAveCharWidth;
  USHORT fsType;
  USHORT fsFontUse;
} FATTRS, *PFATTRS;

#define FATTR_SEL_ITALIC 0x0001
#define FATTR_SEL_UNDERSCORE 0x0002
#define FATTR_SEL_BOLD 0x0020
#define FATTR_TYPE_KERNING 0x0004
#define FATTR_TYPE_MBCS 0x0008
#define FATTR_FONTUSE_OUTLINE 0x0010

typedef struct _PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
  BYTE fbPassedISO;
  BYTE fbFailedISO;
} PANOSE;

typedef struct _FONTMETRICS {
  CHAR szFamilyname[FACESIZE];
  CHAR szFacename[FACESIZE];
  USHORT idRegistry;
  USHORT usCodePage;
  LONG lEmHeight;
  LONG lXHeight;
  LONG lMaxAscender;
  LONG lMaxDescender;
  LONG lLowerCaseAscent;
  LONG lLowerCaseDescent;
  LONG lInternalLeading;
  LONG lExternalLeading;
  LONG lAveCharWidth;
  LONG lMaxCharInc;
  LONG lEmInc;
  LONG lMaxBaselineExt;
  SHORT sCharSlope;
  SHORT sInlineDir;
  SHORT sCharRot;
  USHORT usWeightClass;
  USHORT usWidthClass;
  SHORT sXDeviceRes;
  SHORT sYDeviceRes;
  SHORT sFirstChar;
  SHORT sLastChar;
  SHORT sDefaultChar;
  SHORT sBreakChar;
  SHORT sNominalPointSize;
  SHORT sMinimumPointSize;
  SHORT sMaximumPointSize;
  USHORT fsType;
  USHORT fsDefn;
  USHORT fsSelection;
  USHORT fsCapabilities;
  LONG lSubscriptXSize;
  LONG lSubscriptYSize;
  LONG lSubscriptXOffset;
  LONG lSubscriptYOffset;
  LONG lSuperscriptXSize;
  LONG lSuperscriptYSize;
  LONG lSuperscriptXOffset;
  LONG lSuperscriptYOffset;
  LONG lUnderscoreSize;
  LONG lUnderscorePosition;
  LONG lStrikeoutSize;
  LONG lStrikeoutPosition;
  SHORT sKerningPairs;
  SHORT sFamilyClass;
  LONG lMatch;
  LONG FamilyNameAtom;
  LONG FaceNameAtom;
  PANOSE panose;
} FONTMETRICS, *PFONTMETRICS;

#define FM_DEFN_OUTLINE 0x0001
#define FM_DEFN_GENERIC 0x0002

#define FONT_DEFAULT 1L
#define FONT_MATCH 2L
#define LCID_DEFAULT 0L

#define QF_PUBLIC 0x0001L
#define QF_PRIVATE 0x0002L
#define QFA_PUBLIC 1L
#define QFA_PRIVATE 2L

// Text box.
#define TXTBOX_TOPLEFT 0L
#define TXTBOX_BOTTOMLEFT 1L
#define TXTBOX_TOPRIGHT 2L
#define TXTBOX_BOTTOMRIGHT 3L
#define TXTBOX_CONCAT 4L
#define TXTBOX_COUNT 5L

// Device capabilities.
#define CAPS_WIDTH 3L
#define CAPS_HEIGHT 4L
#define CAPS_HORIZONTAL_RESOLUTION 8L
#define CAPS_VERTICAL_RESOLUTION 9L
#define CAPS_HORIZONTAL_FONT_RES 37L
#define CAPS_VERTICAL_FONT_RES 38L

// Coordinate spaces for GpiConvert.
#define CVTC_WORLD 1L
#define CVTC_PAGE 2L
#define CVTC_MODEL 3L
#define CVTC_DEFAULTPAGE 4L
#define CVTC_DEVICE 5L

// Colour indices of the default colour table, each with the colour it
// paints as RGB in hexadecimal. CLR_TRUE and CLR_FALSE name no colour.
#define CLR_FALSE (-5L)
#define CLR_TRUE (-4L)
#define CLR_DEFAULT (-3L)  // 000000, black
#define CLR_WHITE (-2L)    // FFFFFF
#define CLR_BLACK (-1L)    // 000000
#define CLR_BACKGROUND 0L  // FFFFFF, white
#define CLR_BLUE 1L        // 0000FF
#define CLR_RED 2L         // FF0000
#define CLR_PINK 3L        // FF00FF
#define CLR_GREEN 4L       // 00FF00
#define CLR_CYAN 5L        // 00FFFF
#define CLR_YELLOW 6L      // FFFF00
#define CLR_NEUTRAL 7L     // 000000, black
#define CLR_DARKGRAY 8L    // 808080
#define CLR_DARKBLUE 9L    // 000080
#define CLR_DARKRED 10L    // 800000
#define CLR_DARKPINK 11L   // 800080
#define CLR_DARKGREEN 12L  // 008000
#define CLR_DARKCYAN 13L   // 008080
#define CLR_BROWN 14L      // 808000
#define CLR_PALEGRAY 15L   // CCCCCC

// Area patterns.
#define PATSYM_DEFAULT 0L
#define PATSYM_DENSE1 1L
#define PATSYM_DENSE2 2L
#define PATSYM_DENSE3 3L
#define PATSYM_DENSE4 4L
#define PATSYM_DENSE5 5L
#define PATSYM_DENSE6 6L
#define PATSYM_DENSE7 7L
#define PATSYM_DENSE8 8L
#define PATSYM_VERT 9L
#define PATSYM_HORIZ 10L
#define PATSYM_DIAG1 11L
#define PATSYM_DIAG2 12L
#define PATSYM_DIAG3 13L
#define PATSYM_DIAG4 14L
#define PATSYM_NOSHADE 15L
#define PATSYM_SOLID 16L
#define PATSYM_HALFTONE 17L
#define PATSYM_HATCH 18L
#define PATSYM_DIAGHATCH 19L
#define PATSYM_BLANK 64L

// Lines.
#define LINEWIDTH_DEFAULT 0L
#define LINEWIDTH_NORMAL 0x00010000L
#define LINEWIDTH_THICK 0x00020000L
#define LINEEND_DEFAULT 0L
#define LINEEND_FLAT 1L
#define LINEEND_SQUARE 2L
#define LINEEND_ROUND 3L
#define LINEJOIN_DEFAULT 0L
#define LINEJOIN_BEVEL 1L
#define LINEJOIN_ROUND 2L
#define LINEJOIN_MITRE 3L

// Paths, areas and clipping.
#define FPATH_ALTERNATE 0L
#define FPATH_WINDING 2L
#define FPATH_INCL 0L
#define FPATH_EXCL 8L
#define MPATH_STROKE 6L
#define SCP_ALTERNATE 0L
#define SCP_WINDING 2L
#define SCP_AND 4L
#define SCP_RESET 0L
#define SCP_INCL 0L
#define SCP_EXCL 8L
#define DRO_FILL 1L
#define DRO_OUTLINE 2L
#define DRO_OUTLINEFILL 3L

// The entry points, each described as in typelab/window.h: "NAME: what it
// does", "Refuses:" (the calls turned down, with no effect) and "Returns:".
// An unknown, stale or foreign handle is refused by every entry point.

// Presentation space and device.

// GpiErase: paints the space's whole area (within its clip) in
//   CLR_BACKGROUND, white.
// Refuses: an unknown space.
// Returns: TRUE, or FALSE when refused.
BOOL GpiErase(HPS hps);

// GpiQueryDevice: the device the space draws on, for DevQueryCaps.
// Refuses: an unknown space.
// Returns: the device, or NULLHANDLE when refused.
HDC GpiQueryDevice(HPS hps);

// DevQueryCaps: lCount capabilities from item lStart on into alArray:
//   CAPS_WIDTH and CAPS_HEIGHT in pels, CAPS_HORIZONTAL_RESOLUTION and
//   CAPS_VERTICAL_RESOLUTION in pels per metre, CAPS_HORIZONTAL_FONT_RES and
//   CAPS_VERTICAL_FONT_RES in dots per inch; 0 for any other item.
// Refuses: an unknown device, lStart below 1, a negative lCount, no array
//   for a count above 0.
// Returns: TRUE, or FALSE when refused.
BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray);

// GpiConvert: converts lCount points from the coordinate space lSrc to
//   lTarg (CVTC_*). World, model, page and device coordinates are one
//   space here (pels, origin at the lower-left corner), so the points stay.
// Refuses: an unknown space, a space outside CVTC_WORLD..CVTC_DEVICE, a
//   negative lCount, no points for a count above 0.
// Returns: TRUE, or FALSE when refused.
BOOL GpiConvert(HPS hps, LONG lSrc, LONG lTarg, LONG lCount, PPOINTL aptlPoints);

// Fonts.

// GpiCreateLogFont: defines the logical font lLcid as the installed face
//   that matches pfatAttrs->szFacename (fontconfig's rules, "Family Style"
//   names), or the default face when none does; a definition replaces an
//   earlier one of that lLcid. pName is not used.
// Refuses: an unknown space, no attributes, lLcid outside 1..254, the
//   lLcid of the font selected now.
// Returns: FONT_MATCH for a face of that name, FONT_DEFAULT for the
//   default face, GPI_ERROR when refused.
LONG GpiCreateLogFont(HPS hps, const char* pName, LONG lLcid, const FATTRS* pfatAttrs);

// GpiSetCharSet: selects the logical font llcid for text (LCID_DEFAULT:
//   the default face).
// Refuses: an unknown space, an lLcid not defined.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetCharSet(HPS hps, LONG llcid);

// GpiDeleteSetId: deletes the logical font lLcid; when it is the one
//   selected, the default face is selected.
// Refuses: an unknown space, an lLcid not defined.
// Returns: TRUE, or FALSE when refused.
BOOL GpiDeleteSetId(HPS hps, LONG lLcid);

// GpiQueryFontMetrics: the metrics of the selected font at the character
//   box in force, in world units: the first lMetricsLength bytes of the
//   record (at most all of it) into *pfmMetrics.
// Refuses: an unknown space, no record, a negative length.
// Returns: TRUE, or FALSE when refused.
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);

// GpiQueryFonts: lists the public fonts (QF_PUBLIC; there are no private
//   ones) whose face name is pszFacename, or all of them for no name:
//   up to *plReqFonts records of lMetricsLength bytes each (the leading
//   part of each record when shorter) into afmMetrics, in the catalog's
//   order; *plReqFonts becomes the number written. With lMetricsLength 0
//   it only counts.
// Refuses: an unknown space, no plReqFonts, a negative count or length,
//   options without QF_PUBLIC or QF_PRIVATE, no array for records to write.
// Returns: how many fonts were left out (0 when all fit), GPI_ALTERROR
//   when refused.
LONG GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG plReqFonts, LONG lMetricsLength,
                   PFONTMETRICS afmMetrics);

// GpiQueryFontAction: whether the public fonts changed (a face installed,
//   removed or rewritten) since this anchor block last asked; its first
//   query counts as a change.
// Refuses: an unknown anchor block.
// Returns: QFA_PUBLIC for a change, 0 for none or without QFA_PUBLIC in
//   options, GPI_ALTERROR when refused or when the font list cannot be
//   read again.
LONG GpiQueryFontAction(HAB hab, ULONG options);

// Character attributes.

// GpiSetCharBox: sets the character box, the width and height of the em
//   in world units; a negative width or height reflects the glyphs.
// Refuses: an unknown space, no box.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox);

// GpiSetCharShear: sets the shear: upright strokes run along (x, y), so
//   (0, 1) is upright and a negative y turns the glyphs upside down.
// Refuses: an unknown space, no point, y = 0; the shear in force stays.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetCharShear(HPS hps, const POINTL* pptlShear);

// GpiSetCharAngle: sets the direction of the baseline, (x, y).
// Refuses: an unknown space, no gradient, (0, 0); the angle in force stays.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetCharAngle(HPS hps, const GRADIENTL* pgradlAngle);

// GpiSetCharExtra: sets the space added after every character, in world
//   units along the baseline (negative: less).
// Refuses: an unknown space.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetCharExtra(HPS hps, FIXED Extra);

// GpiSetCharBreakExtra: sets the space added after every blank, in world
//   units along the baseline, on top of the character extra.
// Refuses: an unknown space.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetCharBreakExtra(HPS hps, FIXED BreakExtra);

// Text.

// GpiQueryTextBox: the box of lCount1 characters of pchString as
//   GpiCharStringAt would draw them from (0, 0): the first lCount2 of its
//   corners in TXTBOX_ order, the last (TXTBOX_CONCAT) where the pen ends.
//   Its height is the metrics' ascender and descender, sheared and turned.
// Refuses: an unknown space, a negative count, no string or no array for a
//   count above 0, lCount2 above TXTBOX_COUNT, no face to measure with.
// Returns: TRUE, or FALSE when refused.
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCCH pchString, LONG lCount2, PPOINTL aptlPoints);

// GpiCharStringAt: draws lCount characters of pchString from *pptlPoint
//   in the selected font, character box, shear, angle and extras (kerning
//   on, one glyph per character), in the current colour; inside a path
//   bracket, adds their outlines to the path instead. The current position
//   moves to where the pen ends.
// Refuses: an unknown space, no point, a negative count, no string for a
//   count above 0, no face to draw with.
// Returns: GPI_OK, or GPI_ERROR when refused.
LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, PCCH pchString);

// Attributes for drawing.

// GpiSetColor: sets the colour of lines, text and areas: an index of the
//   default colour table, CLR_BACKGROUND..CLR_PALEGRAY, CLR_WHITE, CLR_BLACK
//   or CLR_DEFAULT (black).
// Refuses: an unknown space, any other index (CLR_TRUE, CLR_FALSE among
//   them); the colour in force stays.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetColor(HPS hps, LONG lColor);

// GpiSetPattern: sets the area pattern: PATSYM_DEFAULT..PATSYM_DIAGHATCH
//   or PATSYM_BLANK, 8 x 8 bitmaps anchored at the device origin whose 1
//   bits take the current colour and whose 0 bits leave what is there.
// Refuses: an unknown space, any other symbol; the pattern in force stays.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetPattern(HPS hps, LONG lPatternSymbol);

// GpiSetLineWidth: sets the width of cosmetic lines: LINEWIDTH_NORMAL and
//   below one pel, above it two; LINEWIDTH_DEFAULT is LINEWIDTH_NORMAL.
// Refuses: an unknown space, a negative width; the width in force stays.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetLineWidth(HPS hps, FIXED fxLineWidth);

// GpiSetLineWidthGeom: sets the width of wide lines (GpiStrokePath,
//   GpiModifyPath) in world units; below 1 is the thinnest line, 1.
// Refuses: an unknown space, a negative width; the width in force stays.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetLineWidthGeom(HPS hps, LONG lLineWidth);

// GpiSetLineEnd: sets the end of wide lines: LINEEND_FLAT (the default),
//   LINEEND_SQUARE or LINEEND_ROUND.
// Refuses: an unknown space, any other value; the end in force stays.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetLineEnd(HPS hps, LONG lLineEnd);

// GpiSetLineJoin: sets the join of wide lines: LINEJOIN_BEVEL (the
//   default), LINEJOIN_ROUND or LINEJOIN_MITRE.
// Refuses: an unknown space, any other value; the join in force stays.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetLineJoin(HPS hps, LONG lLineJoin);

// Drawing.

// GpiMove: moves the current position to *pptlPoint; inside a path
//   bracket, starts a new figure there.
// Refuses: an unknown space, no point.
// Returns: TRUE, or FALSE when refused.
BOOL GpiMove(HPS hps, const POINTL* pptlPoint);

// GpiLine: draws a cosmetic line from the current position to
//   *pptlEndPoint in the current colour and line width (inside a path
//   bracket, adds it to the figure), and moves the position there.
// Refuses: an unknown space, no point.
// Returns: GPI_OK, or GPI_ERROR when refused.
LONG GpiLine(HPS hps, const POINTL* pptlEndPoint);

// GpiPolySpline: draws cubic curves from the current position, three
//   points each (two control points, then the end), as cosmetic lines
//   (inside a path bracket, adds them to the figure); the position moves
//   to the last point.
// Refuses: an unknown space, no points, a count that is not a positive
//   multiple of 3.
// Returns: GPI_OK, or GPI_ERROR when refused.
LONG GpiPolySpline(HPS hps, LONG lCount, const POINTL* aptlPoints);

// GpiBox: draws the box between the current position and *pptlPoint, its
//   corners rounded by an ellipse lHRound wide and lVRound high (0: square),
//   filled (DRO_FILL) in the current colour and pattern, outlined
//   (DRO_OUTLINE) as a cosmetic line, or both (DRO_OUTLINEFILL); a filled
//   box covers the pels of both corners. Inside a path bracket it adds the
//   box to the path instead. The current position stays.
// Refuses: an unknown space, no point, any other lControl.
// Returns: GPI_OK, or GPI_ERROR when refused.
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptlPoint, LONG lHRound, LONG lVRound);

// Paths.

// GpiBeginPath: opens the path bracket of path 1, the one path there is:
//   lines, curves, boxes and text then build its figures instead of
//   drawing. A finished path not yet used is dropped.
// Refuses: an unknown space, a path other than 1, a bracket already open.
// Returns: TRUE, or FALSE when refused.
BOOL GpiBeginPath(HPS hps, LONG lPath);

// GpiEndPath: closes the path bracket; the path is finished, ready for one
//   use (outline, fill, stroke, modify or clip).
// Refuses: an unknown space, no bracket open.
// Returns: TRUE, or FALSE when refused.
BOOL GpiEndPath(HPS hps);

// GpiOutlinePath: draws the finished path as cosmetic lines in the
//   current colour and line width, closing its open figures, and uses it up.
// Refuses: an unknown space, a path other than 1, lControl other than 0,
//   no finished path (or a bracket open).
// Returns: GPI_OK, or GPI_ERROR when refused.
LONG GpiOutlinePath(HPS hps, LONG lPath, LONG lControl);

// GpiFillPath: fills the finished path's figures, closed, in the current
//   colour and pattern, by the alternate rule (FPATH_ALTERNATE) or the
//   winding rule (FPATH_WINDING), and uses the path up. Edges are
//   anti-aliased, so FPATH_INCL and FPATH_EXCL fill alike.
// Refuses: an unknown space, a path other than 1, any other option bit,
//   no finished path (or a bracket open).
// Returns: GPI_OK, or GPI_ERROR when refused.
LONG GpiFillPath(HPS hps, LONG lPath, LONG lOptions);

// GpiStrokePath: fills the area of the finished path's wide line (the
//   geometric width, line end and join in force) in the current colour and
//   pattern, and uses the path up (also when it has no area).
// Refuses: an unknown space, a path other than 1, flOptions other than 0,
//   no finished path (or a bracket open).
// Returns: GPI_OK, or GPI_ERROR when refused or when the line has no area.
LONG GpiStrokePath(HPS hps, LONG lPath, ULONG flOptions);

// GpiModifyPath: replaces the finished path with the outline of its wide
//   line (MPATH_STROKE), the area GpiStrokePath would fill.
// Refuses: an unknown space, a path other than 1, any other mode, no
//   finished path (or a bracket open).
// Returns: TRUE, or FALSE when refused or when the line has no area (the
//   path is then used up).
BOOL GpiModifyPath(HPS hps, LONG lPath, LONG lMode);

// GpiSetClipPath: with path 1, makes the finished path's figures, closed,
//   the clip path by the alternate (SCP_ALTERNATE) or winding (SCP_WINDING)
//   rule, in place of the clip in force or, with SCP_AND, within it; the
//   path is used up. With path 0 and SCP_RESET, no clip path any more.
//   Edges are anti-aliased, so SCP_INCL and SCP_EXCL clip alike.
// Refuses: an unknown space, any other option bit or path, path 0 with
//   other options or inside a bracket, path 1 without a finished path.
// Returns: TRUE, or FALSE when refused.
BOOL GpiSetClipPath(HPS hps, LONG lPath, LONG lOptions);
