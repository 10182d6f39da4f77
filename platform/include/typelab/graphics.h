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

// Colour indices of the default colour table.
#define CLR_FALSE (-5L)
#define CLR_TRUE (-4L)
#define CLR_DEFAULT (-3L)
#define CLR_WHITE (-2L)
#define CLR_BLACK (-1L)
#define CLR_BACKGROUND 0L
#define CLR_BLUE 1L
#define CLR_RED 2L
#define CLR_PINK 3L
#define CLR_GREEN 4L
#define CLR_CYAN 5L
#define CLR_YELLOW 6L
#define CLR_NEUTRAL 7L
#define CLR_DARKGRAY 8L
#define CLR_DARKBLUE 9L
#define CLR_DARKRED 10L
#define CLR_DARKPINK 11L
#define CLR_DARKGREEN 12L
#define CLR_DARKCYAN 13L
#define CLR_BROWN 14L
#define CLR_PALEGRAY 15L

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

// Presentation space and device.
BOOL GpiErase(HPS hps);
HDC GpiQueryDevice(HPS hps);
BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray);
BOOL GpiConvert(HPS hps, LONG lSrc, LONG lTarg, LONG lCount, PPOINTL aptlPoints);

// Fonts.
LONG GpiCreateLogFont(HPS hps, const char* pName, LONG lLcid, const FATTRS* pfatAttrs);
BOOL GpiSetCharSet(HPS hps, LONG llcid);
BOOL GpiDeleteSetId(HPS hps, LONG lLcid);
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);
LONG GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG plReqFonts, LONG lMetricsLength,
                   PFONTMETRICS afmMetrics);
LONG GpiQueryFontAction(HAB hab, ULONG options);

// Character attributes.
BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox);
BOOL GpiSetCharShear(HPS hps, const POINTL* pptlShear);
BOOL GpiSetCharAngle(HPS hps, const GRADIENTL* pgradlAngle);
BOOL GpiSetCharExtra(HPS hps, FIXED Extra);
BOOL GpiSetCharBreakExtra(HPS hps, FIXED BreakExtra);

// Text.
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCCH pchString, LONG lCount2, PPOINTL aptlPoints);
LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, PCCH pchString);

// Attributes for drawing.
BOOL GpiSetColor(HPS hps, LONG lColor);
BOOL GpiSetPattern(HPS hps, LONG lPatternSymbol);
BOOL GpiSetLineWidth(HPS hps, FIXED fxLineWidth);
BOOL GpiSetLineWidthGeom(HPS hps, LONG lLineWidth);
BOOL GpiSetLineEnd(HPS hps, LONG lLineEnd);
BOOL GpiSetLineJoin(HPS hps, LONG lLineJoin);

// Drawing.
BOOL GpiMove(HPS hps, const POINTL* pptlPoint);
LONG GpiLine(HPS hps, const POINTL* pptlEndPoint);
LONG GpiPolySpline(HPS hps, LONG lCount, const POINTL* aptlPoints);
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptlPoint, LONG lHRound, LONG lVRound);

// Paths.
BOOL GpiBeginPath(HPS hps, LONG lPath);
BOOL GpiEndPath(HPS hps);
LONG GpiOutlinePath(HPS hps, LONG lPath, LONG lControl);
LONG GpiFillPath(HPS hps, LONG lPath, LONG lOptions);
LONG GpiStrokePath(HPS hps, LONG lPath, ULONG flOptions);
BOOL GpiModifyPath(HPS hps, LONG lPath, LONG lMode);
BOOL GpiSetClipPath(HPS hps, LONG lPath, LONG lOptions);
