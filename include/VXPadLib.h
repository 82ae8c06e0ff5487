/*
 * VXPadLib - find, open and drive electronic signature pads.
 *
 * The whole public interface is a flat set of C functions, one family per
 * area (VXControl*, VXDevice*, VXDisplay*, VXSignature*, VXSensor*, VXRSA*,
 * VXPDF*). Every function returns an int: 0 or a positive result on success,
 * a negative error code on failure; VXControlGetErrorString describes a code.
 *
 * Each function is also exported under a standard-call twin name with the
 * suffix _stdcall (on Linux both names share one calling convention).
 *
 * Strings are UTF-16 (VXWCHAR). BOOL arguments count as true only when 1.
 * Getters that return bytes or strings follow a two-call contract: call once
 * with a NULL buffer to learn the size in bytes, then again with a buffer.
 */
#ifndef VXPADLIB_H
#define VXPADLIB_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Boundary types ---------------------------------------------------- */

#if defined(_WIN32)
typedef wchar_t VXWCHAR;
#elif defined(__cplusplus)
typedef char16_t VXWCHAR;
#else
typedef uint_least16_t VXWCHAR; /* the same type as C11's char16_t */
#endif

#ifndef _WIN32
typedef int BOOL;               /* true only when equal to 1 */
typedef unsigned char BYTE;
typedef uint32_t COLORREF;      /* 0x00BBGGRR */
typedef struct VXBitmapHandle* HBITMAP; /* opaque device-independent bitmap */
#endif

#if defined(_WIN32)
#define VXPAD_API __declspec(dllexport)
#define VXPAD_CALL __cdecl
#else
#define VXPAD_API __attribute__((visibility("default")))
#define VXPAD_CALL
#endif

/* Callback for pad events: event id, pointer to a temporary block of ints,
 * size of that block in bytes, the context given to VXControlSetCallback. */
typedef void (VXPAD_CALL *VXPADCALLBACK)(int eventId, void* data, int dataSize, void* context);

/* Declares an export and its standard-call twin. */
#define VXPAD_EXPORT(ret, name, params) \
  VXPAD_API ret VXPAD_CALL name params; \
  VXPAD_API ret VXPAD_CALL name##_stdcall params;

/* ---- Control family ---------------------------------------------------- */

/* Sets the application name under which image stores are reserved for this
 * application. NULL means an empty name. */
VXPAD_EXPORT(void, VXControlSetAppName, (const VXWCHAR* name))

/* Registers the function that receives pad and timer events, with a
 * context handed back unchanged as its fourth argument; replaces any earlier
 * pair. NULL switches events off. Event ids and their data (ints):
 *   0 pad disconnected: pad index
 *   1 hotspot pressed: hotspot id (-1 a keypad key, -2 the pad's keypad flag)
 *   2 sensor timeout: count
 *   3 scroll position changed: x, y
 *   4 signature point: x, y, pressure, time stamp
 * The data block lives only during the call. The callback runs on one of the
 * library's threads (or inside the call that caused the event) and may call
 * library functions, except VXControlExit. */
VXPAD_EXPORT(void, VXControlSetCallback, (VXPADCALLBACK callback, void* context))

/* Chooses the log directory and switches logs on or off. path: at most 260
 * characters, may hold one environment variable reference between two '%'
 * (for example "%USERPROFILE%/logs"); NULL or empty switches the command layer
 * logs off. flags: bit 0 the library's own log, bit 1 the command layer log,
 * bit 2 the virtual channel log. Returns 0, or -3 for a path that is too long
 * or names an unknown variable. */
VXPAD_EXPORT(int, VXControlSetLogDirectory, (const VXWCHAR* path, int flags))

/* Writes the library version ("8.5.2.10") into version, a buffer of at least
 * 16 characters. Returns 0, or -1 for a NULL buffer. */
VXPAD_EXPORT(int, VXControlGetVersion, (VXWCHAR* version))

/* The message text of a status code, in the language of the calling thread
 * (English, French, Italian or German). errorId is a negative status, or 0
 * for the result of the most recent call. Two-call getter: with text NULL,
 * *size receives the size in bytes including the terminating zero; then call
 * with a buffer of *size bytes. A smaller stated size delivers the first
 * *size bytes (without terminating zero). Returns 0, -1 for a NULL size
 * pointer, -3 for a positive errorId. */
VXPAD_EXPORT(int, VXControlGetErrorString, (VXWCHAR* text, int* size, int errorId))

/* Closes the pad, stops the library's threads and frees everything. Must not
 * be called while another call into the library runs or could start; any
 * later call starts the library afresh. */
VXPAD_EXPORT(void, VXControlExit, (void))

/* ---- Device family ----------------------------------------------------- */
/* Pads are numbered from 0 in the order the last search found them. Index
 * arguments name such a pad; an index that no pad has gives -8. */

/* Chooses the connections the next search covers: tokens separated by ';':
 * "HID" (USB pads), a COM port number ("3"), "all" (every COM port),
 * "IP=host:port" (a network pad, at most 31 characters), and the line speed
 * "LowSpeed" (115200) or "HighSpeed" (2000000; default: try both). NULL or
 * empty: USB only. Returns the number of entries (1 for USB, 1 per IP entry,
 * 256 for all COM ports or 1 per COM port), -3 when no entry names a port,
 * -6 while a pad is open. */
VXPAD_EXPORT(int, VXDeviceSetComPort, (const VXWCHAR* portList))

/* Searches the chosen connections and returns the number of pads found (no
 * new search while a pad is open), or an error. */
VXPAD_EXPORT(int, VXDeviceGetCount, (void))

/* COM port number of a serial pad, 0 for other connections. */
VXPAD_EXPORT(int, VXDeviceGetComPort, (int index))

/* Address of a network pad ("host:port") into a buffer of 32 characters.
 * -1 for a NULL buffer. */
VXPAD_EXPORT(int, VXDeviceGetIPAddress, (VXWCHAR* address, int index))

/* 0 USB HID, 1 USB (WinUSB class), 2 serial port, 3 TCP/IP. */
VXPAD_EXPORT(int, VXDeviceGetConnectionType, (int index))

/* Serial number (a buffer of 16 characters) and model number of a pad. */
VXPAD_EXPORT(int, VXDeviceGetInfo, (VXWCHAR* serial, int* type, int index))

/* Firmware version "major.minor" into a buffer of 16 characters. */
VXPAD_EXPORT(int, VXDeviceGetVersion, (VXWCHAR* version, int index))

/* Capability bits of a pad: 0x2 backlight, 0x10 pen scrolling, 0x20 service
 * type 0, 0x40 biometric data and RSA, 0x100/0x1000 RSA signing, 0x800
 * encryption certificate, 0x2000 device password, 0x4000 secure signing,
 * 0x10000 NFC reader, 0x20000 display targets and keypad, 0x80000 service. */
VXPAD_EXPORT(int, VXDeviceGetCapabilities, (int index))

/* Opens pad `index`; with eraseDisplay 1 its display is erased to white.
 * -6 when a pad is open already. */
VXPAD_EXPORT(int, VXDeviceOpen, (int index, BOOL eraseDisplay))

/* Closes the open pad `index`: 0 (also for -1 while none is open), -8 when
 * `index` is not the open pad. */
VXPAD_EXPORT(int, VXDeviceClose, (int index))

/* LED colour of the open pad: 0 off, 1 yellow, 2 green, 4 red (as the pad
 * supports them; -9 otherwise). */
VXPAD_EXPORT(int, VXDeviceSetLed, (int colour))

/* Whether signature capture sets the LED itself (default 1). */
VXPAD_EXPORT(BOOL, VXDeviceGetLedDefaultFlag, (void))
VXPAD_EXPORT(void, VXDeviceSetLedDefaultFlag, (BOOL flag))

/* Puts the open pad into service mode (type 0 or 1). -25 when it has none. */
VXPAD_EXPORT(int, VXDeviceStartService, (int type))

/* NFC reader mode of a pad: Get returns 1 (on) or 0 (off); Set takes 0..3.
 * -25 when the open pad has no NFC reader. */
VXPAD_EXPORT(int, VXDeviceGetNFCMode, (int index))
VXPAD_EXPORT(int, VXDeviceSetNFCMode, (int mode, int index))

/* Switches features of the open pad off: `feature` is one or more feature
 * texts of 32 characters each, written one after the other. Returns the
 * pad's new feature mask. */
VXPAD_EXPORT(int, VXDeviceDisableFeature, (const VXWCHAR* feature))

/* Sets a password of the open pad: `code` (32 characters) selects which;
 * the passwords are up to 32 hexadecimal digits, at least one given. */
VXPAD_EXPORT(int, VXDeviceSetPassword, (const VXWCHAR* code, const VXWCHAR* oldPassword, const VXWCHAR* newPassword))

/* ---- Device family: pads other processes hold ------------------------- */
/* Which process holds pad `index`, as the last search found it: 0 when no
 * other process does (this one may open it), the holder's process id, or -4
 * when another process holds it without having recorded its id. */
VXPAD_EXPORT(int, VXDeviceGetHolder, (int index))

/* ---- Display family ---------------------------------------------------- */

/* Chooses what the Display functions draw into: 0 the screen (the display
 * memory the pad shows), 1 the hidden memory (shown later), 2 the overlay
 * memory (pads with three memories), -1 / -2 a store reserved for this
 * application (or the hidden memory when none is free), the pad's image
 * stores numbered after its display memories, or 1000 for a picture that
 * stays in the library. Returns the target chosen, or -3 for a target the
 * pad does not have, -5 / -22 without an open pad, -33 while content
 * signing runs. */
VXPAD_EXPORT(int, VXDisplaySetTarget, (int target))

/* Width and height of the pad's screen in pixels. */
VXPAD_EXPORT(int, VXDisplayGetWidth, (void))
VXPAD_EXPORT(int, VXDisplayGetHeight, (void))

/* The screen's resolution in pixels per inch (the mean of both axes), or a
 * negative status. */
VXPAD_EXPORT(double, VXDisplayGetResolution, (void))

/* Width and height of the current target: a display memory (taller than the
 * screen on pads that scroll) or store, or the screen for the overlay memory
 * and the library-only picture. */
VXPAD_EXPORT(int, VXDisplayGetTargetWidth, (void))
VXPAD_EXPORT(int, VXDisplayGetTargetHeight, (void))

/* ---- Display family: content -------------------------------------------- */
/* Everything drawn goes into the current target (VXDisplaySetTarget).
 * Colours are 0x00BBGGRR. Alignment 0..8: 0/1/2 left/centre/right with word
 * wrap, 3/4/5 the same on one vertically centred line, 6/7/8 without wrap. */
VXPAD_EXPORT(int, VXDisplayErase, (void))
VXPAD_EXPORT(int, VXDisplayEraseRect, (int left, int top, int width, int height))
/* Face name (at least 3 characters; "Arial" is served by Liberation Sans),
 * size 12..200 pixels, style bits 1 bold, 2 underline, 4 italic. */
VXPAD_EXPORT(int, VXDisplaySetFont, (const VXWCHAR* name, int size, int style))
VXPAD_EXPORT(int, VXDisplaySetFontColor, (COLORREF colour))
/* Returns the text's width in pixels. */
VXPAD_EXPORT(int, VXDisplaySetText, (int x, int y, int alignment, const VXWCHAR* text))
/* Shrinks the font until the text fits (not below 12); returns the size
 * used. Options 1: do not shrink; -21 when the text does not fit, else the
 * text's height. */
VXPAD_EXPORT(int, VXDisplaySetTextInRect, (int left, int top, int width, int height, int alignment, const VXWCHAR* text, int options))
VXPAD_EXPORT(int, VXDisplaySetImage, (int x, int y, HBITMAP image))
/* A BMP, PNG, JPEG, GIF or TIFF file, or an http(s) URL. */
VXPAD_EXPORT(int, VXDisplaySetImageFromFile, (int x, int y, const VXWCHAR* path))
VXPAD_EXPORT(int, VXDisplaySetImageFromStore, (int storeId))
VXPAD_EXPORT(int, VXDisplaySetOverlayRect, (int left, int top, int width, int height))
VXPAD_EXPORT(int, VXDisplaySetScrollPos, (int x, int y))
VXPAD_EXPORT(int, VXDisplayGetScrollPos, (int* x, int* y))
/* The displayed content as an image file (types as for
 * VXSignatureSaveAsStreamEx); options 1 blank hotspots, 2 the memory as it
 * is, 4 the current target instead of the screen. Two calls as there. */
VXPAD_EXPORT(int, VXDisplaySaveImageAsStream, (BYTE* image, int* size, int fileType, int options))
VXPAD_EXPORT(int, VXDisplaySaveImageAsFile, (const VXWCHAR* path, int fileType, int options))
/* Pen ink drawn by the pad while signing: width in pixels (0: none). */
VXPAD_EXPORT(int, VXDisplayConfigPen, (int width, COLORREF colour))
/* 0 off, 1 the pad's stored value, 2 low, 3 high. */
VXPAD_EXPORT(int, VXDisplaySetBacklight, (int mode))
/* Pixels per second (1..1000); returns the speed in force. */
VXPAD_EXPORT(int, VXDisplaySetScrollSpeed, (int speed))
VXPAD_EXPORT(int, VXDisplayGetScrollSpeed, (void))
/* 0 or 180; returns the rotation in force. */
VXPAD_EXPORT(int, VXDisplaySetRotation, (int degrees))
VXPAD_EXPORT(int, VXDisplayGetRotation, (void))

/* ---- Display family: standby picture and slideshow ------------------------ */
/* What the pad shows when no application drives it. The standby id is the
 * hashes of the stores that make it (32 upper-case hexadecimal characters
 * each, no terminator); returns their number. Two calls as
 * VXDisplaySaveImageAsStream; a short buffer gets the first characters. */
VXPAD_EXPORT(int, VXDisplayGetStandbyId, (BYTE* id, int* size))
/* The picture goes into the pad's standby store (write-protected there). A
 * NULL picture switches the standby content off. The Ex forms take a
 * duration in milliseconds: above 0 the picture also runs as a one-slide
 * show (not on Quil, Morva1 and Bryla pads, which show it anyway). */
VXPAD_EXPORT(int, VXDisplaySetStandbyImage, (HBITMAP image))
VXPAD_EXPORT(int, VXDisplaySetStandbyImageEx, (HBITMAP image, int durationMs))
VXPAD_EXPORT(int, VXDisplaySetStandbyImageFromFile, (const VXWCHAR* path))
VXPAD_EXPORT(int, VXDisplaySetStandbyImageFromFileEx, (const VXWCHAR* path, int durationMs))
/* Slides are store numbers, durations milliseconds (100..300000), each
 * number followed by a separator ("2,3,4,"). With one duration per slide
 * every slide keeps its own time on pads that allow it; otherwise the first
 * duration is every slide's. A NULL or empty slide list switches the show
 * off. Returns the number of slides. */
VXPAD_EXPORT(int, VXDisplayConfigSlideShow, (const VXWCHAR* slides, int durationMs))
VXPAD_EXPORT(int, VXDisplayConfigSlideShowEx, (const VXWCHAR* slides, const VXWCHAR* durations))
/* The open pad's image stores (an addition of this build, for tools that
 * list them). Store -1: returns the number of stores. Otherwise returns the
 * store's display target number and sets *state: 1 full-size store (else
 * display-size), 2 write-protected, 4 the pad holds a picture in it, 8 the
 * standby store; owner (room for 256 characters, may be NULL) gets the
 * application VXPadStores.ini gives the store to, or an empty text. */
VXPAD_EXPORT(int, VXDisplayGetStoreInfo, (int store, int* state, VXWCHAR* owner))

/* ---- Bitmaps ------------------------------------------------------------ */
/* HBITMAP is an opaque handle to a device-independent bitmap owned by the
 * library. These two functions let an application make one from its own
 * pixels (for example for VXDisplaySetImage) and free it again. */

/* Makes a bitmap of width x height pixels from `pixels`, whose rows run top
 * to bottom, `stride` bytes apart (at least the packed row length; rows need
 * no padding). bitsPerPixel: 1 (the first pixel in the high bit of a byte; a
 * set bit is white, a clear bit black), 8 (grey levels), 24 (blue, green,
 * red) or 32 (blue, green, red, opacity 0..255, not premultiplied).
 * The pixels are copied. Returns NULL when an argument is invalid or memory
 * runs out. Free the result with VXDeleteBitmap. */
VXPAD_EXPORT(HBITMAP, VXCreateBitmap, (int width, int height, int bitsPerPixel, int stride, const void* pixels))

/* Frees a bitmap made by VXCreateBitmap. NULL and handles that are not (or
 * no longer) the library's are ignored. */
VXPAD_EXPORT(void, VXDeleteBitmap, (HBITMAP bitmap))

/* ---- PDF family ---------------------------------------------------------- */
/* Needs the PDF component (libVXPdfLib18.so, else libVXPdfLib16.so, next to
 * this library or in the folder $VXPAD_PDF_DIR); without it every call gives
 * -82. Pages are numbered from 1. Errors: -83 no document loaded, -81 the
 * document needs a (different) password, -26 the file cannot be read, -3 a
 * bad page or rectangle, -19 the component failed. */

/* size 0: `document` is a UTF-16 file name or http(s) URL; above 0: that many
 * bytes of PDF data. password NULL means none. A NULL document unloads. */
VXPAD_EXPORT(int, VXPDFLoad, (const void* document, int size, const VXWCHAR* password))
VXPAD_EXPORT(int, VXPDFGetPageCount, (void))
/* The page's size as shown (width and height swapped for pages turned by 90
 * or 270 degrees): in points (1/72 inch) when unit is nonzero, in display
 * pixels (needs an open pad) when unit is 0. Errors as negative values. */
VXPAD_EXPORT(double, VXPDFGetWidth, (int page, int unit))
VXPAD_EXPORT(double, VXPDFGetHeight, (int page, int unit))
/* The part of the page shown, in the unit above; cut where it reaches past
 * the page. */
VXPAD_EXPORT(int, VXPDFSelectRect, (int page, double left, double top, double width, double height, int unit))
/* Lays a copy of the bitmap over the page at (x, y), in pixels of the whole
 * page as rendered for display (before the selected part is cut out).
 * Returns the image's id: the smallest not in use, from 0. */
VXPAD_EXPORT(int, VXPDFAddImage, (int page, int x, int y, HBITMAP image))
/* The same with an image file or http(s) URL (as VXDisplaySetImageFromFile). */
VXPAD_EXPORT(int, VXPDFAddImageFromFile, (int page, int x, int y, const VXWCHAR* path))
/* An id that is not in use leaves the images as they are. */
VXPAD_EXPORT(int, VXPDFRemoveImage, (int page, int imageId))
/* Renders the page at the display's resolution times `scale` and draws the
 * selected part with its images at (x, y) of the current target; what lies
 * beyond the target's right or bottom edge is cut off. options bit 0 keeps
 * the rendering for the next call with the same scale. */
VXPAD_EXPORT(int, VXDisplaySetPDF, (int x, int y, int page, double scale, int options))

/* ---- Signature family: image and geometry ------------------------------ */

/* 1 while a signature is being captured, else 0. */
VXPAD_EXPORT(int, VXSignatureGetState, (void))

/* The captured signature as an image file in memory. Call first with
 * image NULL: *size receives the byte count and the image is held; call
 * again with a buffer of that size to receive the same bytes (no second
 * rendering). fileType: 0 TIFF, 1 PNG, 2 BMP, 3 JPEG, 4 GIF, 11 PNG with
 * transparent background. penWidth 0 paints pressure-shaded strokes.
 * options: 0x1 time text, 0x2 display background, 0x8 keep size,
 * 0x10/0x20/0x40/0x80 align left/right/top/bottom, 0x100 large text,
 * 0x200 1 bit, 0x400 24 bit anti-aliased, 0x1000 transparent (PNG only).
 * Returns 0, -1 (size NULL), -3 (file type), -5/-22 (no pad), -12 (capture
 * running), -17 (no points), -18, -19. */
VXPAD_EXPORT(int, VXSignatureSaveAsStreamEx, (BYTE* image, int* size, int resolution, int width, int height, int fileType, int penWidth, COLORREF penColour, int options))

/* The same image written to the file `path`; -26 when it cannot be
 * written. */
VXPAD_EXPORT(int, VXSignatureSaveAsFileEx, (const VXWCHAR* path, int resolution, int width, int height, int fileType, int penWidth, COLORREF penColour, int options))

/* The signature's bounding rectangle in display pixels; options 1: relative
 * to the sign rectangle. -1 for a NULL pointer, -17 without points. */
VXPAD_EXPORT(int, VXSignatureGetBounds, (int* left, int* top, int* right, int* bottom, int options))

/* A sensor distance in display pixels (-3 for a negative value). */
VXPAD_EXPORT(int, VXSignatureScaleToDisplay, (int sensorValue))

/* ---- Signature family: capture ------------------------------------------ */
/* Start shows the pen's ink and reports every point as event 4 (x, y,
 * pressure, time); Stop and Confirm return the number of points; Retry
 * starts again; Cancel with 1 erases the signature only, else restores the
 * display as it was before signing. -5/-22 without pad, -17 in the wrong
 * state (Stop without a running capture, Confirm before any start), -12
 * for the secure mode while capturing; SetSecureMode(1) gives -25 where
 * the pad's keys cannot be used. */
VXPAD_EXPORT(int, VXSignatureStart, (void))
VXPAD_EXPORT(int, VXSignatureStop, (void))
VXPAD_EXPORT(int, VXSignatureConfirm, (void))
VXPAD_EXPORT(int, VXSignatureRetry, (void))
VXPAD_EXPORT(int, VXSignatureCancel, (int erase))
VXPAD_EXPORT(int, VXSignatureSetSecureMode, (BOOL enable))
/* A further name of VXSignatureSetSecureMode, kept for applications written
 * against the Windows library's decorated alias of it. */
VXPAD_API int VXPAD_CALL SignatureSetSecureMode(BOOL enable);

/* ---- Signature family: biometric data ----------------------------------- */
/* The signature as this library's enciphered SignData container. Two calls:
 * NULL buffer for the size, then the data. -84 in secure mode. */
VXPAD_EXPORT(int, VXSignatureGetSignData, (BYTE* data, int* size))
/* The signature as an ISO/IEC 19794-7 record. Options 0x1 adds the extended
 * data; with it, `customSize` bytes of caller data holding `customCount`
 * blocks are appended unchanged (only when the pointer is set and both
 * numbers are at least 1). Two calls. -84 in secure mode. */
VXPAD_EXPORT(int, VXSignatureGetIsoData, (BYTE* data, int* size, int options, BYTE* customData, int customSize, int customCount))

/* ---- Sensor family -------------------------------------------------------- */
/* The signature window in display pixels; a width or height below 1, or
 * an edge beyond the display, reaches to the display's edge. -21 when the
 * window is narrower or lower than 3 pixels, -14 when it meets a hotspot,
 * -12 while capturing. */
VXPAD_EXPORT(int, VXSensorSetSignRect, (int left, int top, int width, int height))
VXPAD_EXPORT(int, VXSensorClearSignRect, (void))
/* 0 = 125 Hz, 1 = 250 Hz, 2 = 500 Hz, 3 = 280 Hz. Setting: -3 for another
 * mode or one the pad does not offer, -12 while capturing. */
VXPAD_EXPORT(int, VXSensorGetSampleRateMode, (void))
VXPAD_EXPORT(int, VXSensorSetSampleRateMode, (int mode))
/* A touch button on the display: its id (0, 1, ... in the order added).
 * Width or height 0, or an edge at or beyond the display, reaches to the
 * display's edge. -3 for a negative left or top, -14 when it meets another
 * hotspot, -94 when the screen is scrolled and it lies outside the overlay
 * rectangle. Releasing the pen inside it raises event 1 with the id. */
VXPAD_EXPORT(int, VXSensorAddHotSpot, (int left, int top, int width, int height))
/* Removes every hotspot (ids start at 0 again). */
VXPAD_EXPORT(int, VXSensorClearHotSpots, (void))
/* Mode 0 disables hotspot `hotspotId`, 1 enables it inverted while touched,
 * 2 enables it without inversion. -3 for an unknown id or mode. */
VXPAD_EXPORT(int, VXSensorSetHotspotMode, (int mode, int hotspotId))
/* A keypad key in display-memory pixels (clipped to the memory): its
 * hotspot id. `text` is what a press adds to the entry (-1 NULL, -3 empty).
 * Keys may lie over plain hotspots but not over each other (-14). -25 on
 * pads without a keypad; -99 when the pad's firmware cannot invert its
 * keys and the display target is not the foreground. Each press raises
 * event 1 with -1 (and -2 when the pad's keypad flag is set). */
VXPAD_EXPORT(int, VXSensorAddKeypadHotSpot, (int left, int top, int width, int height, const VXWCHAR* text))
/* The texts of the keys pressed since the last hand-over (at most
 * `maxEntries`, 0 all). Two calls: NULL buffer for the size in bytes with
 * the terminator (0 when nothing was pressed), then the buffer with *size
 * its size (-3 when too small). The entry is handed out once. Reading the
 * presses needs the pad's AES exchange, which this build does not have
 * yet: while presses are waiting the result is -25. */
VXPAD_EXPORT(int, VXSensorGetKeypadEntries, (VXWCHAR* buffer, int* size, int maxEntries))
VXPAD_EXPORT(int, VXSensorClearKeypadEntries, (void))
/* The part of the display memory pen scrolling may move over, in memory
 * pixels: a negative left or top counts as 0, a width or height below 1 or
 * past the memory reaches to the memory's edge. -3 when the screen at its
 * present scroll position does not lie inside it. */
VXPAD_EXPORT(int, VXSensorSetScrollArea, (int left, int top, int width, int height))
/* The sensor timer: once `firstTimeout` ms pass without the pen touching
 * (signature points or a hotspot), or `secondTimeout` ms after the last
 * touch, options 0 raises event 2 with the number of points captured (0
 * outside a capture), 1 confirms the signature after a touch and cancels it
 * without one, 2 cancels it. A limit of 0 never passes. -3 for a negative
 * limit, both 0, or other options; -19 when the timer cannot be made. */
VXPAD_EXPORT(int, VXSensorStartTimer, (int firstTimeout, int secondTimeout, int options))
VXPAD_EXPORT(int, VXSensorStopTimer, (void))

#ifdef __cplusplus
}
#endif

#endif /* VXPADLIB_H */
