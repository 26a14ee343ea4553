// Runs a fuzz target over files, outside libFuzzer: the sanitizer build links
// each target with this instead of libFuzzer, so that CTest replays the
// checked-in corpora (seeds and every input that once found a fault) under
// AddressSanitizer and UBSan with any compiler.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int gReplayed = 0;

bool ReplayFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  // An input of exactly its own size, so that a read past its end is reported.
  uint8_t* data = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  LLVMFuzzerTestOneInput(data, bytes.size());
  std::free(data);
  ++gReplayed;
  return true;
}

bool Replay(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    std::fprintf(stderr, "replay: no such file or folder %s\n", path.c_str());
    return false;
  }
  if (!S_ISDIR(info.st_mode)) return ReplayFile(path);
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return false;
  bool ok = true;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    ok = Replay(path + "/" + entry->d_name) && ok;
  }
  closedir(folder);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool ok = argc > 1;
  for (int i = 1; i < argc; ++i) ok = Replay(argv[i]) && ok;
  // A folder that lost its files must not pass as a clean replay.
  if (gReplayed == 0) ok = false;
  std::printf("replayed %d inputs\n", gReplayed);
  return ok ? 0 : 1;
}
