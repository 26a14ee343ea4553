// Prints the version resource of a Windows program, read from the file as
// Windows reads it: the PE file's .rsrc section, the resource of type
// RT_VERSION (16), then VS_VERSIONINFO's tree of nodes. One line a value:
//   fixed FILEVERSION 1.1.0.0
//   fixed PRODUCTVERSION 1.1.0.0
//   fixed FILETYPE 1
//   StringFileInfo 040904B0 FileVersion=1.1.0
//   VarFileInfo Translation 0409 04B0
// Exit status 0, or 1 with the reason on standard error when the file holds
// no version resource or a malformed one.
//   read_version_resource PROGRAM.exe
// A test tool, built for the machine that runs the tests: it needs no Wine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "read_version_resource: %s\n", what);
  std::exit(1);
}

uint32_t Read16(const Bytes& bytes, size_t at) {
  if (at + 2 > bytes.size()) Fail("a field lies past the end of the file");
  return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t Read32(const Bytes& bytes, size_t at) {
  return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

size_t Align4(size_t at) { return (at + 3) & ~static_cast<size_t>(3); }

// A zero-terminated UTF-16 text from AT; non-ASCII characters as \uXXXX.
// END receives the offset past its terminator.
std::string Text(const Bytes& bytes, size_t at, size_t limit, size_t* end) {
  std::string text;
  for (;; at += 2) {
    if (at + 2 > limit) Fail("a text runs past its node");
    const uint32_t c = Read16(bytes, at);
    if (c == 0) break;
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char escaped[12];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
      text += escaped;
    }
  }
  *end = at + 2;
  return text;
}

struct Section {
  uint32_t virtualAddress;
  uint32_t rawSize;
  uint32_t rawOffset;
};

// The .rsrc section, from the PE headers.
Section ResourceSection(const Bytes& file) {
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') Fail("not a Windows program");
  const size_t pe = Read32(file, 0x3C);
  if (Read32(file, pe) != 0x00004550) Fail("no PE signature");
  const uint32_t sections = Read16(file, pe + 6);
  const size_t table = pe + 24 + Read16(file, pe + 20);
  for (uint32_t i = 0; i < sections; ++i) {
    const size_t header = table + 40 * i;
    if (header + 40 > file.size()) Fail("the section table runs past the end of the file");
    if (std::memcmp(&file[header], ".rsrc\0\0\0", 8) == 0)
      return {Read32(file, header + 12), Read32(file, header + 16), Read32(file, header + 20)};
  }
  Fail("no .rsrc section");
}

// The entry of a resource directory with ID, or with the first entry of any
// ID when ID is negative; its offset in the section, high bit kept.
uint32_t DirectoryEntry(const Bytes& file, size_t directory, long id) {
  const uint32_t named = Read16(file, directory + 12);
  const uint32_t numbered = Read16(file, directory + 14);
  for (uint32_t i = named; i < named + numbered; ++i) {
    const size_t entry = directory + 16 + 8 * i;
    if (id < 0 || Read32(file, entry) == static_cast<uint32_t>(id)) return Read32(file, entry + 4);
  }
  Fail("no version resource");
}

// VS_VERSIONINFO's bytes: type 16, the first name (VS_VERSION_INFO is 1),
// the first language.
Bytes VersionResource(const Bytes& file) {
  const Section rsrc = ResourceSection(file);
  const size_t base = rsrc.rawOffset;
  uint32_t entry = DirectoryEntry(file, base, 16);
  for (int level = 0; level < 2; ++level) {
    if ((entry & 0x80000000u) == 0) Fail("the resource tree is too shallow");
    entry = DirectoryEntry(file, base + (entry & 0x7FFFFFFFu), -1);
  }
  if ((entry & 0x80000000u) != 0) Fail("the resource tree is too deep");
  const uint32_t rva = Read32(file, base + entry);
  const uint32_t size = Read32(file, base + entry + 4);
  if (rva < rsrc.virtualAddress || rva - rsrc.virtualAddress + size > rsrc.rawSize)
    Fail("the version resource lies outside .rsrc");
  const size_t at = base + (rva - rsrc.virtualAddress);
  if (at + size > file.size()) Fail("the version resource runs past the end of the file");
  return Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + size));
}

// One node of the tree at AT (length, value length, type, key, value,
// children), printed with PATH, the keys above it; the root's value is
// VS_FIXEDFILEINFO.
void PrintNode(const Bytes& info, size_t at, size_t limit, const std::string& path, bool root) {
  const size_t length = Read16(info, at);
  const size_t end = at + length;
  if (length < 6 || end > limit) Fail("a node runs past its parent");
  const size_t valueLength = Read16(info, at + 2);
  const bool textValue = Read16(info, at + 4) == 1;
  size_t afterKey = 0;
  const std::string key = Text(info, at + 6, end, &afterKey);
  const size_t value = Align4(afterKey);
  const size_t valueBytes = textValue ? 2 * valueLength : valueLength;
  if (value + valueBytes > end) Fail("a value runs past its node");
  const std::string name = path.empty() ? key : path + " " + key;

  if (root) {
    if (key != "VS_VERSION_INFO") Fail("the root is not VS_VERSION_INFO");
    if (valueBytes != 52 || Read32(info, value) != 0xFEEF04BDu) Fail("no VS_FIXEDFILEINFO");
    const char* fields[] = {"FILEVERSION", "PRODUCTVERSION"};
    for (int i = 0; i < 2; ++i) {
      const uint32_t high = Read32(info, value + 8 + 8 * static_cast<size_t>(i));
      const uint32_t low = Read32(info, value + 12 + 8 * static_cast<size_t>(i));
      std::printf("fixed %s %u.%u.%u.%u\n", fields[i], high >> 16, high & 0xFFFF, low >> 16,
                  low & 0xFFFF);
    }
    std::printf("fixed FILEFLAGS %u\n", Read32(info, value + 0x18) & Read32(info, value + 0x14));
    std::printf("fixed FILEOS 0x%X\n", Read32(info, value + 0x20));
    std::printf("fixed FILETYPE %u\n", Read32(info, value + 0x24));
  } else if (textValue && valueLength > 0) {
    size_t ignored = 0;
    std::printf("%s=%s\n", name.c_str(), Text(info, value, end, &ignored).c_str());
  } else if (valueBytes > 0) {
    std::printf("%s", name.c_str());
    for (size_t i = 0; i + 2 <= valueBytes; i += 2) std::printf(" %04X", Read16(info, value + i));
    std::printf("\n");
  }
  for (size_t child = Align4(value + valueBytes); child + 6 <= end;
       child = Align4(child + Read16(info, child)))
    PrintNode(info, child, end, root ? std::string() : name, false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_version_resource PROGRAM.exe\n");
    return 1;
  }
  std::FILE* stream = std::fopen(argv[1], "rb");
  if (stream == nullptr) Fail("cannot open the program");
  Bytes file;
  unsigned char block[65536];
  for (size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;)
    file.insert(file.end(), block, block + got);
  std::fclose(stream);
  const Bytes info = VersionResource(file);
  PrintNode(info, 0, info.size(), "", true);
  return 0;
}
