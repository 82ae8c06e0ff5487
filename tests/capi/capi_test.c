/* Calls the Control family through the C header and the shared library. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "VXPadLib.h"

static int failures = 0;

#define CHECK(cond)                                                   \
  do {                                                                \
    if (!(cond)) {                                                    \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

/* Compares a UTF-16 string with an ASCII one. */
static int Equals(const VXWCHAR* wide, const char* ascii) {
  size_t i = 0;
  for (; ascii[i]; ++i)
    if (wide[i] != (VXWCHAR)(unsigned char)ascii[i]) return 0;
  return wide[i] == 0;
}

int main(void) {
  static const char kNotOpen[] = "No connection has been opened to this signature pad.";
  VXWCHAR version[16];
  int size = 0;
  VXWCHAR* text;

  CHECK(VXControlGetVersion(version) == 0);
  CHECK(Equals(version, "8.5.2.10"));
  CHECK(VXControlGetVersion_stdcall(NULL) == -1);

  /* The standby functions need an open pad. */
  {
    int state = 0;
    CHECK(VXDisplayGetStandbyId_stdcall(NULL, &size) == -5);
    CHECK(VXDisplaySetStandbyImage(NULL) == -5);
    CHECK(VXDisplayConfigSlideShowEx_stdcall(NULL, NULL) == -5);
    CHECK(VXDisplayGetStoreInfo(-1, &state, NULL) == -5);
  }

  CHECK(VXControlGetErrorString(NULL, &size, -5) == 0);
  CHECK(size == (int)((strlen(kNotOpen) + 1) * sizeof(VXWCHAR)));
  text = (VXWCHAR*)malloc((size_t)size);
  CHECK(text != NULL);
  if (text) {
    CHECK(VXControlGetErrorString_stdcall(text, &size, -5) == 0);
    CHECK(Equals(text, kNotOpen));
    free(text);
  }
  CHECK(VXControlGetErrorString(NULL, NULL, -5) == -1);

  /* The PDF component is found next to the shared library. A document
   * without a cross-reference table is rebuilt by the reader. */
  {
    static const char kPdf[] =
        "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 144 72] >> endobj\n"
        "trailer << /Root 1 0 R >>\n%%EOF\n";
    CHECK(VXPDFGetPageCount() == -83);
    CHECK(VXPDFLoad_stdcall(kPdf, (int)strlen(kPdf), NULL) == 0);
    CHECK(VXPDFGetPageCount_stdcall() == 1);
    CHECK(VXPDFGetWidth_stdcall(1, 1) == 144.0);
    CHECK(VXPDFLoad(NULL, 0, NULL) == 0);
    CHECK(VXPDFGetPageCount() == -83);
  }

  VXControlSetAppName(NULL);
  VXControlExit();
  VXControlExit_stdcall(); /* nothing left to destroy */
  CHECK(VXControlGetVersion(version) == 0); /* builds a fresh controller */
  VXControlExit();
  /* The alias of VXSignatureSetSecureMode: no controller, so -5 as there. */
  CHECK(SignatureSetSecureMode(0) == -5);
  CHECK(VXSignatureSetSecureMode(0) == -5);

  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
