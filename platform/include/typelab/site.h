// Where each call comes from: every entry point below is also a macro of
// its own name that first tells the library the caller's file and line,
// then makes the call, so a trace line can name the source that made it
// ("# at demos/tlslant/tlslant.cpp:39"). A function-like macro does not
// expand within itself, and not without its parentheses, so the entry
// points still name and point to the functions. The library's own calls,
// and code built with TYPELAB_NO_CALL_SITES defined, name no source.
#pragma once

// tl_call_site: the file and line of the entry point called next; the
//   file is kept by its pointer, so it must live as long as the process
//   (a __FILE__ string does).
void tl_call_site(const char* file, int line);

#ifndef TYPELAB_NO_CALL_SITES
#define TL_AT_(call, ...) (tl_call_site(__FILE__, __LINE__), ::call(__VA_ARGS__))
#define WinInitialize(...) TL_AT_(WinInitialize, __VA_ARGS__)
#define WinTerminate(...) TL_AT_(WinTerminate, __VA_ARGS__)
#define WinCreateMsgQueue(...) TL_AT_(WinCreateMsgQueue, __VA_ARGS__)
#define WinDestroyMsgQueue(...) TL_AT_(WinDestroyMsgQueue, __VA_ARGS__)
#define WinRegisterClass(...) TL_AT_(WinRegisterClass, __VA_ARGS__)
#define WinCreateStdWindow(...) TL_AT_(WinCreateStdWindow, __VA_ARGS__)
#define WinDestroyWindow(...) TL_AT_(WinDestroyWindow, __VA_ARGS__)
#define WinGetMsg(...) TL_AT_(WinGetMsg, __VA_ARGS__)
#define WinDispatchMsg(...) TL_AT_(WinDispatchMsg, __VA_ARGS__)
#define WinPostMsg(...) TL_AT_(WinPostMsg, __VA_ARGS__)
#define WinSendMsg(...) TL_AT_(WinSendMsg, __VA_ARGS__)
#define WinDefWindowProc(...) TL_AT_(WinDefWindowProc, __VA_ARGS__)
#define WinBeginPaint(...) TL_AT_(WinBeginPaint, __VA_ARGS__)
#define WinEndPaint(...) TL_AT_(WinEndPaint, __VA_ARGS__)
#define WinGetPS(...) TL_AT_(WinGetPS, __VA_ARGS__)
#define WinReleasePS(...) TL_AT_(WinReleasePS, __VA_ARGS__)
#define WinInvalidateRect(...) TL_AT_(WinInvalidateRect, __VA_ARGS__)
#define WinQueryAnchorBlock(...) TL_AT_(WinQueryAnchorBlock, __VA_ARGS__)
#define GpiErase(...) TL_AT_(GpiErase, __VA_ARGS__)
#define GpiQueryDevice(...) TL_AT_(GpiQueryDevice, __VA_ARGS__)
#define DevQueryCaps(...) TL_AT_(DevQueryCaps, __VA_ARGS__)
#define GpiConvert(...) TL_AT_(GpiConvert, __VA_ARGS__)
#define GpiCreateLogFont(...) TL_AT_(GpiCreateLogFont, __VA_ARGS__)
#define GpiSetCharSet(...) TL_AT_(GpiSetCharSet, __VA_ARGS__)
#define GpiDeleteSetId(...) TL_AT_(GpiDeleteSetId, __VA_ARGS__)
#define GpiQueryFontMetrics(...) TL_AT_(GpiQueryFontMetrics, __VA_ARGS__)
#define GpiQueryFonts(...) TL_AT_(GpiQueryFonts, __VA_ARGS__)
#define GpiQueryFontAction(...) TL_AT_(GpiQueryFontAction, __VA_ARGS__)
#define GpiSetCharBox(...) TL_AT_(GpiSetCharBox, __VA_ARGS__)
#define GpiSetCharShear(...) TL_AT_(GpiSetCharShear, __VA_ARGS__)
#define GpiSetCharAngle(...) TL_AT_(GpiSetCharAngle, __VA_ARGS__)
#define GpiSetCharExtra(...) TL_AT_(GpiSetCharExtra, __VA_ARGS__)
#define GpiSetCharBreakExtra(...) TL_AT_(GpiSetCharBreakExtra, __VA_ARGS__)
#define GpiQueryTextBox(...) TL_AT_(GpiQueryTextBox, __VA_ARGS__)
#define GpiCharStringAt(...) TL_AT_(GpiCharStringAt, __VA_ARGS__)
#define GpiSetColor(...) TL_AT_(GpiSetColor, __VA_ARGS__)
#define GpiSetPattern(...) TL_AT_(GpiSetPattern, __VA_ARGS__)
#define GpiSetLineWidth(...) TL_AT_(GpiSetLineWidth, __VA_ARGS__)
#define GpiSetLineWidthGeom(...) TL_AT_(GpiSetLineWidthGeom, __VA_ARGS__)
#define GpiSetLineEnd(...) TL_AT_(GpiSetLineEnd, __VA_ARGS__)
#define GpiSetLineJoin(...) TL_AT_(GpiSetLineJoin, __VA_ARGS__)
#define GpiMove(...) TL_AT_(GpiMove, __VA_ARGS__)
#define GpiLine(...) TL_AT_(GpiLine, __VA_ARGS__)
#define GpiPolySpline(...) TL_AT_(GpiPolySpline, __VA_ARGS__)
#define GpiBox(...) TL_AT_(GpiBox, __VA_ARGS__)
#define GpiBeginPath(...) TL_AT_(GpiBeginPath, __VA_ARGS__)
#define GpiEndPath(...) TL_AT_(GpiEndPath, __VA_ARGS__)
#define GpiOutlinePath(...) TL_AT_(GpiOutlinePath, __VA_ARGS__)
#define GpiFillPath(...) TL_AT_(GpiFillPath, __VA_ARGS__)
#define GpiStrokePath(...) TL_AT_(GpiStrokePath, __VA_ARGS__)
#define GpiModifyPath(...) TL_AT_(GpiModifyPath, __VA_ARGS__)
#define GpiSetClipPath(...) TL_AT_(GpiSetClipPath, __VA_ARGS__)
#endif
