/* The least a program can do to report a file's page size through the Btrieve
 * interface library: the same seven engine calls as a successful filepeek run
 * (Open, Version, Stat through BTRVEX, two Extended Stats, Close, Reset) and
 * the same report, with nothing else. The yardstick for filepeek's cost. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef int (*Standard)(uint16_t, void*, void*, uint32_t*, void*, uint8_t, uint8_t);
typedef int (*Extended)(uint16_t, void*, void*, uint32_t*, void*, uint8_t, int32_t);

static unsigned char position[128];
static unsigned char stat[36612];
static unsigned char request[4116];
static unsigned char general[8];

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  void* library = dlopen("libw3btrv7.so", RTLD_NOW);
  if (!library) return 20;
  Standard call = (Standard)dlsym(library, "BTRCALL");
  Extended callEx = (Extended)dlsym(library, "BTRVEX");
  char key[256];
  strcpy(key, argv[1]);
  unsigned char version[15] = {0};
  uint32_t length = 0;
  int status = call(0, position, general, &length, key, 255, 0);
  if (status != 0) return -status;
  length = sizeof version;
  call(26, position, version, &length, key, 255, 0);
  length = sizeof stat;
  callEx(15, position, stat, &length, key, 255, -1);
  memcpy(request, "ExSt\1\0\0\0\0\0\0\0\144\0\0\0\0\0\0\0", 20);
  length = sizeof request;
  call(65, position, request, &length, key, 255, 0);
  memcpy(request, "ExSt\2\0\0\0", 8);
  length = 8;
  call(65, position, request, &length, key, 255, 0);
  call(1, position, request, &length, key, 255, 0);
  int pageSize = stat[2] | stat[3] << 8;
  printf("\nBtrieve Information for %s\n\nPage Size: %d\n\n", argv[1], pageSize);
  length = 4;
  call(28, position, general, &length, general, 255, 0);
  return pageSize;
}
