// quarnel-host: the host program. It opens a map document, loads the Quarnel
// library and runs its commands.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::puts("usage: quarnel-host new|layers|menu|run DOC ... (see --help of each)");
    return argc < 2 ? 2 : 0;
  }
  std::fprintf(stderr, "quarnel-host: unknown command '%s'\n", argv[1]);
  return 2;
}
