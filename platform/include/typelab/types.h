// Basic types of the platform library: integers, handles, points, fixed-point numbers.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef uint8_t BYTE;
typedef ULONG BOOL;
typedef char* PSZ;
typedef const char* PCSZ;
typedef CHAR* PCH;
typedef const CHAR* PCCH;
typedef void VOID;
typedef LONG* PLONG;
typedef ULONG* PULONG;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define EXPENTRY
#define APIENTRY

// Handles are 32-bit values; each names a slot of one of the layer's tables.
typedef ULONG LHANDLE;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HWND;
typedef LHANDLE HPS;
typedef LHANDLE HDC;
typedef LHANDLE HMODULE;
typedef HWND* PHWND;
#define NULLHANDLE ((LHANDLE)0)

// Message parameters and results are 32-bit values too.
typedef ULONG MPARAM;
typedef ULONG MRESULT;

#define MPVOID ((MPARAM)0)
#define MPFROMSHORT(s) ((MPARAM)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) ((MPARAM)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define MPFROMLONG(l) ((MPARAM)(ULONG)(l))
#define SHORT1FROMMP(mp) ((SHORT)(USHORT)((ULONG)(mp)&0xFFFF))
#define SHORT2FROMMP(mp) ((SHORT)(USHORT)(((ULONG)(mp) >> 16) & 0xFFFF))
#define LONGFROMMP(mp) ((LONG)(ULONG)(mp))
#define MRFROMLONG(l) ((MRESULT)(ULONG)(l))
#define LONGFROMMR(mr) ((LONG)(ULONG)(mr))

// FIXED: signed 16.16 fixed point, 65536 is 1.0.
typedef LONG FIXED;
#define MAKEFIXED(intpart, fractpart) ((FIXED)(((LONG)(intpart) << 16) + (USHORT)(fractpart)))
#define FIXEDINT(fx) ((SHORT)((fx) >> 16))
#define FIXEDFRAC(fx) ((USHORT)((fx)&0xFFFF))

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

typedef struct _GRADIENTL {
  LONG x;
  LONG y;
} GRADIENTL, *PGRADIENTL;

typedef struct _RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
} RECTL, *PRECTL;

typedef struct _SIZEL {
  LONG cx;
  LONG cy;
} SIZEL, *PSIZEL;

typedef struct _SIZEF {
  FIXED cx;
  FIXED cy;
} SIZEF, *PSIZEF;
