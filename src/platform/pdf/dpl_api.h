#pragma once
// The C interface of the PDF component (libVXPdfLib18.so, else
// libVXPdfLib16.so), which the library loads at run time. The component is
// built in plugins/pdf; the library only resolves these names and never links
// it.
//
// Every function except DPLCreateLibrary takes the instance made by
// DPLCreateLibrary, so that independent users in one process do not share a
// document. Unless stated otherwise a function returns 1 on success and 0 on
// failure, with DPLLastErrorCode telling why. Texts are UTF-8.
//
// Error codes: 401 the file cannot be opened, 404 a password is needed or the
// one given is wrong, 411 the data is not a readable PDF document, 100 no
// document loaded, 102 bad page, 103 bad argument, 104 out of memory.
//
// Page boxes: 1 media, 2 crop, 3 bleed, 4 trim, 5 art; a box a page does not
// set takes its default from the PDF rules (the crop box is the media box).
// Box dimensions: 0 left, 1 top, 2 width, 3 height, in the measurement unit,
// without the page's rotation. Measurement units: 0 points (1/72 inch),
// 1 millimetres, 2 inches.
#ifdef __cplusplus
extern "C" {
#endif

#define DPL_API __attribute__((visibility("default")))

// An instance id above 0, or 0 when the component cannot run.
DPL_API int DPLCreateLibrary(void);
DPL_API int DPLReleaseLibrary(int instance);
DPL_API int DPLLastErrorCode(int instance);

// Loading replaces the current document; a NULL password means none.
DPL_API int DPLLoadFromFile(int instance, const char* path, const char* password);
// A buffer id above 0 (0 on failure); data is appended with DPLAddToBuffer.
DPL_API int DPLCreateBuffer(int instance);
DPL_API int DPLAddToBuffer(int instance, int buffer, const unsigned char* data, int size);
DPL_API int DPLReleaseBuffer(int instance, int buffer);
DPL_API int DPLLoadFromString(int instance, int buffer, const char* password);

// The id of the loaded document (0: none); removing it unloads it.
DPL_API int DPLSelectedDocument(int instance);
DPL_API int DPLRemoveDocument(int instance, int document);

// Pages of the loaded document (0 without one).
DPL_API int DPLPageCount(int instance);
// Selects page 1..count for the page queries below.
DPL_API int DPLSelectPage(int instance, int page);
DPL_API int DPLSetMeasurementUnits(int instance, int units);
// Rotation of the selected page in degrees: 0, 90, 180 or 270.
DPL_API int DPLPageRotation(int instance);
DPL_API int DPLHasPageBox(int instance, int box);
// A dimension of a box of the selected page; negative on failure.
DPL_API double DPLGetPageBox(int instance, int box, int dimension);
// The selected page's media box size; negative on failure.
DPL_API double DPLPageWidth(int instance);
DPL_API double DPLPageHeight(int instance);

// Rendering options: option 3 = anti-aliasing of graphics (value 1 on, 0
// off); text is always anti-aliased.
DPL_API int DPLSetGDIPlusOptions(int instance, int option, int value);
// Renders page 1..count, rotated as the page says, at `dpi` into a Windows
// bitmap file image ("BM", 32 bpp, white paper). On success *data and *size
// describe it; free it with DPLReleaseString. options: 0.
DPL_API int DPLRenderPageToString(int instance, double dpi, int page, int options, unsigned char** data,
                                  int* size);
DPL_API int DPLReleaseString(int instance, unsigned char* data);

#ifdef __cplusplus
}
#endif
