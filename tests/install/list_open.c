/* A first program against the installed library: searches COM7, lists the
 * pads found and opens the first one. Exit status 0 only when a pad was
 * listed, opened and closed. */
#include <stdio.h>

#include <VXPadLib.h>

static void ToAscii(const VXWCHAR* wide, char* out, size_t size) {
  size_t i = 0;
  for (; i + 1 < size && wide[i] != 0; ++i) out[i] = (char)(wide[i] < 128 ? wide[i] : '?');
  out[i] = 0;
}

int main(void) {
  static const VXWCHAR ports[] = {'7', 0};
  int status = VXDeviceSetComPort(ports);
  const int count = status < 0 ? status : VXDeviceGetCount();
  if (count <= 0) {
    fprintf(stderr, "no pad found (%d)\n", count);
    VXControlExit();
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    VXWCHAR serial[16] = {0};
    int model = 0;
    char text[16];
    status = VXDeviceGetInfo(serial, &model, i);
    ToAscii(serial, text, sizeof text);
    printf("pad %d: model %d serial %s port COM%d\n", i, model, text, VXDeviceGetComPort(i));
  }
  status = VXDeviceOpen(0, 1);
  if (status < 0) {
    fprintf(stderr, "open failed (%d)\n", status);
    VXControlExit();
    return 1;
  }
  printf("opened pad 0: display %d x %d\n", VXDisplayGetWidth(), VXDisplayGetHeight());
  status = VXDeviceClose(0);
  VXControlExit();
  return status == 0 ? 0 : 1;
}
